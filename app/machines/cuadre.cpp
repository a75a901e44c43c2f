/*
 * Compares a record's pieces plus scrap with cavities times shots, and tallies the records that
 * fail for one machine or for all at once.
 */
#include "cuadre.h"

#include <model/listas.h>

#include <cmath>

bool produccionNoCuadra(const RegistroProduccion& r) {
    if (r.cavidades <= 0) return false;
    // With 4 cavities and 50 shots, 190 pieces plus 10 scrap square; 190 plus 9 do not.
    return std::abs(r.piezas + r.scrap - double(r.cavidades) * double(r.shots)) > 0.001;
}

int alertasProduccion(const Maquina& maquina) {
    int n = 0;
    for (const auto& r : produccion)
        if (r->maquina == maquina.nombre && r->orden == maquina.usoOrden && produccionNoCuadra(*r)) ++n;
    return n;
}

AlertasProduccion AlertasProduccion::contar() {
    AlertasProduccion a;
    for (const auto& r : produccion)
        if (produccionNoCuadra(*r)) ++a.m_porCorrida[{r->maquina, r->orden}];
    return a;
}
