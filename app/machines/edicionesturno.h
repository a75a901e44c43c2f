#pragma once

// The rules around the log of shift record corrections: who may correct, which entries
// belong to a machine, and the one-line summary of an entry.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>

// Administrators and "Editor".
bool puedeEditarTurno(const Usuario& usuario);

// The log entries of the machine (exact name), newest first as the log holds them.
QList<std::shared_ptr<EdicionTurno>> edicionesDeMaquina(const Maquina& maquina);

// What the correction changed, field by field ("shots 100 -> 120 · scrap 5 -> 7"), or
// "no field changes".
QString resumenCambiosEdicion(const EdicionTurno& edicion);

namespace edicion {
// year-month-day hour:minute on a 24-hour clock, each field but the year two digits.
QString fh(const FechaHora& fecha);
// The number padded on the left with "0" to at least two characters.
QString dos(qint64 n);
} // namespace edicion
