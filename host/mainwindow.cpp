/*
 * Sizes the main window and starts the app inside it.
 */
#include "mainwindow.h"

#include "plugins.h"

#include <top/app.h>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Dravont Materials"));
    resize(1280, 800);
    setMinimumSize(360, 480);
}

bool MainWindow::instalar(services::Registry& registry, const services::DeploymentSettings& settings) {
    // Put back only when App starts; after a failure the window keeps the frame it has by then.
    const QRect marco = geometry();
    registerGeneratedPlugins(registry, settings);
    if (!app::main(*this)) return false;
    setGeometry(marco);
    return true;
}
