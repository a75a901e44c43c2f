// The run life cycle of a machine on its detail screen, one table: from a start state, an
// action by a user of a role, with the dialogs answered as a person would, to the end state,
// the store writes in order and the events logged. The actions: load a run by hand, stop,
// complete, release, resume, continue, short pause and waiting, the operator's registration,
// change, authorisation and removal, and the correction of the run's order data. After every
// row: an idle machine holds no run fields, no stop, pause or waiting and no registered
// operator (an ended run also no authorisation), and a cancelled or refused action has changed
// nothing.

#include <app/login/entorno.h>

#include <machines/detallemaquina.h>
#include <machines/reglasparo.h>
#include <model/formato.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

// Decodes the literal as UTF-8, which the accented Spanish texts and the long dash in some notices
// need.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// One dialog answered: the inputs set (a drop-down by its stored value; "<none>" says the
// input must not be offered; a key "!name" triggers the input's action of that name), then the
// button pressed (by its text, or the row of the user of that name). With `error` the dialog
// must stay open showing it.
struct Paso {
    // Object name by which dialogoAbierto finds the open dialog.
    QString dialogo;
    // Keyed by the object name of the input. A value that starts with "<texto>" is not typed in:
    // the rest of it is compared with what the input already shows. The map is walked in key
    // order, not in the order written in the table, so a step must not depend on the latter; "!"
    // sorts before letters, so an action runs before the line edits are filled.
    QMap<QString, QString> campos;
    QString boton;
    // Empty means that the press must close the dialog. When it is set, the next step normally
    // names the same dialog again and goes on with the inputs as they were left.
    QString error;
};

// A row of the life cycle.
struct Fila {
    const char* nombre;
    QStringList inicio; // flags of the start state (see planta()); "directo": the action is run by
                        // its method, its tile not being offered in that state
    QString accion;     // a key of acciones()
    QString rol;        // the signed-in user "ana"'s role
    // In the order the dialogs appear. A dialog that first refuses takes two or more steps, and
    // one that the row does not list stays open and fails the row.
    QList<Paso> pasos;
    // Only the keys listed are compared. "<ahora>" and "<iso>" stand for the current time, as
    // shown to the user and as stored.
    QMap<QString, QString> fin; // expected values (see valor())
    // An empty list also turns on the check that the documents and the material movements are as
    // they were before the action.
    QStringList escrituras;     // in order; added documents without their generated ids
    // For example "cambio:ana:boss" is ana taking over with boss's authorisation. The machine
    // events after them have six parts, as eventosMaquina() joins them.
    QStringList eventos;        // operator events newest first "code:operator:done by", then machine events
    QString aviso;              // the snack bar left at the end; empty: none
};

// Serves as the account's name, as the last part of its document path "usuarios/ana" and as the
// one who did the action in the events, so the table's literals must change with it.
const QString kUsuario = QStringLiteral("ana");

// One row of the table per paragraph.
// clang-format off
QList<Fila> filas() {
    // In most actions the answers are gathered before anything is written, so a row cancelled at
    // its last dialog expects no writes. Registering on a free machine differs: the registration
    // is written first, and cancelling the load of the run takes the operator off again with a
    // second write of the machine, while the logged event remains.
    const QString cancelar = S("Cancel");
    // The refusal shown on an automatic machine to someone who is not its registered operator. It
    // has only an OK, and the rows that end with it expect no writes. Registering is not held back
    // by it, as the row with nobody registered on an automatic machine shows.
    const Paso candado{S("candadoAutomatica"), {}, S("OK"), {}};
    // Both ways out of a completion differ here: leaving at the question about missing pieces
    // gives this notice, while the row that leaves at the leftover dialog names none.
    const QString noHecho = S("The order was not completed — no changes were made");
    // The same notice for all three dialogs of a release, whichever of them is cancelled.
    const QString liberacionCancelada = S("Release cancelled — the machine was not modified");
    // Expected for a mould back from repair and also for a free machine stopped for a damaged
    // mould, although in the second case the mould itself stays in Maintenance.
    const QString reactivada = S("Machine reactivated and mold released from repair");
    const QString autorizar = S("Authorize and continue");
    // One message for each kind of refusal. The name is compared without outer spaces or capitals,
    // so " BOSS " finds boss, but the password is compared exactly: "pw " with a trailing space is
    // refused.
    const QString rechazo = S("Wrong user or password, or that user is not an administrator");
    // The spaces around the number are part of the test: the machine must end up with order "100",
    // not " 100 ".
    const Paso cargar100{S("dialogoMarcarEnUso"), {{S("campoOrden"), S(" 100 ")}}, S("Mark in use"), {}};
    // The figures come from planta(). Of 500 pieces 380 are made, so completing asks for a reason
    // first; with the flag "completa" none are missing and that question is skipped. Of 40 lb
    // delivered 32.5 were used, so 7.5 lb are offered as leftover and a stock of 100 becomes
    // 107.5. Typing 5 when stopping gives 105 instead, while "1,5" with a comma does not read as a
    // number: the stock stays at 100 and neither the material nor a movement is written.
    return {
        // ---- mark in use
        {"mark in use: a pending order loads, after an empty number", {S("libre")}, S("marcar"), S("Admin"),
         {{S("dialogoMarcarEnUso"), {}, S("Mark in use"), S("Order # is required")}, cargar100},
         {{S("m.enUso"), S("true")}, {S("m.usoOrden"), S("100")}, {S("m.autorizado"), S(":")},
          {S("m.operadorActual"), S("")}, {S("o.estado"), S("Running")}, {S("o.cargadaPor"), S("ana")},
          {S("o.maquina"), S("M1")}},
         {S("+maquinas/M1"), S("+ordenes/ORD-100")}, {}, {}},
        {"mark in use: cancelled", {S("libre")}, S("marcar"), S("Admin"),
         {{S("dialogoMarcarEnUso"), {{S("campoOrden"), S("100")}}, cancelar, {}}}, {}, {}, {}, {}},

        // ---- stop
        {"stop: breakdown with a leftover", {}, S("detener"), S("Editor"),
         {{S("dialogoParo"), {{S("listaMotivoParo"), S("Breakdown")}}, S("Stop machine"),
           S("Describe what happened / what broke")},
          {S("dialogoParo"),
           {{S("campoDetalle"), S(" Heater ")}, {S("campoSobrante"), S(" 5 ")}, {S("campoUbicacion"), S(" B2 ")}},
           S("Stop machine"), {}}},
         {{S("m.enUso"), S("true")}, {S("m.pausada"), S("true")}, {S("m.pausaMotivo"), S("Breakdown")},
          {S("m.pausaDetalle"), S("Heater")}, {S("m.pausaDesde"), S("<ahora>")}, {S("m.operadorActual"), S("luis")},
          {S("mat.cantidad"), S("105")}, {S("mat.ubicacion"), S("B2")},
          {S("mov"), S("IN 5 M1 100 MO1 Leftover returned - machine stopped (Breakdown). Location: B2")}},
         {S("+materiales/PP-1"), S("+movimientos"), S("+maquinas/M1")}, {}, {}},
        {"stop: mould damaged on a short pause, leftover with a comma", {S("pausaCorta")}, S("detener"), S("Admin"),
         {{S("dialogoParo"),
           {{S("listaMotivoParo"), S("Mold damaged")}, {S("campoDetalle"), S("Cracked")}, {S("campoSobrante"), S("1,5")}},
           S("Stop machine"), {}}},
         {{S("m.pausada"), S("true")}, {S("m.pausaMotivo"), S("Mold damaged")}, {S("m.pausaCorta"), S("true")},
          {S("mo.estado"), S("On machine")},
          {S("mo.notas"), S("Mold reported damaged on <ahora> on machine M1: Cracked")}, {S("mat.cantidad"), S("100")}},
         {S("+moldes/MO1"), S("+maquinas/M1")}, {}, {}},
        {"stop: no operator needs no detail", {}, S("detener"), S("Editor"),
         {{S("dialogoParo"), {{S("listaMotivoParo"), S("No operator")}}, S("Stop machine"), {}}},
         {{S("m.pausada"), S("true")}, {S("m.pausaDetalle"), S("")}},
         {S("+maquinas/M1")}, {}, {}},
        {"stop: automatic machine refuses an editor who is not its watcher", {S("automatica")}, S("detener"),
         S("Editor"), {candado}, {{S("m.pausada"), S("false")}}, {}, {}, {}},
        {"stop: cancelled", {}, S("detener"), S("Editor"), {{S("dialogoParo"), {}, cancelar, {}}}, {}, {}, {}, {}},

        // ---- complete
        {"complete: pieces missing, with a leftover", {}, S("completar"), S("Editor"),
         {{S("dialogoCompletarManual"), {}, S("Complete order"), S("A reason is required")},
          {S("dialogoCompletarManual"), {{S("campoMotivoManual"), S(" Mold worn ")}}, S("Complete order"), {}},
          {S("dialogoParo"), {{S("campoSobrante"), S("7.5")}, {S("campoUbicacion"), S("B2")}}, S("Complete order"), {}}},
         {{S("o.estado"), S("Completed")}, {S("o.completadaMotivo"), S("Mold worn")}, {S("o.completadaPor"), S("ana")},
          {S("mo.estado"), S("In rack")}, {S("mo.maquina"), S("")}, {S("mat.cantidad"), S("107.5")},
          {S("mov"), S("IN 7.5 M1 100 MO1 Leftover returned - order completed. Location: B2")}},
         {S("+materiales/PP-1"), S("+movimientos"), S("+ordenes/ORD-100"), S("+eventosMaquina"),
          S("+eventosOperador"), S("+moldes/MO1"), S("+maquinas/M1")},
         {S("fin:luis:ana"), S("completacion_manual|Mold worn|100||0|")}, {}},
        {"complete: every piece made, no leftover", {S("completa")}, S("completar"), S("Editor"),
         {{S("dialogoParo"), {{S("campoSobrante"), S("")}}, S("Complete order"), {}}},
         {{S("o.estado"), S("Completed")}, {S("o.completadaMotivo"), S("earlier")}, {S("mo.estado"), S("In rack")}},
         {S("+ordenes/ORD-100"), S("+eventosOperador"), S("+moldes/MO1"), S("+maquinas/M1")}, {S("fin:luis:ana")},
         {}},
        {"complete: shared order named on the other machine", {S("completa"), S("compartida")}, S("completar"),
         S("Admin"), {{S("dialogoParo"), {}, S("Complete order"), {}}},
         {{S("o.estado"), S("Running")}, {S("o.maquina"), S("M2")}, {S("mo.estado"), S("In rack")}},
         {S("+eventosOperador"), S("+moldes/MO1"), S("+maquinas/M1")}, {S("fin:luis:ana")}, {}},
        {"complete: material not in the catalogue offers no leftover", {S("sinMaterial")}, S("completar"),
         S("Editor"),
         {{S("dialogoCompletarManual"), {{S("campoMotivoManual"), S("Customer cut")}}, S("Complete order"), {}},
          {S("dialogoParo"), {{S("campoSobrante"), S("<none>")}, {S("campoUbicacion"), S("<none>")}},
           S("Complete order"), {}}},
         {{S("o.estado"), S("Completed")}},
         {S("+ordenes/ORD-100"), S("+eventosMaquina"), S("+eventosOperador"), S("+moldes/MO1"), S("+maquinas/M1")},
         {S("fin:luis:ana"), S("completacion_manual|Customer cut|100||0|")}, {}},
        {"complete: the watcher of an automatic stopped machine passes the lock",
         {S("automatica"), S("completa"), S("parada"), S("usuarioEsOperador")}, S("completar"), S("Editor"),
         {{S("dialogoParo"), {}, S("Complete order"), {}}}, {{S("o.estado"), S("Completed")}},
         {S("+ordenes/ORD-100"), S("+eventosOperador"), S("+moldes/MO1"), S("+maquinas/M1")}, {S("fin:ana:ana")},
         {}},
        {"complete: cancelled at the missing pieces", {}, S("completar"), S("Editor"),
         {{S("dialogoCompletarManual"), {{S("campoMotivoManual"), S("x")}}, cancelar, {}}}, {}, {}, {}, noHecho},
        {"complete: cancelled at the leftover", {S("completa")}, S("completar"), S("Editor"),
         {{S("dialogoParo"), {{S("campoSobrante"), S("-2")}}, S("Complete order"), S("Leftover cannot be negative")},
          {S("dialogoParo"), {{S("campoSobrante"), S("2")}}, S("Complete order"), S("Enter the leftover location")},
          {S("dialogoParo"), {}, cancelar, {}}},
         {}, {}, {}, {}},

        // ---- release
        {"release: reason, mould back to its rack, leftover", {}, S("liberar"), S("Editor"),
         {{S("dialogoMotivoLiberacion"), {{S("listaMotivoLiberacion"), S("Machine breakdown")}, {S("campoNota"), S(" Motor ")}},
           S("Continue"), {}},
          {S("dialogoDestinoMolde"), {{S("listaDestinoMolde"), S("rack")}, {S("campoRack"), S(" A3 ")}, {S("campoPosicion"), S("2")}},
           S("Continue"), {}},
          {S("dialogoSobranteLiberacion"), {}, S("Continue"), S("Enter the leftover location")},
          {S("dialogoSobranteLiberacion"), {{S("campoUbicacion"), S(" B2 ")}}, S("Continue"), {}}},
         {{S("o.estado"), S("Pending")}, {S("o.maquina"), S("M1")}, {S("o.cargadaPor"), S("")},
          {S("o.liberadaMotivo"), S("Machine breakdown: Motor")}, {S("o.liberadaPor"), S("ana")},
          {S("mo.estado"), S("In rack")}, {S("mo.maquina"), S("")}, {S("mo.rack"), S("A3")}, {S("mo.posicion"), S("2")},
          {S("mat.cantidad"), S("107.5")}, {S("mat.ubicacion"), S("B2")},
          {S("mov"), S("IN 7.5 M1 100 MO1 Leftover returned - machine released. Location: B2")}},
         {S("+materiales/PP-1"), S("+movimientos"), S("+ordenes/ORD-100"), S("+eventosMaquina"), S("+moldes/MO1"),
          S("+ordenes/ORD-100"), S("+eventosOperador"), S("+maquinas/M1")},
         {S("fin:luis:ana"), S("liberacion|Machine breakdown: Motor|100|Back to rack|7.5|B2")}, {}},
        {"release: nothing to ask", {S("completa"), S("sinMolde"), S("sinEntrega")}, S("liberar"), S("Admin"), {},
         {{S("o.estado"), S("Pending")}, {S("o.cargadaEn"), S("")}, {S("mo.estado"), S("On machine")}},
         {S("+eventosMaquina"), S("+ordenes/ORD-100"), S("+eventosOperador"), S("+maquinas/M1")},
         {S("fin:luis:ana"), S("liberacion||100||0|")}, {}},
        {"release: mould stays mounted, order goes on on the other machine, material unknown",
         {S("completa"), S("tambienEnM2"), S("sinMaterial")}, S("liberar"), S("Editor"),
         {{S("dialogoDestinoMolde"), {}, S("Continue"), {}}},
         {{S("o.estado"), S("Running")}, {S("o.maquina"), S("M2")}, {S("mo.estado"), S("On machine")},
          {S("mo.maquina"), S("M1")}, {S("mo.rack"), S("A1")}},
         {S("+eventosMaquina"), S("+ordenes/ORD-100"), S("+eventosOperador"), S("+maquinas/M1")},
         {S("fin:luis:ana"), S("liberacion||100|Stays mounted|0|")}, {}},
        {"release: no order number, a stopped and waiting machine",
         {S("sinOrden"), S("sinMolde"), S("parada"), S("esperando")},
         S("liberar"), S("Editor"), {}, {{S("o.estado"), S("Running")}},
         {S("+eventosMaquina"), S("+eventosOperador"), S("+maquinas/M1")}, {S("fin:luis:ana"), S("liberacion||||0|")},
         {}},
        {"release: cancelled at the reason, after Other without a note", {}, S("liberar"), S("Editor"),
         {{S("dialogoMotivoLiberacion"), {{S("listaMotivoLiberacion"), S("Other")}}, S("Continue"),
           S("Write the reason in the note")},
          {S("dialogoMotivoLiberacion"), {}, cancelar, {}}},
         {}, {}, {}, liberacionCancelada},
        {"release: cancelled at the mould destination", {}, S("liberar"), S("Editor"),
         {{S("dialogoMotivoLiberacion"), {}, S("Continue"), {}}, {S("dialogoDestinoMolde"), {}, cancelar, {}}}, {},
         {}, {}, liberacionCancelada},
        {"release: cancelled at the leftover", {}, S("liberar"), S("Editor"),
         {{S("dialogoMotivoLiberacion"), {}, S("Continue"), {}},
          {S("dialogoDestinoMolde"), {{S("listaDestinoMolde"), S("rack")}}, S("Continue"), {}},
          {S("dialogoSobranteLiberacion"), {{S("campoUbicacion"), S("B2")}}, cancelar, {}}},
         {}, {}, {}, liberacionCancelada},

        // ---- resume
        {"resume: the stop ends, the short pause stays", {S("parada"), S("pausaCorta")}, S("reanudar"), S("Editor"),
         {}, {{S("m.pausada"), S("false")}, {S("m.pausaMotivo"), S("")}, {S("m.pausaCorta"), S("true")}},
         {S("+maquinas/M1")}, {}, {}},
        {"resume: automatic machine refuses an editor who is not its watcher", {S("automatica"), S("parada")},
         S("reanudar"), S("Editor"), {candado}, {{S("m.pausada"), S("true")}}, {}, {}, {}},

        // ---- continue work
        {"continue: stopped machine without operator", {S("parada"), S("sinOperador")}, S("continuar"),
         S("Operator"), {}, {{S("m.pausada"), S("false")}, {S("m.operadorActual"), S("ana")}, {S("u.ultima"), S("M1")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("continuacion:ana:ana")}, {}},
        {"continue: takeover within the shift, authorised", {S("parada"), S("esperando"), S("directo")}, S("continuar"),
         S("Operator"),
         {{S("dialogoCambioOperador"), {{S("campoUsuario"), S(" BOSS ")}, {S("campoContrasena"), S("nope")}},
           S("Authorize and continue"), S("Wrong user or password, or that user is not an administrator")},
          {S("dialogoCambioOperador"), {{S("campoContrasena"), S("pw")}}, S("Authorize and continue"), {}}},
         {{S("m.pausada"), S("false")}, {S("m.espera"), S("")}, {S("m.operadorActual"), S("ana")}},
         {S("+eventosOperador"), S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")},
         {S("continuacion:ana:ana"), S("cambio:ana:boss")}, {}},
        {"continue: takeover within the shift, cancelled", {S("pausaCorta"), S("directo")}, S("continuar"), S("Operator"),
         {{S("dialogoCambioOperador"), {}, cancelar, {}}}, {{S("m.operadorActual"), S("luis")}}, {}, {}, {}},
        {"continue: takeover from another shift needs no one", {S("pausaCorta"), S("otroTurno"), S("directo")}, S("continuar"),
         S("Operator"), {}, {{S("m.pausaCorta"), S("false")}, {S("m.operadorActual"), S("ana")}},
         {S("+eventosOperador"), S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")},
         {S("continuacion:ana:ana"), S("cambio:ana:ana")}, {}},
        {"continue: a mould repaired reactivates the machine", {S("moldeDanado"), S("usuarioEsOperador")},
         S("continuar"), S("Operator"), {},
         {{S("m.pausada"), S("false")}, {S("mo.estado"), S("On machine")}, {S("mo.maquina"), S("M1")}},
         // The continuation's own machine write changes nothing more and is not sent.
         {S("+maquinas/M1"), S("+moldes/MO1"), S("+eventosMaquina"), S("+eventosOperador"), S("+usuarios/ana")},
         {S("continuacion:ana:ana"),
          S("reactivacion_registro|Mold released from repair; machine reactivated on operator registration|100|On "
            "machine|0|")},
         S("Machine reactivated and mold released from repair")},
        {"continue: automatic machine without a watcher refuses an operator", {S("automatica"), S("pausaCorta"),
         S("sinOperador")}, S("continuar"), S("Operator"), {candado}, {{S("m.operadorActual"), S("")}}, {}, {}, {}},
        {"continue: the watcher of an automatic machine goes on", {S("automatica"), S("parada"),
         S("usuarioEsOperador")}, S("continuar"), S("Operator"), {}, {{S("m.pausada"), S("false")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("continuacion:ana:ana")}, {}},

        // ---- short pause and waiting
        {"pause: a short pause with a typed cause", {}, S("pausar"), S("Editor"),
         {{S("dialogoPausaCorta"), {{S("listaMotivoPausa"), S("Other")}, {S("campoCausaPausa"), S(" Mould change ")}},
           S("Pause"), {}}},
         {{S("m.pausaCorta"), S("true")}, {S("m.pausaCortaMotivo"), S("Mould change")}, {S("m.pausada"), S("false")}},
         {S("+maquinas/M1")}, {}, {}},
        {"pause: an automatic machine refuses an editor who is not its watcher", {S("automatica")}, S("pausar"),
         S("Editor"), {candado}, {{S("m.pausaCorta"), S("false")}}, {}, {}, {}},
        {"pause: the short pause ends from Resume", {S("pausaCorta")}, S("reanudar"), S("Editor"), {},
         {{S("m.pausaCorta"), S("false")}, {S("m.pausaCortaMotivo"), S("")}}, {S("+maquinas/M1")}, {}, {}},
        {"waiting: a mechanic sets it on an idle machine", {S("libre")}, S("espera"), S("Mechanic"),
         {{S("dialogoEspera"), {{S("listaMotivoEspera"), S("Machine under repair")}, {S("campoNotaEspera"), S(" pin ")}},
           S("Save"), {}}},
         {{S("m.espera"), S("Machine under repairpin<ahora>")}}, {S("+maquinas/M1")}, {}, {}},
        {"waiting: cleared", {S("libre"), S("esperando")}, S("espera"), S("Editor"),
         {{S("dialogoEspera"), {}, S("Clear status"), {}}}, {{S("m.espera"), S("")}}, {S("+maquinas/M1")}, {}, {}},

        // ---- register operator on a machine in use
        {"register: nobody registered, on an automatic machine", {S("sinOperador"), S("automatica")}, S("registrar"),
         S("Operator"), {},
         {{S("m.operadorActual"), S("ana")}, {S("m.operadorDesde"), S("<iso>")}, {S("u.ultima"), S("M1")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("registro:ana:ana")}, {}},
        {"register: an administrator taking over within the shift needs an administrator", {S("directo")},
         S("registrar"), S("Admin"),
         {{S("dialogoCambioOperador"), {{S("campoUsuario"), S("boss")}, {S("campoContrasena"), S("pw ")}}, autorizar,
           rechazo},
          {S("dialogoCambioOperador"), {{S("campoUsuario"), S(" BOSS ")}, {S("campoContrasena"), S("pw")}}, autorizar,
           {}}},
         {{S("m.operadorActual"), S("ana")}, {S("m.operadorDesde"), S("<iso>")}, {S("u.ultima"), S("M1")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("cambio:ana:boss")}, {}},
        {"register: the first account matching name and password decides", {S("directo"), S("jefeFalso")},
         S("registrar"), S("Operator"),
         {{S("dialogoCambioOperador"), {{S("campoUsuario"), S("boss")}, {S("campoContrasena"), S("pw")}}, autorizar,
           rechazo},
          {S("dialogoCambioOperador"), {}, cancelar, {}}},
         {{S("m.operadorActual"), S("luis")}}, {}, {}, {}},
        {"register: taking over from another shift asks nobody", {S("directo"), S("otroTurno")}, S("registrar"),
         S("Operator"), {}, {{S("m.operadorActual"), S("ana")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("cambio:ana:ana")}, {}},
        {"register: the operator again renews his registration", {S("directo"), S("usuarioEsOperador")},
         S("registrar"), S("Operator"), {}, {{S("m.operadorActual"), S("ana")}, {S("m.operadorDesde"), S("<iso>")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana")}, {S("registro:ana:ana")}, {}},
        {"register: a machine stopped for a repaired mould runs again", {S("sinOperador"), S("moldeDanado")},
         S("registrar"), S("Operator"), {},
         {{S("m.operadorActual"), S("ana")}, {S("m.pausada"), S("false")}, {S("mo.estado"), S("On machine")},
          {S("mo.maquina"), S("M1")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+usuarios/ana"), S("+maquinas/M1"), S("+moldes/MO1"),
          S("+eventosMaquina")},
         {S("registro:ana:ana"),
          S("reactivacion_registro|Mold released from repair; machine reactivated on operator registration|100|On "
            "machine|0|")},
         reactivada},

        // ---- register operator on a free machine
        {"register: the authorised operator loads the run", {S("libre"), S("autorizadoAna")}, S("registrar"),
         S("Operator"), {cargar100},
         {{S("m.enUso"), S("true")}, {S("m.operadorActual"), S("ana")}, {S("m.autorizado"), S(":")},
          {S("u.ultima"), S("M1")}, {S("o.estado"), S("Running")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+maquinas/M1"), S("+ordenes/ORD-100"), S("+usuarios/ana")},
         {S("registro:ana:ana")}, {}},
        {"register: the authorised operator cancels loading the run", {S("libre"), S("autorizadoAna")},
         S("registrar"), S("Operator"), {{S("dialogoMarcarEnUso"), {{S("campoOrden"), S("100")}}, cancelar, {}}},
         {{S("m.enUso"), S("false")}, {S("m.operadorActual"), S("")}, {S("m.autorizado"), S("ana:boss")},
          {S("u.ultima"), S("")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+maquinas/M1")}, {S("registro:ana:ana")}, {}},
        {"register: a free machine stopped for a damaged mould is reactivated with the run",
         {S("libre"), S("autorizadoAna"), S("moldeDanado")}, S("registrar"), S("Operator"), {cargar100},
         {{S("m.enUso"), S("true")}, {S("m.pausada"), S("false")}, {S("mo.estado"), S("Maintenance")}},
         {S("+maquinas/M1"), S("+eventosOperador"), S("+maquinas/M1"), S("+ordenes/ORD-100"), S("+usuarios/ana"),
          S("+eventosMaquina")},
         {S("registro:ana:ana"),
          S("reactivacion_registro|Machine reactivated on operator registration (was paused: Mold damaged)|100||0|")},
         reactivada},
        {"register: anyone else on a free machine is told no order is loaded", {S("libre")}, S("registrar"),
         S("Operator"), {{S("dialogoSinOrden"), {}, S("OK"), {}}},
         {{S("m.operadorActual"), S("")}, {S("m.autorizado"), S("eva:boss")}}, {}, {}, {}},

        // ---- an administrator's operator actions
        {"change: any user, of any role", {}, S("cambiar"), S("Admin"),
         {{S("dialogoCambiarOperador"), {}, S("boss"), {}}},
         {{S("m.operadorActual"), S("boss")}, {S("m.operadorDesde"), S("<iso>")}, {S("m.autorizado"), S("eva:boss")},
          {S("u.ultima"), S("")}},
         {S("+maquinas/M1"), S("+eventosOperador")}, {S("cambio:boss:ana")}, {}},
        {"change: the operator already registered", {}, S("cambiar"), S("Super Admin"),
         {{S("dialogoCambiarOperador"), {}, S("luis"), {}}}, {{S("m.operadorActual"), S("luis")}},
         {S("+maquinas/M1"), S("+eventosOperador")}, {S("cambio:luis:ana")}, {}},
        {"change: cancelled", {}, S("cambiar"), S("Admin"), {{S("dialogoCambiarOperador"), {}, cancelar, {}}},
         {{S("m.operadorActual"), S("luis")}}, {}, {}, {}},
        {"authorise: an operator for a free machine", {S("libre"), S("sinAutorizado")}, S("autorizar"), S("Admin"),
         {{S("dialogoAutorizarOperador"), {}, S("luis"), {}}}, {{S("m.autorizado"), S("luis:ana")}},
         {S("+maquinas/M1"), S("+eventosOperador")}, {S("autorizacion:luis:ana")}, {}},
        {"authorise: cancelled", {S("libre"), S("sinAutorizado")}, S("autorizar"), S("Admin"),
         {{S("dialogoAutorizarOperador"), {}, cancelar, {}}}, {{S("m.autorizado"), S(":")}}, {}, {}, {}},
        {"remove operator: the run and the authorisation stay", {}, S("quitarOperador"), S("Admin"),
         {{S("dialogoQuitarOperador"), {}, S("Remove"), {}}},
         {{S("m.enUso"), S("true")}, {S("m.operadorActual"), S("")}, {S("m.operadorDesde"), S("")},
          {S("m.autorizado"), S("eva:boss")}},
         {S("+maquinas/M1"), S("+eventosOperador")}, {S("retiro:luis:ana")}, {}},
        {"remove operator: cancelled", {}, S("quitarOperador"), S("Admin"),
         {{S("dialogoQuitarOperador"), {}, cancelar, {}}}, {{S("m.operadorActual"), S("luis")}}, {}, {}, {}},
        {"remove authorisation: logs the authorised operator", {S("libre")}, S("quitarAutorizacion"), S("Admin"), {},
         {{S("m.autorizado"), S(":")}}, {S("+maquinas/M1"), S("+eventosOperador")}, {S("retiro:eva:ana")}, {}},
        {"remove authorisation: already gone logs no one", {S("libre"), S("sinAutorizado"), S("directo")},
         S("quitarAutorizacion"), S("Admin"), {}, {{S("m.autorizado"), S(":")}}, {}, {}, {}},

        // ---- edit order data
        {"edit order data: numbers that do not read give 0, the material stays", {S("materialEscrito")}, S("editarOrden"),
         S("Editor"),
         {{S("dialogoDatosOrden"),
           {{S("campoMaterial"), S("<texto>PP-1 - PP H1")}, {S("campoPiezas"), S("1,000")},
            {S("campoCavidades"), S(" -2 ")}, {S("campoRequerido"), S("")}, {S("campoCliente"), S(" Zeta ")},
            {S("campoCiclo"), S("<texto>12")}},
           S("Save"), {}}},
         {{S("m.usoPiezas"), S("0")}, {S("m.usoCavidades"), S("-2")}, {S("m.usoRequerido"), S("0")},
          {S("m.usoCliente"), S("Zeta")}, {S("m.material"), S("Polypropylene H1|PP-1")}, {S("o.cantidadPiezas"), S("500")}},
         {S("+maquinas/M1")}, {}, {}},
        {"edit order data: a fraction gives 0, a cleared material empties it", {}, S("editarOrden"), S("Admin"),
         {{S("dialogoDatosOrden"), {{S("campoPiezas"), S("12.5")}, {S("!limpiarMaterial"), {}},
                                    {S("campoRequerido"), S("-3.5")}}, S("Save"), {}}},
         {{S("m.usoPiezas"), S("0")}, {S("m.usoRequerido"), S("-3.5")}, {S("m.material"), S("|")}},
         {S("+maquinas/M1")}, {}, {}},
        {"edit order data: cancelled", {}, S("editarOrden"), S("Editor"),
         {{S("dialogoDatosOrden"), {{S("campoPiezas"), S("7")}, {S("!limpiarMaterial"), {}}}, cancelar, {}}},
         {{S("m.usoPiezas"), S("500")}}, {}, {}, {}},
    };
}

// clang-format on

QString texto(bool b) {
    // Spells a flag as the table's expected values do, so that valor() can return text for it.
    return b ? S("true") : S("false");
}


} // namespace

// Plays the rows of filas() and a few scenes that do not fit a table. planta() fills the program's
// global lists, abrir() puts the detail screen on the navigator, responder() answers one dialog,
// and valor() and eventosMaquina() turn the outcome into text to compare. The call order matters:
// planta() must come before abrir(), which hands its machine and user to the screen. The test
// holds the same objects as the global lists, so it sees the screen's changes without looking them
// up again.
class TestCiclo : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Created by the first abrir() of a test and destroyed in cleanup(), so each test starts with
    // a new window.
    std::unique_ptr<QMainWindow> m_ventana;
    // The machine M1, the same object that the screen and listaMaquinas hold.
    std::shared_ptr<Maquina> m_m;
    std::shared_ptr<OrdenProduccion> m_o;
    std::shared_ptr<Molde> m_mo;
    // Outlives a cleared catalogue: two tests empty `materiales` while a dialog is open, and the
    // first of them still reads the quantity from here.
    std::shared_ptr<MaterialDravont> m_mat;
    // The signed-in user. textosDeOperador changes the role on this object and refreshes the
    // screen to get the administrator's tiles.
    std::shared_ptr<Usuario> m_u;

    // Returns null when the window or the screen does not come up; callers check this before they
    // touch a tile. The machine and user are those of the last planta().
    PantallaDetalleMaquina* abrir() {
        if (!m_ventana && !prueba::abrirVentanaApp(m_ventana, 900, 1200)) return nullptr;
        auto* p = new PantallaDetalleMaquina(m_m, m_u);
        return prueba::empujarPantalla(p) ? p : nullptr;
    }

    // M1 runs order 100 (500 pieces, 380 made, so 120 missing) with mould MO1 on it and
    // material PP-1: 40 lb delivered, 32.5 lb used, 7.5 lb still at the machine. Its operator
    // luis registered at 07:00 today, the same shift as the clock's 10:00.
    void planta(const QStringList& f, const QString& rol) {
        // The order in which the accounts are added has a meaning: textosDeOperador expects ana,
        // boss and luis as the last three of the list, and the account "jefeFalso" must come
        // before the real boss.
        m_u = std::make_shared<Usuario>(prueba::usuario(kUsuario, S("k"), rol));
        listaUsuarios.append(m_u);
        // The first account whose name and password match decides an authorisation.
        if (f.contains(S("jefeFalso")))
            listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S(" Boss "), S("pw"), S("Editor"))));
        // With "jefeFalso" an editor named " Boss " with the same password stands ahead of this
        // account. It matches first and is no administrator, so the authorisation is refused even
        // though a valid account follows.
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("boss"), S("pw"), S("Admin"))));
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("luis"), S("l"), S("Operator"))));

        m_m =
            std::make_shared<Maquina>(prueba::maquinaEnUso(S("M1"), f.contains(S("automatica")), S("luis"),
                                                           escribirIso(FechaHora::local(2024, 3, 5, 7, 0))));
        // An alias of the object itself: changes made through it after the machine has joined the
        // list, such as the unknown material further down, still reach the list and the screen.
        Maquina& m = *m_m;
        m.modelo = S("X-200");
        m.capacidadToneladas = 200;
        // Only the machine forgets its mould. MO1 goes on saying that it is on M1, which lets the
        // release row show that a mould the run does not name is left alone.
        m.usoMoldeCodigo = f.contains(S("sinMolde")) ? QString() : S("MO1");
        // Likewise the order stays Running in its own record, and a release without an order
        // number must not touch it.
        m.usoOrden = f.contains(S("sinOrden")) ? QString() : S("100");
        // The run fields get values that are neither empty nor zero, so that the check after an
        // ended run can see them cleared. A new run field should get one here and a line in that
        // check.
        m.usoMaterial = S("PP H1");
        m.usoNota = S("first run");
        m.usoDesde = S("2024-03-05 06:00 AM");
        m.usoManual = true;
        m.usoParteNumero = S("P-9");
        m.usoParteNombre = S("Cap");
        m.usoCliente = S("ACME");
        m.usoPO = S("PO1");
        m.usoLote = S("L1");
        m.usoPiezas = 500;
        m.usoCiclo = S("12");
        m.usoCavidades = 4;
        m.usoDisparo = S("25 g");
        m.usoRequerido = 40;
        m.usoWorkCenter = S("WC1");
        // Authorised is eva, registered is luis and signed in is ana: three different names, so an
        // action that mixes up the roles gives a wrong name in the result.
        m.operadorAutorizado = S("eva");
        m.operadorAutorizadoPor = S("boss");
        // A shared order has been authorised for a second machine. Here M1 is that second machine,
        // and the order's own record names M2.
        if (f.contains(S("compartida"))) {
            m.usoOrdenCompartida = true;
            m.usoOrdenAutorizadaPor = S("boss");
            m.usoOrdenAutorizadaEn = S("2024-03-05T06:00:00");
        }
        // The comma joins both assignments into the one statement that the `if` governs; a
        // semicolon in its place would clear the time in each row.
        if (f.contains(S("sinOperador"))) m.operadorActual.clear(), m.operadorDesde.clear();
        // Only the name changes. The registration time stays at 07:00, so a renewed registration
        // can be told from the old one.
        if (f.contains(S("usuarioEsOperador"))) m.operadorActual = kUsuario;
        // Registered at 23:00 the day before, eleven hours before the test's clock, so luis
        // belongs to another shift and may be replaced without an administrator.
        if (f.contains(S("otroTurno"))) m.operadorDesde = escribirIso(FechaHora::local(2024, 3, 4, 23, 0));
        // The time "x", like the "y" of the short pause, only has to be something: it is there so
        // that clearing it can be noticed.
        if (f.contains(S("parada"))) m.pausada = true, m.pausaMotivo = S("Other"), m.pausaDesde = S("x");
        // Goes together with the mould's own state further down: MO1 is then in Maintenance and on
        // no machine. A damaged mould that is available again is what lets a registration restart
        // the machine.
        if (f.contains(S("moldeDanado"))) m.pausada = true, m.pausaMotivo = S("Mold damaged");
        if (f.contains(S("pausaCorta")))
            m.pausaCorta = true, m.pausaCortaMotivo = S("Lunch"), m.pausaCortaDesde = S("y");
        if (f.contains(S("esperando"))) m.esperaMotivo = S("Resin"), m.esperaNota = S("late");
        // An idle machine: no run and nobody registered; eva stays authorised by boss.
        if (f.contains(S("libre"))) {
            // Comes after the flags for stops and waiting, and those must outlast it: one row
            // registers on a free machine that is still stopped for a damaged mould, and another
            // clears the waiting status of an idle one.
            vaciarCorrida(m);
            m.enUso = false;
            m.operadorActual.clear();
            m.operadorDesde.clear();
        }
        // The authoriser remains boss, so the row that cancels loading the run expects "ana:boss"
        // to be still there.
        if (f.contains(S("autorizadoAna"))) m.operadorAutorizado = kUsuario;
        if (f.contains(S("sinAutorizado"))) m.operadorAutorizado.clear(), m.operadorAutorizadoPor.clear();
        listaMaquinas.append(m_m);

        // Two ways to have the order on a second machine. With "compartida" the order already
        // names M2, and ending the run on M1 leaves its record unwritten. With "tambienEnM2" it
        // still names M1, so the release has to move it: the row expects it Running on M2, with a
        // write of the order.
        if (f.contains(S("compartida")) || f.contains(S("tambienEnM2"))) {
            auto m2 = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M2")));
            listaMaquinas.append(m2);
        }

        m_o = std::make_shared<OrdenProduccion>();
        m_o->id = S("ORD-100");
        m_o->numeroOrden = S("100");
        // Loading by hand takes a pending order and makes it Running; an idle machine therefore
        // starts with the order Pending.
        m_o->estado = f.contains(S("libre")) ? S("Pending") : S("Running");
        m_o->cantidadPiezas = 500;
        m_o->maquina = f.contains(S("compartida")) ? S("M2") : S("M1");
        m_o->cargadaEn = S("2024-03-05T06:00:00");
        m_o->cargadaPor = S("boss");
        // A reason from before, to tell the two completions apart: with all pieces made it stays
        // "earlier", and a completion with pieces missing replaces it with the one typed.
        m_o->completadaMotivo = S("earlier");
        listaOrdenes.append(m_o);

        m_mo = std::make_shared<Molde>();
        m_mo->codigo = S("MO1");
        m_mo->estado = f.contains(S("moldeDanado")) ? S("Maintenance") : S("On machine");
        m_mo->maquina = f.contains(S("moldeDanado")) ? QString() : S("M1");
        // Where the mould belongs. The release dialog offers A1 as its rack; a mould that stays
        // mounted keeps it, and the row that types A3 and position 2 sees both replaced.
        m_mo->rack = S("A1");
        m_mo->posicion = S("1");
        listaMoldes.append(m_mo);

        m_mat = std::make_shared<MaterialDravont>();
        m_mat->codigo = S("PP-1");
        m_mat->nombre = S("PP");
        m_mat->grado = S("H1");
        // The stock before any return, from which the expected 105 and 107.5 are reckoned.
        m_mat->cantidad = 100;
        m_mat->ubicacion = S("W1");
        if (f.contains(S("sinMaterial"))) {
            // A code that the catalogue below does not have. The leftover has nowhere to go back
            // to, so the dialogs must not offer it, even though material was delivered.
            m.usoMaterialCodigo = S("XX-9");
            m.usoMaterial = S("Unknown resin");
        }
        // The run names its material in its own words; the catalogue finds it by code.
        if (f.contains(S("materialEscrito"))) m.usoMaterial = S("Polypropylene H1");
        materiales.append(m_mat);

        // The delivery to the machine. Without it there is nothing from which a leftover could
        // remain, which is how the row with nothing to ask gets past the leftover dialog.
        if (!f.contains(S("sinEntrega"))) {
            auto mov = std::make_shared<Movimiento>();
            mov->fechaHora = FechaHora::local(2024, 3, 5, 6, 0);
            // The delivery carries the same code as the run, so the unknown material is what
            // decides that row and not a delivery of some other material.
            mov->codigo = f.contains(S("sinMaterial")) ? S("XX-9") : S("PP-1");
            mov->tipo = S("OUT");
            mov->cantidad = 40;
            mov->maquina = S("M1");
            mov->maquinaId = S("M1");
            mov->orden = S("100");
            movimientos.append(mov);
        }
        auto r = std::make_shared<RegistroProduccion>();
        r->fechaHora = FechaHora::local(2024, 3, 5, 8, 0);
        r->maquina = S("M1");
        r->orden = S("100");
        // 500 - 380 leaves 120 pieces missing; with "completa" 500 - 500 leaves none. The material
        // used is 32.5 lb in both cases, so the leftover stays at 7.5 lb whichever is chosen.
        r->piezas = f.contains(S("completa")) ? 500 : 380;
        r->consumidoLb = 32.5;
        produccion.append(r);
    }

    // Reads a value from the objects in memory, not from the store, and gives it as text so that
    // one kind of comparison serves flags, numbers and names. A new key used in the table needs a
    // line here.
    QString valor(const QString& clave) const {
        const Maquina& m = *m_m;
        if (clave == S("m.enUso")) return texto(m.enUso);
        if (clave == S("m.pausada")) return texto(m.pausada);
        if (clave == S("m.pausaMotivo")) return m.pausaMotivo;
        if (clave == S("m.pausaDetalle")) return m.pausaDetalle;
        if (clave == S("m.pausaDesde")) return m.pausaDesde;
        if (clave == S("m.pausaCorta")) return texto(m.pausaCorta);
        // Reason, note and time are joined without a separator, hence the table's "Machine under
        // repairpin<ahora>". An empty result proves that all three are empty.
        if (clave == S("m.espera")) return m.esperaMotivo + m.esperaNota + m.esperaDesde;
        if (clave == S("m.operadorActual")) return m.operadorActual;
        if (clave == S("m.operadorDesde")) return m.operadorDesde;
        // The colon remains when both names are empty, so ":" means that nobody is authorised, and
        // "eva:boss" that boss authorised eva.
        if (clave == S("m.autorizado")) return m.operadorAutorizado + u':' + m.operadorAutorizadoPor;
        if (clave == S("m.usoOrden")) return m.usoOrden;
        if (clave == S("m.pausaCortaMotivo")) return m.pausaCortaMotivo;
        if (clave == S("m.usoPiezas")) return QString::number(m.usoPiezas);
        if (clave == S("m.usoCavidades")) return QString::number(m.usoCavidades);
        if (clave == S("m.usoRequerido")) return fmtNum(m.usoRequerido);
        if (clave == S("m.usoCliente")) return m.usoCliente;
        // The name and code together: "|" is a run without material, and a name typed in the run's
        // own words can be seen to keep its code.
        if (clave == S("m.material")) return m.usoMaterial + u'|' + m.usoMaterialCodigo;
        if (clave == S("o.cantidadPiezas")) return QString::number(m_o->cantidadPiezas);
        if (clave == S("o.estado")) return m_o->estado;
        if (clave == S("o.maquina")) return m_o->maquina;
        if (clave == S("o.cargadaEn")) return m_o->cargadaEn;
        if (clave == S("o.cargadaPor")) return m_o->cargadaPor;
        if (clave == S("o.completadaMotivo")) return m_o->completadaMotivo;
        if (clave == S("o.completadaPor")) return m_o->completadaPor;
        if (clave == S("o.liberadaMotivo")) return m_o->liberadaMotivo;
        if (clave == S("o.liberadaPor")) return m_o->liberadaPor;
        if (clave == S("mo.estado")) return m_mo->estado;
        if (clave == S("mo.maquina")) return m_mo->maquina;
        if (clave == S("mo.rack")) return m_mo->rack;
        if (clave == S("mo.posicion")) return m_mo->posicion;
        if (clave == S("mo.notas")) return m_mo->notas;
        if (clave == S("mat.cantidad")) return fmtNum(m_mat->cantidad);
        if (clave == S("mat.ubicacion")) return m_mat->ubicacion;
        if (clave == S("u.ultima")) return m_u->ultimaMaquina;
        if (clave == S("mov")) {
            // The newest movement stands first. The list must not be empty; the rows that ask for
            // this key also expect a movement to be written.
            const Movimiento& v = *movimientos.first();
            return QStringList{v.tipo, fmtNum(v.cantidad), v.maquinaId, v.orden, v.moldeCodigo, v.nota}.join(
                u' ');
        }
        // A misspelt key gives a text that matches no expected value, so the row fails and names
        // the key.
        return S("<unknown key ") + clave + u'>';
    }

    // The store documents of what the row may touch, to show a cancel changed nothing.
    QList<docstore::Map> documentos() const {
        // Built with the program's own mapping to documents, so the comparison covers the fields
        // that would be stored. Plain copies of the pointers would not do, since they would change
        // along with the objects.
        QList<docstore::Map> r{Nube::_maqMap(*m_m), Nube::_ordenMap(*m_o), Nube::_moldeMap(*m_mo),
                               Nube::_matMap(*m_mat), Nube::_usuarioMap(*m_u)};
        return r;
    }

    // Reads the machine's events back from the store, one text each: event, reason, order, mould
    // destination, leftover and its location. Empty parts keep their bars, as in
    // "liberacion||100||0|", a release of order 100 with no reason, no mould destination, no
    // leftover and no location.
    QStringList eventosMaquina() {
        QStringList r;
        for (const docstore::DocumentSnapshot& d : m_e.leer("eventosMaquina")) {
            const docstore::Map& x = d.data;
            r << QStringList{x.value(S("evento")).toString(),
                             x.value(S("motivo")).toString(),
                             x.value(S("orden")).toString(),
                             x.value(S("moldeDestino")).toString(),
                             fmtNum(x.value(S("sobranteLb")).toDouble()),
                             x.value(S("sobranteUbicacion")).toString()}
                     .join(u'|');
        }
        return r;
    }

    // Plays one step: waits for the dialog, fills it in, presses the button and waits for the
    // outcome. The QVERIFY and QCOMPARE macros only leave this function when they fail, so the
    // caller has to ask whether the test has failed before it goes on.
    void responder(const Paso& paso) {
        Dialogo* d = nullptr;
        // The assignment sits inside the condition, which is tried again until the dialog appears
        // or the time is up; `d` then holds the dialog last found.
        QTRY_VERIFY2((d = dialogoAbierto(paso.dialogo)) != nullptr, qPrintable(paso.dialogo));
        // The drop-downs first: a choice may show further inputs.
        for (const bool listas : {true, false}) {
            for (auto it = paso.campos.cbegin(); it != paso.campos.cend(); ++it) {
                if (it.key().startsWith(u'!')) {
                    // Actions wait for the second pass; without this they would be triggered in
                    // both.
                    if (listas) continue;
                    auto* a = d->findChild<QAction*>(it.key().mid(1));
                    QVERIFY2(a, qPrintable(it.key()));
                    a->trigger();
                    continue;
                }
                QWidget* w = d->findChild<QWidget*>(it.key());
                auto* c = qobject_cast<QComboBox*>(w);
                // The first pass takes the drop-downs and the second everything else. An input
                // that does not exist counts as no drop-down, so its absence is judged in the
                // second pass, after the choices have had their effect.
                if (listas != (c != nullptr)) continue;
                if (it.value() == S("<none>")) {
                    // Passes only if the dialog has no input of that name at all; one that exists
                    // but is hidden fails.
                    QVERIFY2(!w, qPrintable(it.key()));
                    continue;
                }
                QVERIFY2(w, qPrintable(it.key()));
                if (c) {
                    // The stored value is tried before the shown text, so the table's English
                    // values work in whatever language the list is shown.
                    int i = c->findData(it.value());
                    if (i < 0) i = c->findText(it.value());
                    QVERIFY2(i >= 0, qPrintable(it.value()));
                    c->setCurrentIndex(i);
                } else {
                    auto* e = qobject_cast<QLineEdit*>(w);
                    // Setting the text of a hidden input would succeed without a word. The check
                    // makes a row fail when it fills in something the user could not see, such as
                    // the rack before "rack" has been chosen.
                    QVERIFY2(e && e->isVisibleTo(d), qPrintable(it.key()));
                    // The mark is seven characters long, so "<texto>12" compares the input with
                    // "12" and leaves it untouched.
                    if (it.value().startsWith(S("<texto>")))
                        QCOMPARE(e->text(), it.value().mid(7));
                    else
                        e->setText(it.value());
                }
            }
        }
        // Lists of users have one button for each account, known by its "usuario" property; other
        // buttons are known by their text. If several match, the last one found is pressed.
        QPushButton* boton = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == paso.boton || b->property("usuario").toString() == paso.boton) boton = b;
        QVERIFY2(boton, qPrintable(paso.boton));
        QTest::mouseClick(boton, Qt::LeftButton);
        if (!paso.error.isEmpty()) {
            // The same object must still be open, not a new dialog of that name: this is what
            // keeps the inputs for the next step. In the first row for a stop, the reason chosen
            // before the refusal still holds when the detail is typed.
            QCOMPARE(dialogoAbierto(paso.dialogo), d);
            QCOMPARE(d->error(), paso.error);
        } else {
            // Waits for this dialog to go, because closing may take a few turns of the event loop.
            // The next step would otherwise find the one just answered if it has the same name.
            QTRY_VERIFY(dialogoAbierto(paso.dialogo) != d);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        // Bare widgets take the place of the start screens, so the detail screen is tested without
        // what those would load or show.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        // The environment is reset first and the globals set after it. The language is put back to
        // English because the table's texts are in English and textosDeDialogos leaves it in
        // Spanish.
        m_e.reiniciar();
        nubeLista = true;
        idiomaActual = S("en");
    }
    void cleanup() {
        // The window goes first, so that no screen or dialog is left when the environment finishes
        // the test.
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    void cicloDeCorrida_data() {
        // Each data row carries only an index. cicloDeCorrida() builds the table again and takes
        // the entry at that place, so filas() must give the same rows in the same order on each
        // call.
        QTest::addColumn<int>("fila");
        const QList<Fila> t = filas();
        for (int i = 0; i < t.size(); ++i)
            QTest::newRow(t.at(i).nombre) << i;
    }
    void cicloDeCorrida() {
        QFETCH(int, fila);
        // A copy, because the list that filas() returns is gone at the end of the statement; a
        // reference into it would dangle.
        const Fila f = filas().at(fila);
        planta(f.inicio, f.rol);
        // Taken after the start state is built and before the screen opens, so a change caused by
        // merely opening the screen would count against the row as well.
        const QList<docstore::Map> antes = documentos();
        const int eventosAntes = listaEventosOperador.size();
        const int movimientosAntes = movimientos.size();
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);

        // The action starts from its tile, as the user would start it.
        using A = AccionMaquina;
        // The tile for registering depends on the state of the machine before the action: a free
        // machine offers one of its own. The map is built before the click, while `enUso` still
        // tells the start state.
        const QMap<QString, AccionMaquina> tiles{{S("marcar"), A::MarcarEnUso},
                                                 {S("detener"), A::Detener},
                                                 {S("completar"), A::Completar},
                                                 {S("liberar"), A::Liberar},
                                                 {S("reanudar"), A::Reanudar},
                                                 {S("continuar"), A::ContinuarTrabajo},
                                                 {S("pausar"), A::Pausar},
                                                 {S("espera"), A::Espera},
                                                 {S("registrar"), m_m->enUso ? A::RegistrarOperador : A::RegistrarLibre},
                                                 {S("cambiar"), A::CambiarOperador},
                                                 {S("autorizar"), A::AutorizarOperador},
                                                 {S("quitarOperador"), A::QuitarOperador},
                                                 {S("quitarAutorizacion"), A::QuitarAutorizacion},
                                                 {S("editarOrden"), A::EditarOrden}};
        // Without this check a misspelt action would get the map's default value, and the row
        // might press some other tile.
        QVERIFY2(tiles.contains(f.accion), qPrintable(f.accion));
        // Null when the screen does not offer the action in this state to this user.
        QAbstractButton* tile = p->boton(tiles.value(f.accion));
        if (f.inicio.contains(S("directo"))) {
            // For a caller that does not go through the tile: the takeover rules (the tiles are
            // offered only while nobody else is registered), a removal with nothing to remove.
            QVERIFY(!tile);
            // A "directo" row for a further action needs its own branch here, because the last one
            // runs _continuarTrabajo() for whatever key is left.
            if (f.accion == S("registrar"))
                p->estado()._registrarOperador();
            else if (f.accion == S("quitarAutorizacion"))
                p->estado()._quitarAutorizacion();
            else
                p->estado()._continuarTrabajo();
        } else {
            QVERIFY2(tile, qPrintable(f.accion));
            QTest::mouseClick(tile, Qt::LeftButton);
        }
        for (const Paso& paso : f.pasos) {
            responder(paso);
            // Stops at the first step that failed. The next one would only wait in vain for its
            // dialog and bury the first message.
            if (QTest::currentTestFailed()) return;
        }
        // A dialog that the row did not foresee is still open at this point and fails the row. The
        // layer may not exist at all if no dialog was shown.
        QTRY_VERIFY(!capaDialogosKey || capaDialogosKey->abiertos().isEmpty());
        if (!f.aviso.isEmpty()) QTRY_COMPARE(barraAvisosKey->textoActual(), f.aviso);
        // Writes may still be on their way when the last dialog closes; comparing before they are
        // done would miss some of them.
        m_e.esperarEscrituras();

        // Compares the whole list, so an additional write, a missing one or a changed order each
        // fail. The ids generated for added documents differ between runs and are removed first.
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), f.escrituras);
        // The time is read again after the action, so the comparison holds only as long as the
        // test's clock still gives the moment at which the action was stored.
        const QString ahora = fmtFechaHora(FechaHora::ahora());
        const QString iso = escribirIso(FechaHora::ahora());
        for (auto it = f.fin.cbegin(); it != f.fin.cend(); ++it)
            QCOMPARE(valor(it.key()), QString(it.value()).replace(S("<ahora>"), ahora).replace(S("<iso>"), iso));

        QStringList eventos;
        // New events are put at the front of the list, so the ones this action logged are the
        // first ones, as many as the list has grown by.
        for (int i = 0; i < listaEventosOperador.size() - eventosAntes; ++i) {
            const EventoOperador& e = *listaEventosOperador.at(i);
            QCOMPARE(e.maquina, S("M1"));
            eventos << e.evento + u':' + e.operador + u':' + e.hechoPor;
        }
        // Added last whatever their time, which is why the table lists the machine events after
        // the operator events.
        eventos << eventosMaquina();
        QCOMPARE(eventos, f.eventos);

        // What holds after every row.
        const Maquina& m = *m_m;
        // A refused or cancelled row must leave all five documents equal and add no movement. This
        // goes beyond the writes: it also catches a change made in memory and never sent.
        if (f.escrituras.isEmpty()) {
            QCOMPARE(documentos(), antes);
            QCOMPARE(movimientos.size(), movimientosAntes);
        }
        if (!m.enUso) {
            // Holds for each row that ends on an idle machine, whether it began idle or ended its
            // run. It checks the fields that planta() fills, so a value that survives the end of a
            // run is noticed.
            QVERIFY(m.usoOrden.isEmpty() && m.usoMoldeCodigo.isEmpty() && m.usoMaterial.isEmpty() &&
                    m.usoMaterialCodigo.isEmpty() && m.usoNota.isEmpty() && m.usoDesde.isEmpty() &&
                    m.usoParteNumero.isEmpty() && m.usoParteNombre.isEmpty() && m.usoCliente.isEmpty() &&
                    m.usoPO.isEmpty() && m.usoLote.isEmpty() && m.usoCiclo.isEmpty() &&
                    m.usoDisparo.isEmpty() && m.usoWorkCenter.isEmpty() &&
                    m.usoOrdenAutorizadaPor.isEmpty() && m.usoOrdenAutorizadaEn.isEmpty());
            QVERIFY(!m.usoManual && !m.usoOrdenCompartida);
            QCOMPARE(m.usoPiezas, 0);
            QCOMPARE(m.usoCavidades, 0);
            QCOMPARE(m.usoRequerido, 0.0);
            // An idle machine is expected to be neither stopped nor paused, so a row that starts
            // free and stopped has to end with a run loaded, as the one with the damaged mould
            // does.
            QVERIFY(!m.pausada && m.pausaMotivo.isEmpty() && m.pausaDetalle.isEmpty() &&
                    m.pausaDesde.isEmpty());
            QVERIFY(!m.pausaCorta && m.pausaCortaMotivo.isEmpty() && m.pausaCortaDesde.isEmpty());
            // A machine left waiting stays so; one that ended its run waits no more.
            if (!f.inicio.contains(S("libre")))
                QVERIFY(m.esperaMotivo.isEmpty() && m.esperaNota.isEmpty() && m.esperaDesde.isEmpty());
            // The registered operator leaves with the run in each case. The authorisation below is
            // treated differently: a machine that was free from the start may keep it, as it is
            // meant for the next run.
            QVERIFY(m.operadorActual.isEmpty() && m.operadorDesde.isEmpty());
            if (!f.inicio.contains(S("libre")))
                QVERIFY(m.operadorAutorizado.isEmpty() && m.operadorAutorizadoPor.isEmpty());
            // The way of working belongs to the machine and not to the run, so an automatic
            // machine must still be automatic after its run has ended.
            QCOMPARE(m.modoTrabajo, f.inicio.contains(S("automatica")) ? S("automatica") : S("operador"));
            // The screen shows the idle machine.
            QTRY_VERIFY(!p->boton(AccionMaquina::Liberar));
        }
        if (!f.escrituras.isEmpty()) {
            // The machine written last is the one in memory.
            const std::optional<docstore::Map> guardada = m_e.doc("maquinas", S("M1"));
            // Fails if the store has no document for M1. Each row that expects writes has M1 among
            // them; a new row that writes only other documents would have to be kept out of this
            // block.
            QVERIFY(guardada);
            QCOMPARE(guardada->value(S("enUso")).toBool(), m.enUso);
            QCOMPARE(guardada->value(S("operadorActual")).toString(), m.operadorActual);
        }
    }

    // What the operator dialogs tell: the refusal on a free machine, and the users offered to
    // an administrator, every one in list order with its role.
    void textosDeOperador() {
        // The one authorised is eva, so ana, an operator on a free machine, gets the refusal and
        // not the dialog for loading a run.
        planta({S("libre")}, S("Operator"));
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::RegistrarLibre), Qt::LeftButton);
        Dialogo* d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoSinOrden"))) != nullptr);
        QCOMPARE(d->findChild<QLabel*>(S("textoDialogo"))->text(),
                 S("M1 has no order loaded, so you cannot register on it yet. Ask your supervisor or an "
                   "administrator to load an order on this machine first."));
        d->cerrarSinRespuesta();

        // The user object is shared with the screen, so the new role takes effect with the refresh
        // and no second screen is needed.
        m_u->rol = S("Admin");
        p->refrescar();
        // While eva is authorised the administrator is offered the removal. The next lines clear
        // her name and refresh, and the tile for authorising can then be pressed.
        QTRY_VERIFY(p->boton(AccionMaquina::QuitarAutorizacion));
        m_m->operadorAutorizado.clear();
        p->refrescar();
        QTest::mouseClick(p->boton(AccionMaquina::AutorizarOperador), Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoAutorizarOperador"))) != nullptr);
        QCOMPARE(d->findChild<QLabel*>(S("textoDialogo"))->text(),
                 S("The authorized operator will be able to register on this machine and load the run data "
                   "himself."));
        QStringList filas;
        for (QPushButton* b : d->findChildren<QPushButton*>(S("filaUsuario"))) {
            // The labels of one button make up one row, as "ana/Admin". Empty labels and the one
            // reading "person" are left out.
            QStringList textos;
            for (QLabel* l : b->findChildren<QLabel*>())
                if (!l->text().isEmpty() && l->text() != S("person")) textos << l->text();
            filas << textos.join(u'/');
        }
        // The built-in accounts first, then those of the plant.
        QStringList usuarios;
        for (const auto& u : std::as_const(listaUsuarios))
            usuarios << u->nombre + u'/' + u->rol;
        QCOMPARE(filas, usuarios);
        // The accounts that planta() adds come last, in the order in which it adds them. The
        // comparison above covers the whole list; this one pins the names and roles themselves.
        QCOMPARE(filas.mid(filas.size() - 3), (QStringList{S("ana/Admin"), S("boss/Admin"), S("luis/Operator")}));
        d->cerrarSinRespuesta();
        m_e.esperarEscrituras();
        // Both dialogs were closed without an answer. The authorisation was cleared directly in
        // memory by the test, so that does not count as a write either.
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), QStringList());
    }

    // A stop or completion whose screen was closed while its dialog was open changes nothing.
    void pantallaCerradaNoCambiaNada() {
        planta({}, S("Editor"));
        // The state before the screen opens, to be compared once the late answer has been given.
        const QList<docstore::Map> antes = documentos();
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Detener), Qt::LeftButton);
        Dialogo* d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoParo"))) != nullptr);
        // The detail is filled in so that the dialog has no reason of its own to refuse. If
        // nothing changes, it is because the screen is gone.
        d->findChild<QLineEdit*>(S("campoDetalle"))->setText(S("Heater"));
        // Takes the screen away beneath the open dialog, which stays and can still be answered.
        navegador()->pop();
        QTRY_VERIFY(!estaMostrada(p));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Stop machine")) QTest::mouseClick(b, Qt::LeftButton);
        // The dialog closes as usual; only the action waiting for its answer has to notice that
        // its screen is no longer shown.
        QTRY_VERIFY(!dialogoAbierto(S("dialogoParo")));
        m_e.esperarEscrituras();
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), QStringList());
        QCOMPARE(documentos(), antes);
    }

    // A material taken out of the catalogue while the dialog was open: the stop goes on and
    // the user is told the leftover was not returned.
    void sobranteSinMaterialSeAvisa() {
        planta({}, S("Editor"));
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Detener), Qt::LeftButton);
        Dialogo* d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoParo"))) != nullptr);
        // Cleared only after the dialog is open: for a material missing from the start the
        // leftover would not be offered, and its inputs could not be filled in.
        materiales.clear();
        d->findChild<QLineEdit*>(S("campoDetalle"))->setText(S("Heater"));
        d->findChild<QLineEdit*>(S("campoSobrante"))->setText(S("5"));
        d->findChild<QLineEdit*>(S("campoUbicacion"))->setText(S("B2"));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Stop machine")) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(barraAvisosKey->textoActual(),
                     S("The leftover was not returned: the material is no longer in the catalog"));
        m_e.esperarEscrituras();
        // Only the machine is written. A document for the material or a movement would mean that a
        // leftover was booked to a material no longer in the catalogue.
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), QStringList{S("+maquinas/M1")});
        // The test's own pointer keeps the removed material alive, so its stock can be read: 100,
        // without the 5 lb typed.
        QCOMPARE(m_mat->cantidad, 100.0);
        QVERIFY(m_m->pausada);
    }

    // The same during a release: the machine is released, with no leftover returned.
    void sobranteSinMaterialEnLiberacion() {
        // With every piece made and no mould on the run, the first two questions of a release are
        // skipped, and the leftover dialog is the first to open. The 7.5 lb at the machine remain,
        // so it does open.
        planta({S("completa"), S("sinMolde")}, S("Editor"));
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Liberar), Qt::LeftButton);
        Dialogo* d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoSobranteLiberacion"))) != nullptr);
        materiales.clear();
        d->findChild<QLineEdit*>(S("campoUbicacion"))->setText(S("B2"));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Continue")) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(barraAvisosKey->textoActual(),
                     S("The leftover was not returned: the material is no longer in the catalog"));
        m_e.esperarEscrituras();
        // The list of a normal release of this kind, without the material and the movement that a
        // returned leftover would put in front.
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), (QStringList{S("+eventosMaquina"), S("+ordenes/ORD-100"),
                                                        S("+eventosOperador"), S("+maquinas/M1")}));
        // The event tells what happened and not what was typed: the leftover is 0 and the location
        // empty, although B2 was entered.
        QCOMPARE(eventosMaquina(), QStringList{S("liberacion||100||0|")});
        QVERIFY(!m_m->enUso);
    }

    // The dialogs' texts follow the interface language and name the figures.
    void textosDeDialogos() {
        // Set before the screen is built, so that the dialogs and the notices below are in
        // Spanish.
        idiomaActual = S("es");
        planta({}, S("Editor"));
        PantallaDetalleMaquina* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Liberar), Qt::LeftButton);
        Dialogo* d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoMotivoLiberacion"))) != nullptr);
        QCOMPARE(
            d->findChild<QLabel*>(S("textoDialogo"))->text(),
            S("La orden 100 sigue activa en esta máquina: faltan 120 de 500 piezas. Liberar la máquina le "
              "quita la orden."));
        auto* motivos = d->findChild<QComboBox*>(S("listaMotivoLiberacion"));
        // The list shows Spanish but keeps the English value as its data, so the reason that is
        // stored does not depend on the user's language.
        QCOMPARE(motivos->currentData().toString(), S("Order change"));
        QCOMPARE(motivos->itemText(2), S("Máquina descompuesta"));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Continuar")) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoDestinoMolde"))) != nullptr);
        auto* rack = d->findChild<QLineEdit*>(S("campoRack"));
        // The rack is hidden as long as the mould stays mounted, and appears when "rack" is chosen
        // as its destination.
        QVERIFY(!rack->isVisibleTo(d));
        auto* destino = d->findChild<QComboBox*>(S("listaDestinoMolde"));
        destino->setCurrentIndex(destino->findData(S("rack")));
        QVERIFY(rack->isVisibleTo(d));
        // Filled in with the rack that the mould already has, so sending it back to its place
        // needs no typing.
        QCOMPARE(rack->text(), S("A1"));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Continuar")) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoSobranteLiberacion"))) != nullptr);
        // 40 lb delivered less 32.5 lb used leaves the 7.5 lb named in the question.
        QCOMPARE(d->findChild<QLabel*>(S("textoDialogo"))->text(),
                 S("Quedan 7.5 lb de PP H1 en esta máquina. ¿Dónde se va a guardar el sobrante?"));
        // Closing without an answer counts as a cancel. Two dialogs have been answered by now, and
        // their answers must be dropped with it.
        d->cerrarSinRespuesta();
        QTRY_COMPARE(barraAvisosKey->textoActual(), S("Liberación cancelada — la máquina no se modificó"));

        // The completion's question names the missing pieces too.
        QTest::mouseClick(p->boton(AccionMaquina::Completar), Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto(S("dialogoCompletarManual"))) != nullptr);
        QCOMPARE(d->findChild<QLabel*>(S("textoFaltan"))->text(),
                 S("La orden 100 aún no está completa: faltan 120 de 500 piezas. Completarla manualmente la "
                   "termina "
                   "de todos modos."));
        d->cerrarSinRespuesta();
        QTRY_COMPARE(barraAvisosKey->textoActual(), S("La orden no se completó — no se hizo ningún cambio"));
        m_e.esperarEscrituras();
        // Covers both cancelled actions together, the release after three dialogs and the
        // completion after one.
        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), QStringList());
    }
};

QTEST_MAIN(TestCiclo)
#include "test_ciclo.moc"
