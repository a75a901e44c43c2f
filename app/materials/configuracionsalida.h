#pragma once

#include "montajesalida.h"

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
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

class Dialogo;
class QLabel;
class QVBoxLayout;

// The "Mark in use" form's inputs, by the fields of FormularioMarcarEnUso.
FormularioMarcarEnUso leerFormularioMarcar(const Dialogo* d);
void escribirFormularioMarcar(Dialogo* d, const FormularioMarcarEnUso& f);
// The form's order-sheet part: its heading, then part number to note.
void camposHojaOrden(QVBoxLayout* col, const QString& requerido);
// A dimmed label above an input of the form.
QLabel* etiquetaCampoMarcar(QVBoxLayout* col, const QString& texto);

// The questions that follow a confirmed "Mark in use" form, in order: a closed order (its
// notice), an order running on another machine (an administrator's consent), the mould
// transfer unless `transferenciaConfirmada`, the watcher of an automatic machine; then, as
// the questions took time, that the machine is still idle and the order still open (telling
// the user otherwise). `sigue` is asked after each consent: false when the screen that
// asked has gone. The settled decision, or none with nothing changed.
QCoro::Task<std::optional<DecisionMontaje>> decidirMontaje(std::shared_ptr<Maquina> maquina,
                                                           std::shared_ptr<Molde> molde,
                                                           bool transferenciaConfirmada, QString numeroOrden,
                                                           std::function<bool()> sigue);

// Asks whether the machine just set up keeps running: false for "Paused", true for
// "Running" and when the question is dismissed.
QCoro::Task<bool> preguntarCorriendoOPausa(std::shared_ptr<Maquina> maquina);
