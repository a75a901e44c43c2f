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

#include <comun/dialogos.h>
#include <comun/entorno.h>
#include <comun/registros.h>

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

} // namespace prueba
