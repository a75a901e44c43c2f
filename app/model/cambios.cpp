/*
 * Defines the three change logs; cambiosDesconocidos voids them together, so older marks stop
 * being usable.
 */
#include "cambios.h"

CambiosLista<MaterialDravont> cambiosMateriales;
CambiosLista<Movimiento> cambiosMovimientos;
CambiosLista<OrdenProduccion> cambiosOrdenes;

void cambiosDesconocidos() {
    cambiosMateriales.todo();
    cambiosMovimientos.todo();
    cambiosOrdenes.todo();
}
