#pragma once

// The rows of a spreadsheet file for the material import; no widgets.

#include <QByteArray>
#include <QList>
#include <QStringList>

// The rows of the first sheet of an .xlsx workbook, each cell as text (`_valorCelda`), empty
// cells kept in place. Throws std::runtime_error when the bytes are not a workbook that can be
// read (not a zip, a part missing, malformed or oversized XML, a DTD, too many cells).
QList<QStringList> _leerExcel(const QByteArray& bytes);
