#pragma once

#include <QString>
#include <functional>

// State of the cloud sync, one value each for the whole run.

// The store has answered: a successful full load or any snapshot. Every writer requires it.
extern bool nubeLista;
// The error text of the last failed full load; a later success leaves it.
extern QString nubeError;
// The ten listeners are open.
extern bool escuchando;
// The one change callback, called after every applied snapshot and after the background photo load.
extern std::function<void()> alCambiar;
// Photo documents have been applied once.
extern bool fotosRecibidas;
// The background photo load is running.
extern bool cargandoFotos;

// Back to the start: listeners cancelled, callback dropped, flags cleared, photo queue emptied.
void reiniciarNube();
