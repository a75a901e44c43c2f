#pragma once

#include "fechahora.h"

#include <QDateTime>
#include <QString>

// Display forms of numbers and date-times. No locale is ever applied.

// A whole value as its integer digits (exact, whatever its size; -0 gives 0), else the
// shortest text that reads back as the same double, written the ECMAScript way
// (0.1, 2.5, 1e-7). NaN and infinities give "NaN", "Infinity", "-Infinity".
QString fmtNum(double v);

// Pounds with one decimal: the exact value rounded to the nearest tenth, a half going away
// from zero (0.25 gives 0.3); a negative value that rounds to zero keeps its sign (-0.0).
QString fmtLb(double v);

// year-month-day hh:mm AM/PM on a 12-hour clock (hour 0 shows as 12), with the fields the
// date-time holds; seconds are dropped.
QString fmtFechaHora(const FechaHora& f);
QString fmtFechaHora(const QDateTime& f);

// An ISO text in the display form above: empty stays empty, an unreadable text is given back
// unchanged; a text with a zone is shown with its UTC fields.
QString fmtFechaIso(const QString& iso);

// The ECMAScript Number-to-String form of any double (1e+21, 0.000001, 1e-7, NaN, Infinity).
QString numeroEcma(double v);
