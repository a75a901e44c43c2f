#pragma once

// The end and the interruption of a machine's run, without widgets: the stop with its reason,
// the completion by hand, the release, the resume and the continuation of work. The dialogs
// that go with them are in paro.h and liberacion.h.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// ---- what every end of a run shares

// The run fields emptied: no order, mould, material, part, pieces or authorisation of a
// shared order. The stop, pause, waiting and operator fields are left to their own rules.
void vaciarCorrida(Maquina& maquina);

// Where a leftover comes back from: the machine (name, model, capacity), the order and the
// mould its movement names.
struct OrigenSobrante {
    QString maquina;
    QString modelo;
    double capacidad = 0;
    QString orden;
    QString moldeCodigo;
    // The machine's run.
    static OrigenSobrante deCorrida(const Maquina& maquina);
};

// Leftover material back in the warehouse: the stock grows, the location (when given)
// becomes the material's, an "IN" movement from the origin heads movimientos; the material,
// then the movement, are written.
std::shared_ptr<Movimiento> devolverSobrante(MaterialDravont& material, const OrigenSobrante& origen,
                                             const Usuario& usuario, double libras, const QString& ubicacion,
                                             const QString& nota);
// The same from the machine's run.
std::shared_ptr<Movimiento> devolverSobrante(MaterialDravont& material, const Maquina& maquina,
                                             const Usuario& usuario, double libras, const QString& ubicacion,
                                             const QString& nota);

// The moulds of the machine's run that stand "On machine" on it (code and machine exact) go
// back "In rack"; with `rack` and `posicion` given they also take that place. Each is written.
void moldesAlRack(const Maquina& maquina,
                  const std::optional<std::pair<QString, QString>>& lugar = std::nullopt);

// ---- stop and complete by hand

// The stop reasons, stored and shown as these words.
const QStringList& motivosParo();
// "Breakdown" and "Mold damaged" need a description of what happened.
bool paroPideDetalle(const QString& motivo);

// What the stop-or-complete dialog holds when it is confirmed.
struct FormularioParo {
    QString motivo = QStringLiteral("Breakdown");
    QString detalle;
    QString sobrante;  // pounds as typed
    QString ubicacion; // where the leftover is stored
};
// What a confirmed dialog gives (texts trimmed).
struct DatosParo {
    QString motivo;
    QString detalle;
    double sobrante = 0;
    QString ubicacion;
};
// The checks of the confirm button, in order: the refusal (English) or the data. A leftover
// that does not read as a number counts as 0; one that reads as infinite or not a number is
// refused.
inline const QString kSobranteInvalido = QStringLiteral("Enter a valid leftover amount");
struct RevisionParo {
    QString error;
    std::optional<DatosParo> datos;
};
RevisionParo revisarParo(const FormularioParo& f, bool completar);

// The pieces still missing of the run's order, none when nothing
// is missing or the machine has no order number (then no reason is asked to end the run).
std::optional<double> faltanDeOrden(const Maquina& maquina);

// What the user is told when another device changed the machine's run at the same moment and
// `accion` ("the release") was therefore not stored.
QString avisoCorridaCambiada(const Maquina& maquina, const QString& accion);
// The machine still carries the run of `orden` that a flow started from: another device may
// have released or completed it while the flow's dialogs were open.
bool sigueLaCorrida(const Maquina& maquina, const QString& orden);

// What a stop or a completion did beyond the machine.
struct ResultadoParo {
    bool sobranteSinMaterial = false; // a leftover was given but the run's material is not in the catalogue
};
// The stop: the leftover returned, the stop fields set, a damaged mould's note, the machine
// written. Writes: material, movement, moulds, machine.
ResultadoParo aplicarParo(Maquina& maquina, const Usuario& usuario, const DatosParo& d);
// The completion by hand: the leftover returned, the running order completed, the event of a
// manual completion (with a reason), the operator's run ended, the moulds back in the rack,
// the run and its stop, pause and waiting cleared, the machine written. Writes: material,
// movement, order, machine event, operator event, moulds, machine.
ResultadoParo aplicarCompletar(Maquina& maquina, const Usuario& usuario, const DatosParo& d,
                               const QString& motivoManual);

// ---- release

// The release reasons, stored as the English words; the label follows the language.
const QStringList& motivosLiberacion();
QString etiquetaMotivoLiberacion(const QString& motivo);
// The reason text: the reason alone, or the reason, ": " and the trimmed note; none for
// "Other" without a note.
std::optional<QString> textoMotivoLiberacion(const QString& motivo, const QString& nota);

// Where the mounted mould goes: "montado" stays on the machine, "rack" goes back to its place.
struct DestinoMolde {
    QString destino = QStringLiteral("montado");
    QString rack;
    QString posicion;
};
// The event's word for a destination: "Stays mounted", "Back to rack", or empty without a mould.
QString textoDestinoMolde(const std::optional<DestinoMolde>& destino);

// The mould of the machine's run: the first of listaMoldes whose code is exactly its
// usoMoldeCodigo; none when that is empty.
std::shared_ptr<Molde> moldeDeCorrida(const Maquina& maquina);
// The pounds still at the machine: delivered less consumed.
double librasEnMaquina(const Maquina& maquina);

// Everything the release dialogs settled.
struct DatosLiberacion {
    QString motivo;                      // empty when not asked
    std::optional<DestinoMolde> destino; // none without a mould
    std::shared_ptr<MaterialDravont> material;
    double sobrante = 0; // 0 without a leftover
    QString ubicacion;
};
// The release. Writes: material, movement, order (reason), machine event, moulds, order
// (state), operator event, machine.
void aplicarLiberacion(Maquina& maquina, const Usuario& usuario, const DatosLiberacion& d);

// ---- resume and continue work

// The stop ended; the short pause and the waiting stay. Writes the machine.
void reanudarParo(Maquina& maquina);

// The user takes over from the registered operator: "cambio" done by `autorizador`.
void tomarMaquina(Maquina& maquina, const Usuario& usuario, const QString& autorizador);
// The work continues with the user as operator: a damaged mould's stop reactivated, stop,
// pause and waiting cleared, the run marked by hand when there was none, the machine written,
// "continuacion" logged and the machine remembered as the user's last one. True when the
// machine was reactivated from a mould repair.
bool continuarTrabajo(Maquina& maquina, Usuario& usuario);
