#pragma once

// What the application-level fixtures share: the recorded store in a temporary folder,
// registered as the application's store under deployment settings with the built-in
// passwords, a new company and a fixed clock for every case, and short-hands for documents.

#include <top/app.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <model/reloj.h>

#include <docstore/store.h>
#include <services/registry.h>

#include <QUuid>

#include <comun/almacen.h>

namespace prueba {

inline const QString kClaveAdmin = QStringLiteral("1111");

class EntornoAlmacen {
public:
    QTemporaryDir dir;
    std::shared_ptr<docstore::Store> store;
    std::shared_ptr<ServicioStore> servicio = std::make_shared<ServicioStore>();
    QStringList escrituras; // "+col/id" or "-col/id", in call order

    bool abrir() {
        store = abrirAlmacenGrabado(dir, escrituras);
        return store != nullptr;
    }

    // Start values, the store registered, a new company, the clock fixed.
    void reiniciarAlmacen() {
        reiniciarNube();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        d.adminInitialPassword = kClaveAdmin;
        d.superAdminInitialPassword = QStringLiteral("2222");
        r.setDeployment(d);
        app::reiniciarEstado();
        servicio->s = store;
        r.registerDocumentStore(servicio);
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 5, 10, 0).micros);
    }
    void terminarAlmacen() {
        reiniciarNube();
        reloj::reiniciarReloj();
        services::registry().clear();
    }

    QString col(const char* nombre) const { return *Nube::col(QString::fromUtf8(nombre)); }
    bool poner(const char* c, const QString& id, const docstore::Map& m) {
        return QCoro::waitFor(store->set(docstore::Store::doc(col(c), id), m)).ok();
    }
    std::optional<docstore::Map> doc(const char* c, const QString& id) {
        const docstore::DocumentResult r =
            QCoro::waitFor(store->get(docstore::Store::doc(col(c), id), docstore::Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }
    // Waits until the write queue has committed what was called so far (one marker write).
    void esperarEscrituras() {
        QCoro::waitFor(store->set(docstore::Store::doc(col("config"), QStringLiteral("marca")), docstore::Map{}));
    }
};

} // namespace prueba
