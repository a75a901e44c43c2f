/*
 * Runs both help suites in one QApplication; `|`, unlike `||`, never skips the second.
 */
#include <QApplication>

int correrManuales(int argc, char** argv);
int correrPantalla(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return correrManuales(argc, argv) | correrPantalla(argc, argv);
}
