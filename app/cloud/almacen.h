#pragma once

#include <docstore/store.h>

#include <memory>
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

// Remembers that a refill took the record out because its document is gone.
void retirar(const std::shared_ptr<void>& registro);
void olvidarRetirados();

} // namespace nube
