#pragma once

// The dialogs of the operator actions of the machine detail screen: the choice of a user, the
// removal's confirmation and the notice of a free machine with no order loaded. The changes
// themselves are in operadores.h.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Every user of listaUsuarios in list order, whatever the role, each with its role below the
// name; the chosen user's name, or none after "Cancel" or a click outside. `texto` above the
// list when not empty.
QCoro::Task<std::optional<QString>> elegirUsuarioDeLista(QString nombreObjeto, QString titulo, QString texto);

// "Remove operator": true only when confirmed.
QCoro::Task<bool> confirmarQuitarOperador(const Maquina& maquina);

// "No order loaded": a free machine on which the user is not the authorised operator.
QCoro::Task<void> avisarSinOrdenCargada(const Maquina& maquina);
