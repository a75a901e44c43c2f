#pragma once

// CSV text in both directions: the rows of an imported file and the cells of the backup.
// No widgets, so the import, the backup, the tests and the fuzz target call these directly.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rows of a CSV text. Line ends (CR LF, lone CR, LF) end rows outside quotes; a quote
// anywhere outside quotes opens a quoted stretch, "" inside quotes is one quote. A final line
// end adds no row; an empty line in the middle gives a row with one empty cell. Cells are not
// trimmed and rows may differ in length.
QList<QStringList> _parseCsv(const QString& texto);

// Strict UTF-8: the text of the bytes, none when any byte sequence is malformed. A leading
// byte-order mark is kept as U+FEFF (trimming removes it later).
std::optional<QString> decodificarUtf8Estricto(const QByteArray& bytes);

// A text cell of a written CSV: always quoted, each quote doubled, commas and line breaks kept.
// A text that a spreadsheet would run as a formula (it begins with "=", "+", "-", "@", a tab or
// a carriage return) gets a leading "'" inside the quotes.
QString celdaCsvTexto(const QString& texto);
