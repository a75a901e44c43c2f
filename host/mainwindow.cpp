#include "mainwindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Dravont Materials"));
    resize(1280, 800);
    setMinimumSize(360, 480);
}
