#pragma once

// A real SQLite store in a temporary folder, registered as the application's store, with a
// fresh company for every case; a recorder of the writes in call order.

#include <top/app.h>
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

#include <comun/entorno.h>

namespace prueba {

class Entorno : public EntornoAlmacen {
public:
    std::shared_ptr<services::ScriptedPrinting> impresora;

    // Every case: start values, the store registered, a new company, the clock fixed.
    void reiniciar() {
        reiniciarAlmacen();
        auto& r = services::registry();
        impresora = std::make_shared<services::ScriptedPrinting>();
        r.registerPrinting(impresora);
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(dir.filePath(QStringLiteral("p.ini"))));
        escrituras.clear();
    }
    void terminar() { terminarAlmacen(); }

    QList<docstore::DocumentSnapshot> leer(const char* c) {
        return QCoro::waitFor(store->get(docstore::Query(col(c)), docstore::Source::Server)).docs;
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
