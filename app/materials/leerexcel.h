#pragma once

// The rows of a spreadsheet file for the material import; no widgets.

#include <xlsx/workbook.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

// The rows of the first sheet of an .xlsx workbook, each cell as its text (`_valorCelda`),
// row 1 first, empty cells and empty rows kept in place; a row ends at its last cell. Empty
// when the workbook lists no sheet or its first sheet is missing. Throws xlsx::Error (a
// std::runtime_error) when the bytes cannot be read as a workbook: not a zip, a part missing,
// malformed or oversized, a document type declaration, too many cells.
QList<QStringList> _leerExcel(const QByteArray& bytes);

// The text of one cell, or of none (nullptr): empty for no cell or an empty one; a number as
// the reader types it ("12", "12.5", "12.0"); the text of a text cell; "true"/"false"; an
// error cell's code.
QString _valorCelda(const xlsx::Cell* celda);
