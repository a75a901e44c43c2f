#pragma once

#include "leidos.h"

#include <docstore/store.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

// The writes of one action sent as one batch: the store applies them all or none, and only
// while the documents the action started from still hold, at the keys it depends on, what
// this device last read of them. Two devices acting on one machine at once so never both
// write: the later batch fails whole, its records take the stored state again and the user is
// told `aviso`. While a group is open the Nube writers add to it; it is sent when it closes.
// It lives in one function that does not wait in between, on the UI thread.
namespace nube {

class Grupo {
public:
    explicit Grupo(QString aviso);
    ~Grupo();
    Grupo(const Grupo&) = delete;
    Grupo& operator=(const Grupo&) = delete;

    // The batch goes only while document `id` of the collection `nombre` holds at `claves`
    // what was last read of it. Call it before the action writes that document.
    void exigir(const QString& nombre, const QString& id, const QStringList& claves);
    // Held to the run of the machine of that name as read: whether it is in use, and its order.
    void exigirCorrida(const QString& maquina);

    // The open group, or null.
    static Grupo* abierto();
    void anadirRegistro(const QString& nombre, const Destino& d, const EscrituraRegistro& e);
    void anadirNuevo(const QString& nombre, const Destino& d, const docstore::Map& doc);
    void anadirBorrado(const QString& nombre, const Destino& d, const QString& id);

private:
    docstore::WriteBatch& lote(const Destino& d);
    void anotar(const QString& nombre, const QString& id);

    QString m_aviso;
    Grupo* m_anterior = nullptr;
    std::optional<docstore::WriteBatch> m_lote;
    bool m_escribe = false;
    QList<std::pair<QString, QStringList>> m_registros; // collection name and the ids written there
};

} // namespace nube
