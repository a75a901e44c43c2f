/*
 * Finds a machine, mould, order or material by walking its global list from the front, and hands
 * out the stored record itself, shared, or null when none matches. Three look-ups go through one
 * template that folds both sides; the material one compares the texts as they stand.
 */
#include "busquedas.h"

#include "listas.h"
#include "texto.h"

namespace {

// `clave` is a pointer to the member holding the key, so one loop serves each record type.
template <class R, class Clave>
std::shared_ptr<R> primero(const QList<std::shared_ptr<R>>& lista, const QString& buscado,
                           QString (*plegar)(const QString&), Clave clave) {
    const QString b = plegar(recortar(buscado));
    // Without this stop, blank text would match the first record whose key is blank.
    if (b.isEmpty()) return nullptr;
    for (const auto& r : lista)
        if (plegar(recortar((*r).*clave)) == b) return r;
    return nullptr;
}

} // namespace

std::shared_ptr<Maquina> maquinaPorNombre(const QString& nombre) {
    return primero(listaMaquinas, nombre, minusculas, &Maquina::nombre);
}

std::shared_ptr<Molde> moldePorCodigo(const QString& codigo) {
    return primero(listaMoldes, codigo, mayusculas, &Molde::codigo);
}

std::shared_ptr<OrdenProduccion> ordenPorNumero(const QString& numero) {
    return primero(listaOrdenes, numero, minusculas, &OrdenProduccion::numeroOrden);
}

std::shared_ptr<MaterialDravont> materialPorCodigo(const QString& codigo) {
    if (codigo.isEmpty()) return nullptr;
    for (const auto& m : std::as_const(materiales))
        if (m->codigo == codigo) return m;
    return nullptr;
}

QString textoMolde(const QString& codigo) {
    const auto m = moldePorCodigo(codigo);
    if (!m) return codigo;
    QString s = QStringLiteral("Mold ");
    if (!m->numeroMolde.isEmpty()) s += u'#' + m->numeroMolde + u' ';
    return s + m->nombre;
}
