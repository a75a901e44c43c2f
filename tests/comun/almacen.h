#pragma once

// What the store-backed test fixtures share: a real SQLite store in a temporary folder, the
// service that hands it to the application, and a recorder of its writes in call order.

#include <docstore/store.h>
#include <services/storeservice.h>

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>

namespace prueba {

struct ServicioStore final : services::DocumentStoreService {
    std::shared_ptr<docstore::Store> s;
    std::shared_ptr<docstore::Store> store() const override { return s; }
};

// Opens "s.sqlite" in the folder, as one more client of that file (another device).
inline std::shared_ptr<docstore::Store> abrirCliente(const QTemporaryDir& dir) {
    return QCoro::waitFor(docstore::Store::open(docstore::StoreOptions{
                              docstore::Backend::Sqlite, dir.filePath(QStringLiteral("s.sqlite"))}))
        .store;
}

// Opens "s.sqlite" in the folder; every write is recorded as "+col/id" or "-col/id".
inline std::shared_ptr<docstore::Store> abrirAlmacenGrabado(const QTemporaryDir& dir, QStringList& escrituras) {
    std::shared_ptr<docstore::Store> s = abrirCliente(dir);
    if (s) {
        s->setWriteObserver([&escrituras](const docstore::WriteRecord& w) {
            const QString col = w.ref.collectionPath().section(u'/', -1);
            escrituras << (w.kind == docstore::WriteKind::Delete ? QStringLiteral("-") : QStringLiteral("+")) + col +
                              u'/' + w.ref.id();
        });
    }
    return s;
}

// The recorded writes with the ids the store generates left out ("+movimientos", "+eventos..."),
// and without the marker writes of EntornoAlmacen::esperarEscrituras ("+config/...").
inline QStringList escritasSinIds(const QStringList& escrituras) {
    QStringList r;
    for (const QString& w : escrituras) {
        if (w.startsWith(QLatin1String("+config/"))) continue;
        const QString col = w.section(u'/', 0, 0);
        r << (col == QLatin1String("+movimientos") || col.startsWith(QLatin1String("+eventos")) ? col : w);
    }
    return r;
}

} // namespace prueba
