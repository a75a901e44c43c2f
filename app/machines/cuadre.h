#pragma once

// The does-not-square rule of a shift production record (good pieces plus scrap against
// shots times cavities) and the count of a machine's records to review.

#include <model/registros.h>

#include <QHash>
#include <QString>
#include <utility>

// True when pieces + scrap differ from cavities x shots by more than 0.001; a record with no
// cavities (0 or below) always squares.
bool produccionNoCuadra(const RegistroProduccion& registro);

// The machine's records on its current order (exact machine name and order) that do not square.
int alertasProduccion(const Maquina& maquina);

// The same count for every machine at once, from one pass over the production records: a
// plant-wide list asks this once per redraw instead of once per machine.
class AlertasProduccion {
public:
    static AlertasProduccion contar();
    int de(const Maquina& maquina) const { return m_porCorrida.value({maquina.nombre, maquina.usoOrden}); }

private:
    QHash<std::pair<QString, QString>, int> m_porCorrida; // (machine, order) -> records to review
};
