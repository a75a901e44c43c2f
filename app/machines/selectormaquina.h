#pragma once

// The operator's machine of the day: the picker of the machines an operator may take now,
// and the operator's registration on the chosen one.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A machine an operator may take at that moment: in use, with a mould and a material, and
// free or held by an operator of another shift.
bool lista78(const Maquina& maquina, const FechaHora& momento);

// The machines of the picker at that moment: those in operator mode, then the automatic
// ones to watch, each sorted by name (character codes).
struct MaquinasDelSelector {
    QList<std::shared_ptr<Maquina>> operador;
    QList<std::shared_ptr<Maquina>> automaticas;
};
MaquinasDelSelector maquinasDelSelector(const FechaHora& momento);

// The picker, which only its own buttons close: the chosen machine's name, or none after
// "Back" (offered only when there is nothing to choose) or when the dialogs were closed.
QCoro::Task<std::optional<QString>> elegirMaquinaOperador();

// Registers an "Operator" on the machine and remembers it as the user's last machine (not
// for an automatic one); true when this reactivated a machine stopped for a damaged mould.
// Changes nothing and gives false for any other role.
bool registrarOperadorDesdePicker76(Maquina& maquina, Usuario& usuario);

// The picker until the choice still stands: a chosen machine that may no longer be taken
// (another operator registered while the picker was open) is told and the picker comes
// again. `sigue` says whether the caller still wants an answer (its screen is shown); none
// when it does not or after "Back". The name is given even when no machine has it any more.
QCoro::Task<std::optional<QString>> elegirMaquinaTomable(std::function<bool()> sigue);

// The picker and the registration together, as the sign-in uses them: none when
// elegirMaquinaTomable gives none or no machine has the chosen name.
struct MaquinaRegistrada {
    std::shared_ptr<Maquina> maquina;
    bool reactivada = false;
};
QCoro::Task<std::optional<MaquinaRegistrada>> elegirYRegistrarMaquina(std::shared_ptr<Usuario> usuario,
                                                                      std::function<bool()> sigue);
