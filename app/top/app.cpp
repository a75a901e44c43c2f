#include "app.h"

#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <shell/empresa.h>
#include <shell/empresaid.h>
#include <shell/estado.h>
#include <shell/myapp.h>
#include <shell/sesion.h>

#include <services/registry.h>
#include <services/storeservice.h>

#include <QCoreApplication>
#include <QLabel>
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

QCoro::Task<void> arrancar(QPointer<QMainWindow> ventana) {
    const QString error = co_await services::registry().storeCore()->initialize();
    if (!ventana) co_return;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "dravontapp: %s\n", qPrintable(error));
        ventana->setCentralWidget(mensajeCentrado(error));
        co_return;
    }
    leerEmpresaId();
    leerNombreEmpresa();
    const QString deArgumentos = empresaDeArgumentos(QCoreApplication::arguments());
    if (!deArgumentos.isEmpty()) fijarEmpresaId(deArgumentos);
    ventana->setCentralWidget(new MyApp);
}

} // namespace

bool main(QMainWindow& ventana) {
    if (!services::registry().storeCore() || !services::registry().preferences()) {
        std::fprintf(stderr, "dravontapp: the platform services are not registered\n");
        return false;
    }
    reiniciarModelo(); // the built-in accounts, from the deployment settings
    MyApp::aplicarTema();
    ventana.setWindowTitle(MyApp::titulo());
    ventana.setCentralWidget(mensajeCentrado(QStringLiteral("Dravont Materials")));
    arrancar(&ventana);
    return true;
}

void shutdown() {
    Nube::dejarDeEscuchar();
    temporizadorSesion.reset();
}

void reiniciarEstado() {
    reiniciarModelo();
    reiniciarNube();
    reiniciarShell();
}

} // namespace app
