#pragma once

// The rules behind every operator change on a machine: the shift of a time of day, the
// operator event log, the end of an operator's run, the user's last machine, and the
// reactivation of a machine stopped for a damaged mould when an operator registers on it.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QString>

// "1st" (06:00-13:59), "2nd" (14:00-22:29) or "3rd" (22:30-05:59), by hour and minute.
QString turnoSegunHora(const FechaHora& momento);

// The machine's operator registered in another shift than the moment's (the shift words
// only, whatever the day); false when operadorDesde is empty or unreadable.
bool operadorEsDeOtroTurno72(const Maquina& maquina, const FechaHora& momento);

// Taking over from the machine's registered operator needs an administrator, unless that
// operator registered in another shift than `ahora`; no operator, or the user himself, needs none.
bool cambioPideAutorizacion72(const Maquina& maquina, const QString& usuario, const FechaHora& ahora);

// The name becomes the machine's operator from now; nothing is written.
void ponerOperador(Maquina& maquina, const QString& nombre);

// The user registers as the machine's operator now: the machine written, then "cambio" when he
// takes over from another operator (done by `autorizador`, or by him when that is empty), else
// "registro"; the machine remembered as his last one when `recordar`; a machine stopped for a
// damaged mould reactivated. True when it was reactivated.
bool registrarOperadorAhora(Maquina& maquina, Usuario& usuario, const QString& autorizador, bool recordar);

// An administrator's changes of who operates or may take a machine: each writes the machine,
// then logs its event done by `admin`. A removal whose operator is already gone does nothing.
void cambiarOperador(Maquina& maquina, const QString& elegido, const QString& admin);   // "cambio"
void autorizarOperador(Maquina& maquina, const QString& elegido, const QString& admin); // "autorizacion"
void quitarOperador(Maquina& maquina, const QString& admin);     // "retiro"; run and authorisation stay
void quitarAutorizacion(Maquina& maquina, const QString& admin); // "retiro" of the authorised operator

// Logs an operator event now: at the head of listaEventosOperador, then written.
void registrarEventoOperador(const Maquina& maquina, const QString& evento, const QString& operador,
                             const QString& hechoPor);

// Clears the authorisation and ends the registered operator's run ("fin"); writes nothing,
// the caller writes the machine.
void cerrarOperadorMaquina(Maquina& maquina, const QString& hechoPor);

// Remembers the machine as the user's last one; the user is written only when it changed.
void recordarUltimaMaquina(Usuario& usuario, const QString& maquina);

// Stopped, for "Mold damaged" or with its mould in "Maintenance".
bool pausaPorReparacionDeMolde79(const Maquina& maquina);

// Clears the stop and the short pause of a machine stopped for a damaged mould, writes it and
// releases the mould; true when it did.
bool reactivarSiMoldeReparado79(Maquina& maquina, const QString& usuario);

// Puts the machine's mould from "Maintenance" back "On machine" and logs the reactivation.
void liberarMoldeReparado79(const Maquina& maquina, const QString& usuario);

// The snack bar of a reactivation.
void avisarReactivacion79();
