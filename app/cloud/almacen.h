#pragma once

#include <docstore/store.h>

#include <QList>
#include <memory>
#include <utility>
#include <optional>

namespace nube {

// The registered store client; null while none is open.
std::shared_ptr<docstore::Store> almacen();

// Where a write of the company goes: the open store and the collection's path.
struct Destino {
    std::shared_ptr<docstore::Store> store;
    QString coleccion;
    docstore::DocumentRef doc(const QString& id) const { return docstore::Store::doc(coleccion, id); }
};
// None when there is no store or no company.
std::optional<Destino> destino(const QString& coleccion);

// Whether a write's error is a failure for good (the database or the document was refused), not
// a write held while the server is away, the store closing or a record deleted meanwhile.
bool falloDefinitivo(const docstore::Error& e);
// Lets a started write run to its end; a failure for good is told (alFallarEscritura; `aviso`
// in place of the store's reason when a check of the write found its document changed) and
// the records of `ids` in the collection `nombre` take the stored state again.
void vigilar(docstore::WriteHandle escritura, const QString& nombre = {}, const QStringList& ids = {},
             const QString& aviso = {});
// The same for one write of records of several collections (collection name, ids), told once.
void vigilar(docstore::WriteHandle escritura, const QList<std::pair<QString, QStringList>>& registros,
             const QString& aviso);

// Remembers that a refill took the record out because its document is gone.
void retirar(const std::shared_ptr<void>& registro);
void olvidarRetirados();

// The document ids of the movements of a material that this device holds from the store.
QStringList idsMovimientosDe(const QString& codigo);

} // namespace nube
