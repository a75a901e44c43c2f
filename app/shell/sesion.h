#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QTimer;

// The session values, one each for the whole process.
extern QString usuarioActual;   // name of the signed-in user; empty when none
extern QString maquinaOperador; // the operator's machine of the day; empty for none
extern bool sesionActiva;       // a user is signed in
extern std::unique_ptr<QTimer> temporizadorSesion; // the 20-second inactivity check, or none

// The session: static members only. Idle time is measured on the monotonic clock, so a
// change of the wall clock neither signs out at once nor extends the session, and the time
// the machine slept counts as idle.
class Sesion {
public:
    Sesion() = delete;

    static constexpr qint64 inactividadMaximaMs = 10 * 60 * 1000;
    static constexpr int intervaloRevisionMs = 20 * 1000;

    // Monotonic milliseconds (reloj::monotonicoMs) of the last pointer press in the session.
    static qint64 ultimoToque;

    // Starts a session with a fresh 20-second check (replacing any running one).
    static void iniciar();
    // A pointer press anywhere in the window: counts only while a session is active.
    static void tocar();
    // Ends the session: clears the user and the machine of the day, stops the check, closes
    // every dialog and leaves only a new sign-in screen. Language and company stay.
    static void cerrar();
    // One tick of the check: signs out after more than ten idle minutes.
    static void revisarInactividad();
};
