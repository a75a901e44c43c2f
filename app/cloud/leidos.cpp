/*
 * Keeps, for each collection path, the last known state of its documents, and works out from it
 * the smallest write that brings a document to a new state. Full reads and listener snapshots fill
 * the table; prepararRegistro compares against it and stores the new state at once, before the
 * store has answered. A full read can count immediately while its hashed copy is still being made:
 * until ponerLeidos swaps that in, lookups go to the read itself, except for ids touched since.
 * The table has no lock; hacerLeidos can run on another thread because it does not use it.
 */
#include "leidos.h"
#include "relleno.h"

#include <docstore/json.h>

#include <QHash>
#include <QSet>

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Value;

namespace nube {

namespace {

// What is known of one collection. While a full read's copy is being made (`pendiente`), the
// read is what is known, except for the ids changed since it arrived (`tocados`), whose state
// is in porId.
struct Coleccion {
    // While a read is pending this may still hold entries of the read before it, which count only
    // for ids in tocados.
    Leidos porId;
    std::shared_ptr<const QList<DocumentSnapshot>> pendiente;
    QSet<QString> tocados;
    quint64 marca = 0;
};

// Collection path -> what was last read of its documents (or as this device last wrote them).
QHash<QString, Coleccion> leidos;
// Shared by the collections and not reset by olvidarLeidos, so a mark given out before forgetting
// cannot match an entry made later.
quint64 marcas = 0;

Leido leidoDe(const DocumentSnapshot& d) {
    // When there is stored text the map is left empty, and decoding waits until enMapa is called.
    return Leido{d.json.isEmpty() ? d.data : Map(), d.json};
}

// What is known of an id: none when absent.
std::optional<Leido> buscarLeido(const Coleccion& c, const QString& id) {
    if (c.pendiente && !c.tocados.contains(id)) {
        const DocumentSnapshot* d = relleno::buscar(*c.pendiente, id);
        if (!d || !d->exists) return std::nullopt;
        return leidoDe(*d);
    }
    auto it = c.porId.constFind(id);
    if (it == c.porId.constEnd()) return std::nullopt;
    return *it;
}

// The entry of an id about to change (made from the read when one is pending).
Leido* tocar(Coleccion& c, const QString& id) {
    if (c.pendiente && !c.tocados.contains(id)) {
        // Looked up before the id is marked as touched: afterwards the search would go to porId,
        // where an outdated entry may lie. The entry is then overwritten from the read, or removed
        // if the read lacks it.
        const std::optional<Leido> l = buscarLeido(c, id);
        c.tocados.insert(id);
        if (!l) {
            c.porId.remove(id);
            return nullptr;
        }
        return &(c.porId[id] = *l);
    }
    auto it = c.porId.find(id);
    // The pointer leads into the hash, so it holds only until the hash is next changed.
    return it == c.porId.end() ? nullptr : &*it;
}

void quitar(Coleccion& c, const QString& id) {
    // Touched but without an entry in porId is how a document gone since the pending read is told
    // apart from one still to be looked up there.
    if (c.pendiente) c.tocados.insert(id);
    c.porId.remove(id);
}

void poner(Coleccion& c, const QString& id, Leido l) {
    if (c.pendiente) c.tocados.insert(id);
    c.porId.insert(id, std::move(l));
}

} // namespace

Map Leido::enMapa() const {
    if (json.isEmpty()) return mapa;
    // Text that does not decode counts as an empty map, so a comparison with it sends each key of
    // the new document.
    return docstore::decodeJson(QByteArrayView(json)).value_or(Map());
}

void anotarLeidos(const QString& coleccion, const QList<DocumentSnapshot>& docs) {
    Coleccion& c = leidos[coleccion];
    c.pendiente.reset();
    c.tocados.clear();
    c.marca = ++marcas;
    c.porId = hacerLeidos(docs);
}

quint64 empezarLeidos(const QString& coleccion, std::shared_ptr<const QList<DocumentSnapshot>> docs) {
    Coleccion& c = leidos[coleccion];
    c.pendiente = std::move(docs);
    c.tocados.clear();
    c.marca = ++marcas;
    return c.marca;
}

Leidos hacerLeidos(const QList<DocumentSnapshot>& docs) {
    Leidos out;
    out.reserve(docs.size());
    for (const DocumentSnapshot& d : docs)
        if (d.exists) out.insert(d.id, leidoDe(d));
    return out;
}

Leidos ponerLeidos(const QString& coleccion, Leidos hechos, quint64 marca) {
    auto it = leidos.find(coleccion);
    if (it == leidos.end() || it->marca != marca || !it->pendiente) return hechos; // stale
    Coleccion& c = *it;
    // Changes made since the read arrived win over the copy: touched ids take their entry from
    // porId, or leave the copy if they have none. After the swap `hechos` carries the old table
    // out to the caller.
    for (const QString& id : std::as_const(c.tocados)) {
        auto t = c.porId.constFind(id);
        if (t != c.porId.constEnd()) hechos.insert(id, *t);
        else hechos.remove(id);
    }
    c.porId.swap(hechos);
    c.pendiente.reset();
    c.tocados.clear();
    return hechos;
}

void anotarCambios(const QString& coleccion, const docstore::QuerySnapshot& s, bool primera) {
    if (primera) {
        anotarLeidos(coleccion, s.docs);
        return;
    }
    Coleccion& c = leidos[coleccion];
    for (const QString& id : s.changedIds) {
        const DocumentSnapshot* d = relleno::buscar(s.docs, id);
        if (d && d->exists) poner(c, id, leidoDe(*d));
        else quitar(c, id);
    }
}

void olvidarLeido(const QString& coleccion, const QString& id) {
    auto it = leidos.find(coleccion);
    if (it != leidos.end()) quitar(*it, id);
}

void olvidarLeidos() { leidos.clear(); }

std::optional<Map> leido(const QString& coleccion, const QString& id) {
    auto c = leidos.constFind(coleccion);
    if (c == leidos.constEnd()) return std::nullopt;
    const std::optional<Leido> l = buscarLeido(*c, id);
    if (!l) return std::nullopt;
    return l->enMapa();
}

Map diferencia(const Map& antes, const Map& doc, const QStringList& sumables) {
    Map out;
    // Walks the new document's keys alone: a key found just in the old one is neither deleted nor
    // reported.
    for (const auto& [clave, v] : doc) {
        const Value* viejo = antes.find(clave);
        if (viejo && *viejo == v) continue;
        if (viejo && viejo->isNumber() && v.isNumber() && sumables.contains(clave)) {
            // Read as 10 and now 7, a figure goes out as an increment of -3; if another device has
            // meanwhile brought it to 8, the store ends at 5, not 7.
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
    // From here on the table takes `doc` as read although nothing has been sent, so the caller
    // must send the result. Calling again with the same document would find no difference and give
    // none.
    Coleccion& c = leidos[d.coleccion];
    Leido* l = tocar(c, id);
    if (!l) {
        poner(c, id, Leido{doc, {}});
        return EscrituraRegistro{d.doc(id), doc, true};
    }
    if (!l->json.isEmpty()) *l = Leido{l->enMapa(), {}}; // the map from now on
    Map cambios = diferencia(l->mapa, doc, sumables);
    if (cambios.isEmpty()) return std::nullopt;
    // As the store will hold it once the update is applied here.
    for (const auto& [clave, v] : doc) l->mapa.insert(clave, v);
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
    // Expects the bare collection name, not the path that keys the table.
    return nombre == QLatin1String("materiales") ? materiales : ninguno;
}

} // namespace nube
