/*
 * Runs both test classes under one QApplication and joins their results, so either failing fails
 * the program.
 */
#include <QApplication>

#include <shell/myapp.h>

int ejecutarPruebasCodigos(int argc, char** argv);
int ejecutarPruebasDialogoMaterial(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MyApp::aplicarTema();
    int r = ejecutarPruebasCodigos(argc, argv);
    r |= ejecutarPruebasDialogoMaterial(argc, argv);
    return r;
}
