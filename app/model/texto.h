#pragma once

#include <QString>
#include <optional>

// Text rules shared by the whole application.

// Removes Unicode white space and U+FEFF from both ends (QString::trimmed keeps U+FEFF).
QString recortar(const QString& s);
// Locale-free Unicode case mappings.
QString mayusculas(const QString& s);
QString minusculas(const QString& s);
// Appends minusculas(s) to `destino` (without a copy for plain ASCII text).
void anadirMinusculas(QString& destino, const QString& s);
// Trimmed texts equal ignoring letter case.
bool igualSinMayusculas(const QString& a, const QString& b);

// Typed numbers, read in the C locale after trimming. Non-finite values ("inf", "nan")
// and anything else unreadable give none.
std::optional<double> leerReal(const QString& s);
std::optional<qint64> leerEntero(const QString& s);
// A typed number that reads as infinite or not a number ("inf", "nan", "1e999"): such a value
// is refused where an unreadable text would count as 0.
bool esNumeroNoFinito(const QString& s);
