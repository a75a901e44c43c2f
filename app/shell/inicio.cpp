#include "inicio.h"

#include <QWidget>

namespace {

struct Fabricas {
    FabricaPantalla primera;
    FabricaPantalla entrada;
};

// Function-local, so that a registration made while the library loads finds it ready.
Fabricas& fabricas() {
    static Fabricas f;
    return f;
}

} // namespace

void fijarPantallasDeInicio(FabricaPantalla primera, FabricaPantalla entrada) {
    fabricas() = {std::move(primera), std::move(entrada)};
}

QWidget* crearPantallaEntrada() {
    return fabricas().entrada ? fabricas().entrada() : nullptr;
}

QWidget* crearPrimeraPantalla() {
    return fabricas().primera ? fabricas().primera() : nullptr;
}
