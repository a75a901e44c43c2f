#include "leidos.h"
#include "relleno.h"

#include <QHash>

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Value;

namespace nube {

namespace {
// Collection path -> document id -> the document as last read (or as this device last wrote it).
QHash<QString, QHash<QString, Map>> leidos;
} // namespace

void anotarLeidos(const QString& coleccion, const QList<DocumentSnapshot>& docs) {
    cambiarLeidos(coleccion, docs);
}

QHash<QString, Map> cambiarLeidos(const QString& coleccion, const QList<DocumentSnapshot>& docs) {
    QHash<QString, Map> antes;
    QHash<QString, Map>& c = leidos[coleccion];
    c.swap(antes);
    c.reserve(docs.size());
    for (const DocumentSnapshot& d : docs)
        if (d.exists) c.insert(d.id, d.data);
    return antes;
}

void anotarCambios(const QString& coleccion, const docstore::QuerySnapshot& s, bool primera) {
    if (primera) {
        anotarLeidos(coleccion, s.docs);
        return;
    }
    QHash<QString, Map>& c = leidos[coleccion];
    for (const QString& id : s.changedIds) {
        const DocumentSnapshot* d = relleno::buscar(s.docs, id);
        if (d && d->exists) c.insert(id, d->data);
        else c.remove(id);
    }
}

void olvidarLeido(const QString& coleccion, const QString& id) {
    auto it = leidos.find(coleccion);
    if (it != leidos.end()) it->remove(id);
}

void olvidarLeidos() { leidos.clear(); }

std::optional<Map> leido(const QString& coleccion, const QString& id) {
    auto c = leidos.constFind(coleccion);
    if (c == leidos.constEnd()) return std::nullopt;
    auto d = c->constFind(id);
    if (d == c->constEnd()) return std::nullopt;
    return *d;
}

Map diferencia(const Map& antes, const Map& doc, const QStringList& sumables) {
    Map out;
    for (const auto& [clave, v] : doc) {
        const Value* viejo = antes.find(clave);
        if (viejo && *viejo == v) continue;
        if (viejo && viejo->isNumber() && v.isNumber() && sumables.contains(clave)) {
            const double delta = v.toDouble() - viejo->toDouble();
            if (delta != 0) out.insert(clave, Value::increment(delta));
            else if (viejo->type() != v.type()) out.insert(clave, v); // an integer that must be a real
            continue;
        }
        out.insert(clave, v);
    }
    return out;
}

std::optional<EscrituraRegistro> prepararRegistro(const Destino& d, const QString& id, const Map& doc,
                                                  const QStringList& sumables) {
    QHash<QString, Map>& c = leidos[d.coleccion];
    auto it = c.find(id);
    if (it == c.end()) {
        c.insert(id, doc);
        return EscrituraRegistro{d.doc(id), doc, true};
    }
    Map cambios = diferencia(*it, doc, sumables);
    if (cambios.isEmpty()) return std::nullopt;
    // As the store will hold it once the update is applied here.
    for (const auto& [clave, v] : doc) it->insert(clave, v);
    return EscrituraRegistro{d.doc(id), std::move(cambios), false};
}

docstore::WriteHandle enviarRegistro(docstore::Store& store, const EscrituraRegistro& e) {
    return e.entera ? store.set(e.ref, e.datos) : store.update(e.ref, e.datos);
}

void anadirRegistro(docstore::WriteBatch& lote, const EscrituraRegistro& e) {
    if (e.entera) lote.set(e.ref, e.datos);
    else lote.update(e.ref, e.datos);
}

docstore::WriteHandle escribirRegistro(const Destino& d, const QString& id, const Map& doc, const QStringList& sumables) {
    const std::optional<EscrituraRegistro> e = prepararRegistro(d, id, doc, sumables);
    if (!e) return docstore::WriteHandle::ready(docstore::Error());
    return enviarRegistro(*d.store, *e);
}

const QStringList& sumablesDe(const QString& nombre) {
    static const QStringList materiales{QStringLiteral("cantidad")};
    static const QStringList ninguno;
    return nombre == QLatin1String("materiales") ? materiales : ninguno;
}

} // namespace nube
