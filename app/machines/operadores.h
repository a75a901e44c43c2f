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
