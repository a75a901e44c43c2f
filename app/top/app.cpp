/*
 * Starts and ends the application around an asynchronous opening of the document store. main
 * checks the services, prepares accounts, language and theme, shows a centred text and starts
 * arrancar without waiting for it. When the store opens, seguir replaces that text with the
 * application; on an error a screen with the reason takes its place and is given seguir as the way
 * on. shutdown stops the listeners and the inactivity check before it closes the store and reports
 * unsent changes.
 */
#include "app.h"

#include "sinalmacen.h"

#include <cloud/almacen.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <shell/empresa.h>
#include <shell/empresaid.h>
#include <shell/estado.h>
#include <shell/myapp.h>
#include <shell/idioma.h>
#include <shell/sesion.h>

#include <services/registry.h>
#include <services/storeservice.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace app {

namespace {

QLabel* mensajeCentrado(const QString& texto) {
    auto* l = new QLabel(texto);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMargin(24);
    l->setAutoFillBackground(true);
    return l;
}

// The store is open: the company of this device, then the application.
void seguir(QMainWindow* ventana) {
    // The stored identifier is read first so that one from the command line can replace it, and
    // both steps come before MyApp is built.
    leerEmpresaId();
    leerNombreEmpresa();
    const QString deArgumentos = empresaDeArgumentos(QCoreApplication::arguments());
    if (!deArgumentos.isEmpty()) fijarEmpresaId(deArgumentos);
    ventana->setCentralWidget(new MyApp);
    atenderEscriturasGuardadas(); // the snack bar is there to tell of them
}

// The parameter is a copy kept in the coroutine, and a QPointer because the window may be
// destroyed during the wait. main drops the returned task, which does not stop a QCoro coroutine.
QCoro::Task<void> arrancar(QPointer<QMainWindow> ventana) {
    QCoro::Task<QString> apertura = services::registry().storeCore()->initialize();
    const QString error = co_await std::move(apertura);
    if (!ventana) co_return;
    if (error.isEmpty()) {
        seguir(ventana);
        co_return;
    }
    // Typically the plant's server is down or out of reach: keep trying until it answers.
    std::fprintf(stderr, "dravontapp: %s\n", qPrintable(error));
    ventana->setCentralWidget(new PantallaSinAlmacen(error, [ventana] {
        if (ventana) seguir(ventana);
    }));
}

// The device's language ("es" for a Spanish locale), until a user chooses one.
QString idiomaDelEquipo() {
    return QLocale().language() == QLocale::Spanish ? QStringLiteral("es") : QStringLiteral("en");
}

} // namespace

bool main(QMainWindow& ventana) {
    if (!services::registry().storeCore() || !services::registry().preferences()) {
        std::fprintf(stderr, "dravontapp: the platform services are not registered\n");
        return false;
    }
    reiniciarModelo(); // the built-in accounts, from the deployment settings
    idiomaActual = idiomaDelEquipo();
    MyApp::aplicarTema();
    ventana.setWindowTitle(MyApp::titulo());
    ventana.setCentralWidget(mensajeCentrado(QStringLiteral("Dravont Materials")));
    arrancar(&ventana);
    return true;
}

QString shutdown() {
    Nube::dejarDeEscuchar();
    // The timer is a process-wide value; releasing it here keeps its destruction from waiting
    // until the statics go.
    temporizadorSesion.reset();
    const std::shared_ptr<docstore::Store> store = nube::almacen();
    // Without a store the count is 0, which leads to the empty answer below.
    const int guardadas = store ? store->close() : 0;
    if (guardadas <= 0) return {};
    if (guardadas == 1)
        return textoIdioma("1 change could not be sent to the store yet. It is kept on this device and will be sent "
                           "at the next start.",
                           "1 cambio no se pudo enviar todavía al almacén. Se guarda en este equipo y se enviará en "
                           "el próximo inicio.");
    return textoIdioma("%1 changes could not be sent to the store yet. They are kept on this device and will be "
                       "sent at the next start.",
                       "%1 cambios no se pudieron enviar todavía al almacén. Se guardan en este equipo y se enviarán "
                       "en el próximo inicio.")
        .arg(guardadas);
}

void reiniciarEstado() {
    reiniciarModelo();
    reiniciarNube();
    reiniciarShell();
}

} // namespace app
