#pragma once

// The material import's rules: the rows of a chosen file, the columns of its header, the
// numbers of its cells and the steps that turn rows into new materials. No widgets, so the
// import action and the tests use them directly.

#include <model/registros.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The messages of the import (English in both languages).
namespace mensajeImportacion {
inline const QString noLeido = QStringLiteral("Could not read the selected file.");
inline const QString archivoIlegible =
    QStringLiteral("Could not read the file. Use an Excel (.xlsx) or CSV file with a header row.");
inline const QString sinNombre =
    QStringLiteral("The file needs a column with the material name (Name / Material / Unique Name).");
inline const QString sinNube = QStringLiteral(
    "Nothing was imported: the cloud store has not answered yet, so the materials could not be saved. "
    "Try again in a moment.");
// "Imported N materials.\nSkipped M rows (duplicates or empty)."
QString resumen(int importados, int omitidos);
} // namespace mensajeImportacion

// The rows of a file by its name's extension: a .csv (any case) as strict UTF-8 CSV text,
// anything else as a workbook. None when the file cannot be read as such.
std::optional<QList<QStringList>> filasDeArchivo(const QString& nombreArchivo, const QByteArray& bytes);

// The column of each field of a new material, by the header's synonyms (trimmed, lower-cased,
// accents kept; the first synonym in order of preference that some header cell equals, the
// leftmost of equal cells). None: the field is empty in every row.
struct ColumnasImportacion {
    std::optional<qsizetype> codigo, nombre, grado, lote, categoria, proveedor, presentacion, color,
        ubicacion, cantidad, nota, stockMinimo, tempSecado;
};
ColumnasImportacion columnasImportacion(const QStringList& cabecera);

// A quantity cell: blanks removed, then a decimal number whose commas may only group the
// thousands of its whole part ("1,250.5" is 1250.5; "12,5" is unreadable). None when unreadable
// or not finite.
std::optional<double> leerCantidadImportada(const QString& celda);

// What the rows of a file gave: an error message and nothing imported, or the new materials
// (already appended to `materiales`, in row order) and the count of skipped rows.
struct ResultadoImportacion {
    std::optional<QString> error;
    QList<std::shared_ptr<MaterialDravont>> nuevos;
    int omitidos = 0;
};

// The row steps over all rows of a file (the first is the header): checks the header, then
// for each later row skips it when its name is empty or its name and grade are those of a
// material already in `materiales` (or of an earlier row), else appends a new material with
// the row's code (upper-cased) or, when that is empty or names the document of a material
// already there, the next code for its name. Dated `hoy`, added by `usuario`. Nothing is
// written to the store here. Refused when the store has not answered (`nubeLista`), since
// the materials could not be saved.
ResultadoImportacion importarFilas(const QList<QStringList>& filas, const QString& usuario, const QString& hoy);
