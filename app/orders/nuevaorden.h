#pragma once

// The new-order dialog: the order's texts, an optional machine, mould and material, and a live
// line with the material the order requires. It builds the order; the caller adds it.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

// The built "Pending" order of the user, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::shared_ptr<OrdenProduccion>> dialogoNuevaOrden(std::shared_ptr<Usuario> usuario);
