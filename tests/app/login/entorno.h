#pragma once

// A real SQLite store in a temporary folder, registered as the application's store, with a
// fresh company for every case; a recorder of the writes in call order.

#include <app.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <shell/dialogos.h>

#include <docstore/store.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <comun/almacen.h>

namespace prueba {

inline const QString kClaveAdmin = QStringLiteral("1111");

class Entorno {
public:
    QTemporaryDir dir;
    std::shared_ptr<docstore::Store> store;
    std::shared_ptr<ServicioStore> servicio = std::make_shared<ServicioStore>();
    std::shared_ptr<services::ScriptedPrinting> impresora;
    QStringList escrituras; // "+col/id" or "-col/id"

    bool abrir() {
        store = abrirAlmacenGrabado(dir, escrituras);
        return store != nullptr;
    }

    // Every case: start values, the store registered, a new company, the clock fixed.
    void reiniciar() {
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
        impresora = std::make_shared<services::ScriptedPrinting>();
        r.registerPrinting(impresora);
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(dir.filePath(QStringLiteral("p.ini"))));
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 5, 10, 0).micros);
        escrituras.clear();
    }
    void terminar() {
        reiniciarNube();
        reloj::reiniciarReloj();
        services::registry().clear();
    }

    QString col(const char* nombre) const { return *Nube::col(QString::fromUtf8(nombre)); }
    bool poner(const char* c, const QString& id, const docstore::Map& m) {
        return QCoro::waitFor(store->set(docstore::Store::doc(col(c), id), m)).ok();
    }
    QList<docstore::DocumentSnapshot> leer(const char* c) {
        return QCoro::waitFor(store->get(docstore::Query(col(c)), docstore::Source::Server)).docs;
    }
    std::optional<docstore::Map> doc(const char* c, const QString& id) {
        const docstore::DocumentResult r =
            QCoro::waitFor(store->get(docstore::Store::doc(col(c), id), docstore::Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }
    // Waits until the write queue has committed what was called so far.
    void esperarEscrituras() {
        QCoro::waitFor(store->set(docstore::Store::doc(col("config"), QStringLiteral("marca")), docstore::Map{}));
    }
};

// The open dialog of that object name, or null.
inline Dialogo* dialogoAbierto(const QString& nombre) {
    if (!capaDialogosKey) return nullptr;
    const auto abiertos = capaDialogosKey->abiertos();
    for (Dialogo* d : abiertos)
        if (d->objectName() == nombre) return d;
    return nullptr;
}

inline Usuario usuario(const QString& nombre, const QString& clave, const QString& rol,
                       const QString& ultima = QString()) {
    Usuario u;
    u.nombre = nombre;
    u.contrasena = clave;
    u.rol = rol;
    u.ultimaMaquina = ultima;
    return u;
}

// A machine with a loaded run (mould and material), in operator or automatic mode.
inline Maquina maquinaEnUso(const QString& nombre, bool automatica = false, const QString& operador = QString(),
                            const QString& desde = QString()) {
    Maquina m;
    m.nombre = nombre;
    m.enUso = true;
    m.usoOrden = QStringLiteral("100");
    m.usoMoldeCodigo = QStringLiteral("MO0001");
    m.usoMaterialCodigo = QStringLiteral("PP-1");
    m.modoTrabajo = automatica ? QStringLiteral("automatica") : QStringLiteral("operador");
    m.operadorActual = operador;
    m.operadorDesde = desde;
    return m;
}

} // namespace prueba
