/*
 * Hands out material codes and carries the material form from opening, through its checks, to the
 * saved record. The order is formularioDe, revisarFormularioMaterial, then
 * aplicarFormularioMaterial, which does not repeat the checks. Codes are compared by document id
 * as well as by text, since two different codes can lead to the same stored document.
 */
#include "codigos.h"

#include "contadorcodigo.h"

#include <cloud/nube.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <model/texto.h>

#include <QSet>

namespace {

// The number of a code's rest: plain ASCII digits that fit a 64-bit integer, else none.
std::optional<qint64> numeroDeResto(QStringView resto) {
    if (resto.isEmpty()) return std::nullopt;
    // toLongLong alone would also accept a sign or surrounding blanks, so a rest such as "-012" is
    // turned away here.
    for (QChar c : resto)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qint64 n = resto.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

} // namespace

QString _siguienteCodigo(const QString& nombre) { return SiguientesCodigos().siguiente(nombre); }

SiguientesCodigos::SiguientesCodigos() {
    m_ocupados.reserve(materiales.size());
    for (const auto& m : materiales) anotar(m->codigo);
}

void SiguientesCodigos::anotar(const QString& codigo) {
    // Done before the checks below, because a short code or one without a number still occupies
    // its document id.
    m_ocupados.insert(Nube::_idSeguro(codigo));
    if (codigo.size() < 6) return;
    // "PP0012" gives the start "PP" and the number 12, while "PP012" has five characters and never
    // gets here.
    const std::optional<qint64> n = numeroDeResto(QStringView(codigo).mid(2));
    if (!n) return;
    // A start seen for the first time gets an entry of 0, which any number read here can only
    // equal or raise.
    qint64& mayor = m_mayores[mayusculas(codigo).left(2)];
    mayor = qMax(mayor, *n);
}

// Does not record the code it gives: the same name yields the same code again until anotar() is
// told of it.
QString SiguientesCodigos::siguiente(const QString& nombre) const {
    // "polymer" gives "PO", "a" gives "AX" and an empty name "XX".
    QString prefijo = mayusculas(recortar(nombre)).left(2);
    while (prefijo.size() < 2) prefijo += u'X';
    // With 12 as the highest number the search starts at 13. The cast comes before the addition
    // because the largest qint64 plus one would overflow.
    return primerCodigoLibre(prefijo, quint64(m_mayores.value(prefijo, 0)) + 1, m_ocupados);
}

bool codigoMaterialOcupado(const QString& codigo, const std::optional<QString>& salvo) {
    const QString id = Nube::_idSeguro(codigo);
    for (const auto& m : materiales) {
        if (salvo && m->codigo == *salvo) continue;
        if (m->codigo == codigo || Nube::_idSeguro(m->codigo) == id) return true;
    }
    return false;
}

FormularioMaterial formularioDe(const MaterialDravont* m) {
    if (!m) return {};
    return FormularioMaterial{m->codigo,
                              m->nombre,
                              m->grado,
                              m->lote,
                              m->categoria,
                              m->proveedor,
                              m->presentacion,
                              m->color,
                              m->ubicacion,
                              fmtNum(m->cantidad),
                              fmtNum(m->stockMinimo),
                              m->tempSecado ? fmtNum(*m->tempSecado) : QString(),
                              m->nota};
}

std::optional<QString> revisarFormularioMaterial(const FormularioMaterial& f,
                                                 const std::optional<QString>& codigoAlAbrir) {
    const QString nombre = recortar(f.nombre);
    const QString grado = recortar(f.grado);
    if (nombre.isEmpty() || grado.isEmpty()) return QStringLiteral("Name and Grade are required");
    for (const auto& m : materiales) {
        // The edited material is recognised by its code at opening, so it does not count as its
        // own duplicate.
        if (codigoAlAbrir && m->codigo == *codigoAlAbrir) continue;
        if (igualSinMayusculas(m->nombre, nombre) && igualSinMayusculas(m->grado, grado))
            return QStringLiteral("A material with that name and grade already exists");
    }
    // An empty code passes: saving then keeps the edited material's code or generates one for a
    // new material.
    const QString codigo = mayusculas(recortar(f.codigo));
    if (!codigo.isEmpty() && codigoMaterialOcupado(codigo, codigoAlAbrir))
        return QStringLiteral("That code already exists");
    return std::nullopt;
}

std::shared_ptr<MaterialDravont> aplicarFormularioMaterial(const FormularioMaterial& f,
                                                           std::shared_ptr<MaterialDravont> editado,
                                                           const QString& usuario) {
    // Must be read before the next line, which moves `editado` away and leaves it null.
    const bool nuevo = !editado;
    std::shared_ptr<MaterialDravont> m = nuevo ? std::make_shared<MaterialDravont>() : std::move(editado);
    // Kept before the code is overwritten, to find the old document and photos further down.
    const QString viejo = m->codigo;

    const QString codigo = mayusculas(recortar(f.codigo));
    if (!codigo.isEmpty()) m->codigo = codigo;
    else if (nuevo) m->codigo = _siguienteCodigo(f.nombre);
    m->nombre = mayusculas(recortar(f.nombre));
    m->grado = recortar(f.grado);
    m->lote = recortar(f.lote);
    m->categoria = recortar(f.categoria);
    m->proveedor = recortar(f.proveedor);
    m->presentacion = recortar(f.presentacion);
    m->color = recortar(f.color);
    m->ubicacion = recortar(f.ubicacion);
    // Text that is not a number becomes 0 here and in the minimum stock, but leaves the drying
    // temperature unset.
    m->cantidad = leerReal(f.cantidad).value_or(0);
    m->stockMinimo = leerReal(f.stockMinimo).value_or(0);
    m->tempSecado = leerReal(f.tempSecado);
    m->nota = recortar(f.nota);
    if (nuevo) {
        m->fecha = reloj::ahora().date().toString(QStringLiteral("yyyy-MM-dd"));
        m->creadoPor = usuario;
        materiales.append(m);
    }

    Nube::guardarMaterial(*m);
    if (!nuevo && viejo != m->codigo) {
        const QString tipo = QStringLiteral("mat");
        // When both codes share a document id, the write above has already replaced that document,
        // and deleting the old code would remove what was just saved.
        if (Nube::_idSeguro(viejo) != Nube::_idSeguro(m->codigo)) {
            Nube::borrarSoloMaterial(viejo);
            Nube::borrarFotosDe(tipo, viejo);
        }
        // The photo slots carry the code as the record holds it; under one document id they
        // are only labelled again, never deleted first.
        Nube::sincronizarFotos(tipo, m->codigo, *m->fotos);
    }
    return m;
}
