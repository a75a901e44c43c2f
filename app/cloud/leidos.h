#pragma once

#include "almacen.h"

#include <docstore/store.h>

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>

// What this device last read of each document of the keyed collections (materials, machines,
// moulds, orders, users), from the full load and the listeners. A write of a keyed record
// sends only what differs from it, so a field another device changed in between is kept; a
// record the store does not hold yet is written whole. (Production records are written the
// same way against the record placed from their document: produccionLeida, sync.h.)
namespace nube {

// What was read of one document: its map, or its stored text (json) until a write needs the map.
struct Leido {
    docstore::Map mapa;
    QByteArray json;
    docstore::Map enMapa() const;
};
using Leidos = QHash<QString, Leido>; // document id -> what was read

// The documents of a full read of a collection (by its path): they replace what was known.
void anotarLeidos(const QString& coleccion, const QList<docstore::DocumentSnapshot>& docs);

// A full read handed in three steps, so that its copy is made away from the UI thread:
// empezarLeidos (UI thread, when the read arrives) makes the read what is known from then on,
// answering a mark; hacerLeidos (any thread) makes the copy; ponerLeidos (UI thread) puts it
// in, keeping what changed since empezarLeidos, and answers what it replaced, for the caller to
// let go of away from the UI thread. A later read, or forgetting, makes the mark stale: then
// ponerLeidos puts nothing in.
quint64 empezarLeidos(const QString& coleccion, std::shared_ptr<const QList<docstore::DocumentSnapshot>> docs);
Leidos hacerLeidos(const QList<docstore::DocumentSnapshot>& docs);
Leidos ponerLeidos(const QString& coleccion, Leidos hechos, quint64 marca);
// A snapshot of a listener: the changed ids take their documents (or are forgotten when gone);
// a first snapshot replaces everything.
void anotarCambios(const QString& coleccion, const docstore::QuerySnapshot& s, bool primera);
void olvidarLeido(const QString& coleccion, const QString& id);
void olvidarLeidos();
// What was last read of a document; none when it was never read (or is gone).
std::optional<docstore::Map> leido(const QString& coleccion, const QString& id);

// The write that turns what was read into `doc`: the keys whose value differs, where the keys
// of `sumables` holding numbers on both sides go as an increment of the difference (so
// concurrent changes of a figure all count). None when nothing differs.
docstore::Map diferencia(const docstore::Map& leido, const docstore::Map& doc, const QStringList& sumables);

// One write of a keyed record: whole (a set) when its document was never read, else an update
// of what differs (which fails, writing nothing, when the document was deleted meanwhile).
struct EscrituraRegistro {
    docstore::DocumentRef ref;
    docstore::Map datos;
    bool entera = false;
};
// The write of `doc` under `id`, taken as read from now on; none when nothing differs.
std::optional<EscrituraRegistro> prepararRegistro(const Destino& d, const QString& id, const docstore::Map& doc,
                                                  const QStringList& sumables = {});
docstore::WriteHandle enviarRegistro(docstore::Store& store, const EscrituraRegistro& e);
void anadirRegistro(docstore::WriteBatch& lote, const EscrituraRegistro& e);
// prepararRegistro then enviarRegistro; an ok handle at once when nothing differs.
docstore::WriteHandle escribirRegistro(const Destino& d, const QString& id, const docstore::Map& doc,
                                       const QStringList& sumables = {});

// The keys of each collection that are figures changed by increments.
const QStringList& sumablesDe(const QString& nombre);

} // namespace nube
