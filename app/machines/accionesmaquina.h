#pragma once

// Which actions the machine detail screen offers, by the user's role and the machine's state,
// and the lock of automatic machines. No widgets: the screen lays out what these give.

#include <model/registros.h>

#include <QList>
#include <QString>

enum class AccionMaquina {
    // while not in use, in screen order
    Espera,             // the waiting button
    MarcarEnUso,        // "Mark in use", a row of its own
    RegistrarLibre,     // "Register operator" (outlined)
    AutorizarOperador,  // while no operator is authorised
    QuitarAutorizacion, // while one is
    // while in use, in tile order
    Liberar,
    Pausar,
    Reanudar,
    Detener,
    Completar,
    EditarOrden,
    ImprimirOrden,
    HojaProduccion,
    Historial,
    TurnoProduccion,
    RegistrarOperador,
    ContinuarTrabajo,
    CambiarOperador,
    QuitarOperador,
    VerMolde,
};

// The role tests of the screen.
bool puedeEditarMaquina(const QString& rol); // administrators and "Editor"
bool puedeOperarMaquina(const QString& rol); // those, and "Operator"

// What the screen needs to know beyond the machine and the user.
struct ContextoAcciones {
    bool hayHistorial = false; // the machine has shift records (any order)
    bool hayMolde = false;     // the run's mould is a known mould
};

// The actions offered, in screen order. "Continue work" compares the operator with the
// user's name exactly.
QList<AccionMaquina> accionesMaquina(const Maquina& maquina, const Usuario& usuario,
                                     const ContextoAcciones& contexto);

// A short stable code of an action (tests, object names).
QString codigoAccion(AccionMaquina accion);

// The lock of an automatic machine: true unless the machine is exactly "automatica" and the
// user is neither an administrator nor its watcher (operadorActual and the user's name,
// trimmed, any case).
bool pasaCandadoAutomatica78(const Maquina& maquina, const Usuario& usuario);
// The lock dialog's text.
QString textoCandadoAutomatica78(const Maquina& maquina);
