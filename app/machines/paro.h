#pragma once

// "Stop machine" and "Complete order" of the machine detail screen: the dialogs and the flow.
// The rules are in reglasparo.h.

#include "reglasparo.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// "Order not complete": why an order with pieces still missing is completed by hand. The
// trimmed reason, never empty, or none after "Cancel" or a click outside.
QCoro::Task<std::optional<QString>> dialogoCompletarManual73(std::shared_ptr<Maquina> maquina, double faltan,
                                                             double total);

// The stop-or-complete dialog: the reason and what happened (a stop only), the leftover and
// where it is stored. None after "Cancel" or a click outside. Without a catalogue material
// for the run the leftover is not asked.
QCoro::Task<std::optional<DatosParo>> dialogoParo(std::shared_ptr<Maquina> maquina, bool completar);

// The snack bar of a leftover that found no material to go back to.
void avisarSobranteNoDevuelto();

// The whole stop or completion after the automatic-machine lock: every question first, then
// the changes and writes. `sigue` tells after each dialog whether the screen is still shown;
// when it is not, nothing is changed. True when the machine was changed.
QCoro::Task<bool> pararMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                               bool completar, std::function<bool()> sigue);
