#pragma once

// A real SQLite store in a temporary folder registered as the application's store, a fresh
// company loaded in full for every case, preferences in a file, the real window, and a
// recorder of the store's writes in call order.

#include <top/app.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <shell/dialogos.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <top/login.h>

#include <docstore/store.h>
#include <services/preferences.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <comun/entorno.h>
#include <comun/registros.h>

namespace prueba {

class Entorno : public EntornoAlmacen {
public:
    std::shared_ptr<services::SettingsPreferences> preferencias;
    std::unique_ptr<QMainWindow> ventana;
    MyApp* raiz = nullptr;

    // Start values, the store and preferences registered, a new company loaded in full
    // (which stores the two built-in accounts), the window up.
    void reiniciar() {
        reiniciarAlmacen();
        usarPreferencias(QStringLiteral("p.ini"));
        QCoro::waitFor(Nube::cargarTodo());
        escrituras.clear();
        ventana = std::make_unique<QMainWindow>();
        raiz = new MyApp;
        ventana->setCentralWidget(raiz);
        ventana->resize(900, 700);
        ventana->show();
    }
    void terminar() {
        ventana.reset();
        raiz = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        terminarAlmacen();
        preferencias.reset();
    }

    // Waits for the full load of the sign-in screen under the case: a load still running
    // while a case seeds the store would refill the lists from before the seeding.
    static bool esperarCargaDeEntrada() {
        return QTest::qWaitFor([] {
            auto* entrada = navegador() ? qobject_cast<PantallaLogin*>(navegador()->actual()) : nullptr;
            return entrada && !entrada->estado()._cargando;
        });
    }

    // Another preferences file: another device.
    void usarPreferencias(const QString& archivo) {
        preferencias = std::make_shared<services::SettingsPreferences>(dir.filePath(archivo));
        services::registry().registerPreferences(preferencias);
    }

    // Waits until what was written so far has been committed; the marker is not recorded.
    void esperarEscrituras() {
        EntornoAlmacen::esperarEscrituras();
        escrituras.removeLast();
    }

    // The snack bar's current text.
    QString aviso() const { return raiz ? raiz->barraAvisos()->textoActual() : QString(); }
    // The topmost open dialog, or null.
    Dialogo* dialogo() const {
        const QList<Dialogo*> d = raiz ? raiz->capaDialogos()->abiertos() : QList<Dialogo*>();
        return d.isEmpty() ? nullptr : d.constLast();
    }
    // Waits for the topmost dialog to be the one named.
    Dialogo* esperarDialogo(const QString& nombre) {
        for (int i = 0; i < 200; ++i) {
            if (Dialogo* d = dialogo(); d && d->objectName() == nombre) return d;
            QTest::qWait(10);
        }
        return nullptr;
    }
    // Presses the dialog's button with that text.
    static bool pulsar(Dialogo* d, const QString& texto) {
        if (!d) return false;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == texto) {
                b->click();
                return true;
            }
        return false;
    }
};

} // namespace prueba
