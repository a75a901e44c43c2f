#pragma once

// The dialogs of the run-loading rules. Each is modal; a dialog closed without its confirming
// choice gives none or false, and the caller then stops and changes nothing.

#include "corrida.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// The dialog that asks an administrator's name and password: the stored name of the first
// user whose name and password match, when that user is an administrator; none when
// cancelled. A wrong answer keeps it open with its red line; a click outside cancels.
QCoro::Task<std::optional<QString>> pedirAdministrador(QString nombreObjeto, QString titulo, QString mensaje);

// Asks an administrator's name and password to let an order that already runs on
// `otraMaquina` run here as well: the stored name of the authorising administrator, or none.
// A wrong answer keeps the dialog open with its red line; a click outside cancels.
QCoro::Task<std::optional<QString>> autorizarOrdenCompartida(QString numeroOrden, QString otraMaquina);

// Tells that a completed or cancelled order cannot be loaded again; ends when closed.
QCoro::Task<void> avisarOrdenCerrada70(std::shared_ptr<OrdenProduccion> orden);

// True at once unless the mould is on another machine; then true only when the user agrees
// to take it off that machine for `maquinaReceptora`. Changes nothing.
QCoro::Task<bool> confirmarTransferenciaMolde70(std::shared_ptr<Molde> molde, QString maquinaReceptora);

// The watcher of an automatic machine, among the "Operator" users: the chosen name, or none
// after "Cancel". Only its own buttons close it.
QCoro::Task<std::optional<QString>> elegirVigilante78();
