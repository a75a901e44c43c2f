#pragma once

#include <QString>

// The id of a new production order: "ORD-" and the clock's milliseconds since the epoch;
// when an order of listaOrdenes already holds that id, the next free millisecond. The caller
// puts the new order into listaOrdenes before asking for another id.
QString nuevoIdOrden();
