#pragma once

// A small reader of .xlsx workbooks (Office Open XML spreadsheets): the cells of the first
// sheet, typed and placed by their references. Reads from bytes in memory; nothing is
// written. Built for files from outside: every part's size, the number of cells and the
// depth of the XML are capped, and a document type declaration is refused.

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace xlsx {

// Why a workbook could not be read: not a zip, a part that is malformed, oversized or
// encrypted, a reference out of range, a limit passed.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& why);
};

enum class CellType { Empty, Text, Number, Boolean, Error };

// One cell. Formulas are read as their cached values; a formula never calculated is Empty.
struct Cell {
    CellType type = CellType::Empty;
    QString text;          // Text, and Error (e.g. "#N/A")
    double number = 0;     // Number
    bool integral = false; // Number written as a whole number that fits 64 bits ...
    qint64 integer = 0;    // ... and that number
    bool boolean = false;  // Boolean
};

// A row: its cells in column order, the first cell being column A. Missing cells before the
// last present one are Empty; the row ends at its last present cell.
using Row = QList<Cell>;

struct Limits {
    qint64 maxPartBytes = 64LL * 1024 * 1024; // uncompressed bytes of one part
    qint64 maxCells = 2'000'000;              // cell places of the sheet, empty rows and the empty
                                              // cells that place later ones included; also shared strings
    int maxDepth = 64;                        // nesting of XML elements
    int maxEntries = 10'000;                  // entries of the zip
};

// The rows of the workbook's first sheet (the first one workbook.xml lists, found through
// the relationships), row 1 first; rows missing before the last present one are empty.
// Empty when the workbook lists no sheet or its first sheet's part is missing. Throws
// Error when the bytes cannot be read as a workbook within `limits`.
QList<Row> readFirstSheet(const QByteArray& bytes, const Limits& limits = {});

// The text of a number as the reader types it: a whole number written as such without a
// fraction ("12"); any other number in its shortest exact form with a fraction or an
// exponent ("12.5", "12.0", "1e+21").
QString numberText(const Cell& cell);

// The cell's value in text: the text, the number (numberText), "true"/"false", the error
// code; empty for an Empty cell.
QString cellText(const Cell& cell);

} // namespace xlsx
