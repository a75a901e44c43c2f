#pragma once

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The machine set-up that follows a stock-out to a registered machine that is not in use:
// the "Mark <machine> in use" dialog with the delivered order, material and mould locked,
// then the follow-up questions (closed order, shared order, mould transfer unless
// `transferenciaConfirmada`, the watcher of an automatic machine) and the run loaded. True
// when the machine was set up and written; false when the user cancelled or a rule stopped
// it, with nothing of the set-up changed.
QCoro::Task<bool> configurarMaquinaDesdeSalida(std::shared_ptr<Maquina> maquina,
                                               std::shared_ptr<Usuario> usuario,
                                               std::shared_ptr<MaterialDravont> material,
                                               std::shared_ptr<Molde> molde, QString textoMolde,
                                               bool transferenciaConfirmada, QString numeroOrden,
                                               std::optional<double> ordenRequiere);

// Asks whether the machine just set up keeps running: false for "Paused", true for
// "Running" and when the question is dismissed.
QCoro::Task<bool> preguntarCorriendoOPausa(std::shared_ptr<Maquina> maquina);
