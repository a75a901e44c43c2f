/*
 * Runs three test suites in turn under one QApplication and combines their results, so the exit
 * code is zero only when all pass.
 */
#include <QApplication>

#include <shell/myapp.h>

int ejecutarPruebasUsuarios(int argc, char** argv);
int ejecutarPruebasAccesos(int argc, char** argv);
int ejecutarPruebasMuestra(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MyApp::aplicarTema();
    int r = ejecutarPruebasUsuarios(argc, argv);
    r |= ejecutarPruebasAccesos(argc, argv);
    r |= ejecutarPruebasMuestra(argc, argv);
    return r;
}
