#pragma once

// The screens the application starts on. The shell shows them (at start and after every
// sign-out) but does not build them: the sign-in and the company prompt compose the
// features, so they sit above the shell and make themselves known here when the library loads.

#include <functional>

class QWidget;

using FabricaPantalla = std::function<QWidget*()>;

// `entrada` makes the sign-in screen; `primera` the first screen at start.
void fijarPantallasDeInicio(FabricaPantalla primera, FabricaPantalla entrada);

// The sign-in screen (at start and after every sign-out); null until it is made known.
QWidget* crearPantallaEntrada();
// The first screen at start: the company prompt while the device has no company
// identifier, else the sign-in screen.
QWidget* crearPrimeraPantalla();
