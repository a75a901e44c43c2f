/*
 * Runs two test suites under one QApplication and returns nonzero when either of them reports
 * failures.
 */
#include <QApplication>

#include <shell/myapp.h>

int ejecutarPruebasCsv(int argc, char** argv);
int ejecutarPruebasAccionesArchivo(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MyApp::aplicarTema();
    int r = ejecutarPruebasCsv(argc, argv);
    r |= ejecutarPruebasAccionesArchivo(argc, argv);
    return r;
}
