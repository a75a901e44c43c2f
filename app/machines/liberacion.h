#pragma once

// "Release machine", "Resume machine" and "Continue work" of the machine detail screen: the
// dialogs and the flows. The rules are in reglasparo.h.

#include "reglasparo.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// "Active order": why the order leaves the machine with pieces missing. The reason text, or
// none when cancelled.
QCoro::Task<std::optional<QString>> dialogoMotivoLiberacion73(std::shared_ptr<Maquina> maquina, double faltan,
                                                              double total);
// "Mold destination": whether the mounted mould stays or goes back to its place. None when
// cancelled.
QCoro::Task<std::optional<DestinoMolde>> dialogoDestinoMolde73(std::shared_ptr<Maquina> maquina,
                                                               std::shared_ptr<Molde> molde);
// "Leftover material": where the leftover is stored. None when cancelled.
QCoro::Task<std::optional<QString>> dialogoSobranteLiberacion73(std::shared_ptr<MaterialDravont> material,
                                                                double libras);

// The release: every question first (a cancelled one says so and changes nothing), then the
// changes and writes. True when the machine was released.
QCoro::Task<bool> liberarMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                                 std::function<bool()> sigue);

// "Machine occupied": an administrator's name and password to let the user take over from an
// operator of the same shift. The administrator's stored name, or none when cancelled.
QCoro::Task<std::optional<QString>> autorizarCambioOperador72(std::shared_ptr<Maquina> maquina);

// Continue work after the automatic-machine lock: the takeover rule, then the work goes on.
// Ends with nothing changed when an authorisation is refused or the screen is gone. The
// result says whether the work continued and whether a mould repair was reactivated.
struct ContinuacionHecha {
    bool hecha = false;
    bool reactivada = false;
};
QCoro::Task<ContinuacionHecha> continuarTrabajoEn(std::shared_ptr<Maquina> maquina,
                                                  std::shared_ptr<Usuario> usuario,
                                                  std::function<bool()> sigue);
