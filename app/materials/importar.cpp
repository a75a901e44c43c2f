/*
 * Turns an imported file into new materials. The file name's extension selects the CSV or the
 * workbook reader, and both give plain rows of text. The first row is matched to the known fields,
 * and each later row becomes a material or is counted as skipped. New materials are added to the
 * global list at once and also returned, so rows further down are checked against those above
 * them.
 */
#include "importar.h"

#include "codigos.h"
#include "csv.h"
#include "leerexcel.h"

#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <model/texto.h>

#include <QSet>
#include <exception>

namespace mensajeImportacion {
QString resumen(int importados, int omitidos) {
    return QStringLiteral("Imported %1 materials.\nSkipped %2 rows (duplicates or empty).")
        .arg(importados)
        .arg(omitidos);
}
} // namespace mensajeImportacion

std::optional<QList<QStringList>> filasDeArchivo(const QString& nombreArchivo, const QByteArray& bytes) {
    // Only the part after the last dot counts, in any letter case: "stock.v2.CSV" is read as CSV.
    // A name without a dot gives an empty extension and is tried as a workbook.
    const qsizetype punto = nombreArchivo.lastIndexOf(u'.');
    const QString extension = punto < 0 ? QString() : nombreArchivo.mid(punto + 1);
    if (extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        const std::optional<QString> texto = decodificarUtf8Estricto(bytes);
        if (!texto) return std::nullopt;
        return _parseCsv(*texto);
    }
    try {
        return _leerExcel(bytes);
    } catch (const std::exception&) {
        return std::nullopt; // not a workbook that can be read
    }
}

namespace {

// The header's synonyms of each field, in order of preference.
std::optional<qsizetype> columna(const QStringList& cabecera, std::initializer_list<const char*> sinonimos) {
    // The outer loop runs over the synonyms, so preference beats position: with the headers
    // "name", "unique name" the name field takes column 1, not column 0.
    for (const char* s : sinonimos) {
        const QString buscado = QString::fromUtf8(s);
        for (qsizetype i = 0; i < cabecera.size(); ++i)
            if (cabecera.at(i) == buscado) return i;
    }
    return std::nullopt;
}

QString celda(const QStringList& fila, std::optional<qsizetype> col) {
    // Rows may be shorter than the header, so a missing cell reads as empty, just like a field
    // without a column.
    if (!col || *col >= fila.size()) return QString();
    return recortar(fila.at(*col));
}

// The duplicate key of a material: trimmed, lower-cased name and grade.
QString claveNombreGrado(const QString& nombre, const QString& grado) {
    // The null character keeps the two parts apart; without it "AB" with "C" and "A" with "BC"
    // would give the same key.
    return minusculas(recortar(nombre)) + QChar(0) + minusculas(recortar(grado));
}

// Accepts only 0 to 9, whereas QChar::isDigit() would also take digits of other scripts.
bool esDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Commas stand only between groups of three digits of the whole part: "1,250", "12,345,678".
bool comasDeMillares(QStringView entero) {
    if (!entero.contains(u',')) return true;
    const QList<QStringView> grupos = entero.split(u',');
    // The first group may have one to three digits and the later ones exactly three, so ",250" and
    // "1,25" are both refused.
    if (grupos.constFirst().isEmpty() || grupos.constFirst().size() > 3) return false;
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        const QStringView g = grupos.at(i);
        if (i > 0 && g.size() != 3) return false;
        for (QChar c : g)
            if (!esDigito(c)) return false;
    }
    return true;
}

} // namespace

ColumnasImportacion columnasImportacion(const QStringList& cabeceraOriginal) {
    QStringList cabecera;
    cabecera.reserve(cabeceraOriginal.size());
    // The synonyms are compared exactly and are written in lower case, so the headers must be
    // trimmed and lower-cased first.
    for (const QString& c : cabeceraOriginal) cabecera.append(minusculas(recortar(c)));
    ColumnasImportacion r;
    r.codigo = columna(cabecera, {"unique id", "code", "codigo", "id"});
    r.nombre = columna(cabecera, {"unique name", "name", "material", "nombre"});
    r.grado = columna(cabecera, {"model", "grade", "grado"});
    r.lote = columna(cabecera, {"barcode", "lot", "batch", "lote"});
    r.categoria = columna(cabecera, {"categories", "category", "categoria"});
    r.proveedor = columna(cabecera, {"manufacturer", "supplier", "proveedor"});
    r.presentacion = columna(cabecera, {"presentation", "packaging", "presentacion"});
    r.color = columna(cabecera, {"color"});
    r.ubicacion = columna(cabecera, {"ubicacion", "location"});
    r.cantidad = columna(cabecera, {"balance on hand", "stock", "quantity", "cantidad"});
    r.nota = columna(cabecera, {"description", "notes", "nota", "notas"});
    r.stockMinimo = columna(cabecera, {"minimum stock", "min stock"});
    r.tempSecado = columna(cabecera, {"drying temp", "drying temperature"});
    return r;
}

std::optional<double> leerCantidadImportada(const QString& celdaTexto) {
    QString t;
    t.reserve(celdaTexto.size());
    // Drops spaces anywhere in the number, including those used between thousands, and a
    // byte-order mark.
    for (QChar c : celdaTexto)
        if (!c.isSpace() && c != QChar(0xFEFF)) t += c;
    if (t.contains(u',')) {
        // The view points into the text, so the commas are removed only after the last use of the
        // view. For "-1,250.5" the sign and the decimals are cut off, "1,250" passes the group
        // check, and "-1250.5" is what gets parsed.
        QStringView entero(t);
        if (entero.startsWith(u'+') || entero.startsWith(u'-')) entero = entero.mid(1);
        const qsizetype punto = entero.indexOf(u'.');
        if (punto >= 0) {
            // A comma after the point, as in "1.250,5", is refused instead of being read as a
            // different number.
            if (entero.mid(punto).contains(u',')) return std::nullopt;
            entero = entero.left(punto);
        }
        if (!comasDeMillares(entero)) return std::nullopt;
        t.remove(u',');
    }
    return leerReal(t);
}

ResultadoImportacion importarFilas(const QList<QStringList>& filas, const QString& usuario, const QString& hoy) {
    ResultadoImportacion r;
    // At least a header and one data row are needed. This and the next two checks return before
    // the list is touched.
    if (filas.size() < 2) {
        r.error = mensajeImportacion::archivoIlegible;
        return r;
    }
    const ColumnasImportacion col = columnasImportacion(filas.constFirst());
    if (!col.nombre) {
        r.error = mensajeImportacion::sinNombre;
        return r;
    }
    if (!nubeLista) {
        r.error = mensajeImportacion::sinNube;
        return r;
    }

    // Every row is checked against the list as it grows; the indexes stand for the scans of
    // `materiales` by name and grade, by document id and for the next code, kept up to date
    // with each append.
    QSet<QString> nombresGrados;
    QSet<QString> ids;
    nombresGrados.reserve(materiales.size() + filas.size());
    ids.reserve(materiales.size() + filas.size());
    for (const auto& m : materiales) {
        nombresGrados.insert(claveNombreGrado(m->nombre, m->grado));
        ids.insert(Nube::_idSeguro(m->codigo));
    }
    SiguientesCodigos codigos;

    for (qsizetype i = 1; i < filas.size(); ++i) {
        const QStringList& fila = filas.at(i);
        const QString nombre = celda(fila, col.nombre);
        if (nombre.isEmpty()) {
            ++r.omitidos;
            continue;
        }
        const QString grado = celda(fila, col.grado);
        const QString clave = claveNombreGrado(nombre, grado);
        // The set also holds the keys of rows accepted earlier in this import, so a repeat inside
        // the file is skipped as well.
        if (nombresGrados.contains(clave)) {
            ++r.omitidos;
            continue;
        }
        QString codigo = mayusculas(celda(fila, col.codigo));
        // A code whose document is a material's already would overwrite it: a new one instead.
        if (codigo.isEmpty() || ids.contains(Nube::_idSeguro(codigo))) codigo = codigos.siguiente(nombre);

        auto m = std::make_shared<MaterialDravont>();
        m->codigo = codigo;
        m->nombre = nombre;
        m->grado = grado;
        m->lote = celda(fila, col.lote);
        m->categoria = celda(fila, col.categoria);
        m->proveedor = celda(fila, col.proveedor);
        m->presentacion = celda(fila, col.presentacion);
        m->color = celda(fila, col.color);
        m->ubicacion = celda(fila, col.ubicacion);
        // A quantity that is empty or cannot be read becomes 0 and the row is still imported. The
        // drying temperature has no such default and stays unset.
        m->cantidad = leerCantidadImportada(celda(fila, col.cantidad)).value_or(0);
        m->stockMinimo = leerReal(celda(fila, col.stockMinimo)).value_or(0);
        m->tempSecado = leerReal(celda(fila, col.tempSecado));
        m->nota = celda(fila, col.nota);
        m->fecha = hoy;
        m->creadoPor = usuario;

        materiales.append(m);
        // The three indexes must follow every append; otherwise a later row could repeat this
        // material or take its code.
        nombresGrados.insert(clave);
        ids.insert(Nube::_idSeguro(codigo));
        codigos.anotar(codigo);
        // The result and the global list share the same object, not two copies.
        r.nuevos.append(m);
    }
    return r;
}
