#pragma once

// The search pickers: one modal dialog skeleton (a focused search input above a list of the
// matching records) in three configurations. Each gives the very record of its process-wide
// list that was tapped, or null after "Cancel" or a click outside. They change nothing.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

// A material of `materiales`; the row of `actual` (same code, exact) carries a check mark.
QCoro::Task<std::shared_ptr<MaterialDravont>>
elegirMaterialCatalogo(std::shared_ptr<MaterialDravont> actual = {});
// A production order of `listaOrdenes`, in any state.
QCoro::Task<std::shared_ptr<OrdenProduccion>> elegirOrdenExistente();
// A mould of `listaMoldes`; the row of `actual` (same code, exact) carries a check mark.
QCoro::Task<std::shared_ptr<Molde>> elegirMoldeCatalogo(std::shared_ptr<Molde> actual = {});
