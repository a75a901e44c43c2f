#pragma once

#include <model/registros.h>

#include <QString>
#include <functional>
#include <memory>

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

// Told, with the store's reason, of a write that failed for good (the database refused it or
// the document); writes held while the server is away are no failures. The shell connects it.
extern std::function<void(const QString& motivo)> alFallarEscritura;

// Writes kept on this device from an earlier run that fail once sent are told the same way.
void atenderEscriturasGuardadas();

// The production record placed from the store under a document id: what this device last read
// of it (the list's records are replaced, never changed, so the record holds what was read).
// Null when none is placed there.
std::shared_ptr<const RegistroProduccion> produccionLeida(const QString& docId);

// Back to the start: listeners cancelled, callbacks dropped, flags cleared, photo queue emptied.
void reiniciarNube();

// For measuring what the lists hold: lets go of the index of one collection's list (the list
// keeps its records). The sync is restarted (reiniciarNube) before it is used again.
void soltarIndiceDe(const QString& coleccion);
