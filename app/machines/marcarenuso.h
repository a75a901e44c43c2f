#pragma once

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

// "Mark in use" by hand: the "Mark <machine> in use" dialog (order number typed or searched,
// an optional mould and material, the order sheet), the follow-up questions, then the run
// loaded onto the machine and the order created or brought up to date. `sigue` tells after
// each dialog whether the screen that started it is still shown; when it is not, or the user
// cancels, or a rule stops it, nothing is changed.
QCoro::Task<void> marcarMaquinaEnUso(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                                     std::function<bool()> sigue);
