// The order detail screen: the order's rows and production figures on a small plant, the
// buttons each role sees in each state, and the life cycle started from those buttons (send
// to a machine, cancel, complete) as one table: from a start state, with the dialogs answered
// as a person would, to the end state and the store writes in order. A row that writes
// nothing leaves every document it could touch as it was.

#include <app/login/entorno.h>

#include <machines/detallemaquina.h>
#include <model/formato.h>
#include <orders/detalleorden.h>
#include <orders/cicloorden.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

// Shorthand for the many literals below. It decodes UTF-8, so the middle dots and the warning sign
// in the expected texts compare equal to what the screen shows.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// One dialog answered: its inputs set, then the button pressed (by its text, or the row of the
// user or machine of that name). With `error` the dialog must stay open showing it; with
// `texto` it must show that text. The dialog "<cerrar>" is no dialog: another device completes
// the order meanwhile; "<correr>": another device sends it to a machine.
struct Paso {
    // Object name handed to dialogoAbierto, or one of the two markers in angle brackets, which
    // responder handles without looking for a dialog.
    QString dialogo;
    // Keyed by the object name of the line edit. An input not listed keeps what it already holds,
    // so a second step on the same dialog can correct just one of them.
    QMap<QString, QString> campos;
    // Must not be empty for a real dialog: responder compares it with two properties as well as
    // the text, and a property a button lacks reads as an empty string, which would match.
    QString boton;
    // Also decides how the step ends: empty means responder waits for the dialog to go away,
    // anything else means the same dialog must still be there after the click.
    QString error;
    QString texto;
};

// One row of the life cycle table. filas() builds the rows, planta() turns the start flags into
// records, responder() plays the steps and valor() reads the end state, so a new flag or key needs
// its branch in planta() or valor().
struct Fila {
    const char* nombre;
    QStringList inicio; // flags of the start state (see planta())
    QString accion;     // "enviar", "cancelar" or "completar": the button pressed
    QString rol;        // of the signed-in user "ana"
    QList<Paso> pasos;
    // Only the keys named here are compared, so a row lists what matters to it. The texts <ahora>
    // and <iso> stand for the current time in the display format and in ISO form, and are filled
    // in just before comparing.
    QMap<QString, QString> fin; // expected values (see valor())
    // Compared as a whole, so an extra, missing or reordered write fails the row. An empty list
    // also switches cicloDeLaOrden to its other ending, where the documents must equal the
    // snapshot taken at the start.
    QStringList escrituras;     // in order; added documents without their generated ids
    QString aviso;              // the snack bar left at the end; empty: none
};

// The table's expected values repeat this name as plain text, for instance in the events and in
// who completed the order, so both have to change together.
const QString kUsuario = QStringLiteral("ana");

// clang-format off
QList<Fila> filas() {
    const QString cancelar = S("Cancel");
    // Placed before the answer to a dialog, this closes the order while that dialog is waiting.
    // The press that follows then meets an order that is no longer open.
    const Paso cerrar{S("<cerrar>"), {}, {}, {}, {}};
    const Paso avisoCerrada{S("dialogoOrdenCerrada"), {}, S("OK"), {}, {}};
    // Picks a row by the user name in a button property rather than by a button's text.
    const Paso vigilaLuis{S("dialogoVigilante"), {}, S("luis"), {}, {}};
    // The blanks around both inputs are deliberate: the first completion row expects 100 + 7.5 =
    // 107.5 lb at "B2", which holds only if amount and location are trimmed. Two more rows reuse
    // the step where the stock must stay at 100.
    const Paso completar75{S("dialogoCompletarOrden"), {{S("campoSobrante"), S(" 7.5 ")}, {S("campoUbicacion"), S(" B2 ")}},
                           S("Complete order"), {}, {}};
    // In every row that writes, the order's document comes last, after the machines, mould, stock
    // and events. In the first row M2 comes first because it still names the mould and has to let
    // go of it before the mould is mounted on M1. The steps of a row depend on each other: the
    // authorisation row types the user once, and its second try changes the password alone,
    // relying on the dialog to keep the name.
    return {
        // ---- send to machine
        {"send: automatic machine; the mould another machine names, On machine without a machine text",
         {S("automatica"), S("m2LlevaElMolde"), S("moldeSinMaquina")}, S("enviar"), S("Editor"), {vigilaLuis},
         {{S("m.enUso"), S("true")}, {S("m.usoOrden"), S("7")}, {S("m.usoMoldeCodigo"), S("MO1")},
          {S("m.material"), S("PP H1|PP-1")}, {S("m.usoDisparo"), S("45.5 g")}, {S("m.usoDesde"), S("<ahora>")},
          {S("m.usoManual"), S("false")}, {S("m.usoNota"), S("")}, {S("m.usoWorkCenter"), S("")},
          {S("m.datos"), S("P-9|Cap|ACME|PO1|L1|1000|12|4|100.3")}, {S("m.compartida"), S("false||")},
          {S("m.operador"), S("luis|<iso>")}, {S("m.pausada"), S("false")}, {S("m.espera"), S("")},
          {S("mo.estado"), S("On machine")}, {S("mo.maquina"), S("M1")}, {S("mo.lugar"), S("|")},
          {S("m2.usoMoldeCodigo"), S("")}, {S("o.estado"), S("Running")}, {S("o.maquina"), S("M1")},
          {S("o.cargada"), S("<iso>|ana")}, {S("o.liberadaMotivo"), S("earlier")}, {S("eventos"), S("registro:luis:ana")}},
         {S("+maquinas/M2"), S("+moldes/MO1"), S("+maquinas/M1"), S("+eventosOperador"), S("+ordenes/ORD-7")}, {}},
        {"send: no machine named, one chosen; the order runs on M2, authorised; a 0 g shot",
         {S("sinMaquina"), S("m2CorreLaOrden"), S("sinDisparo")}, S("enviar"), S("Admin"),
         {{S("dialogoElegirMaquina"), {}, S("M1"), {}, {}},
          {S("dialogoOrdenCompartida"), {{S("campoUsuario"), S("boss")}, {S("campoContrasena"), S("nope")}},
           S("Authorize and continue"), S("Wrong user or password, or that user is not an administrator"), {}},
          {S("dialogoOrdenCompartida"), {{S("campoContrasena"), S("pw")}}, S("Authorize and continue"), {}, {}}},
         {{S("m.enUso"), S("true")}, {S("m.usoDisparo"), S("")}, {S("m.compartida"), S("true|boss|<iso>")},
          {S("m.operador"), S("|")}, {S("mo.estado"), S("On machine")}, {S("mo.maquina"), S("M1")},
          {S("o.estado"), S("Running")}, {S("o.maquina"), S("M2")}, {S("eventos"), S("")}},
         {S("+moldes/MO1"), S("+maquinas/M1"), S("+ordenes/ORD-7")}, {}},
        {"send: the order names a machine missing from the register", {S("maquinaInexistente")}, S("enviar"),
         S("Editor"),
         {{S("avisoOrden"), {}, S("OK"), {}, S("Machine M9 is not in the Machines register.")}}, {}, {}, {}},
        {"send: the chosen machine is in use", {S("sinMaquina"), S("m2CorreLaOrden")}, S("enviar"), S("Editor"),
         {{S("dialogoElegirMaquina"), {}, S("M2"), {}, {}},
          {S("avisoOrden"), {}, S("OK"), {},
           S("M2 is already in use (In use · Order #7). Release it or complete its order first.")}},
         {}, {}, {}},
        {"send: the mould is On machine on another machine", {S("moldeEnM2")}, S("enviar"), S("Editor"),
         {{S("avisoOrden"), {}, S("OK"), {}, S("Mold MO1 is On machine on M2. It has to be released there first.")}},
         {}, {}, {}},
        {"send: the chooser cancelled", {S("sinMaquina")}, S("enviar"), S("Editor"),
         {{S("dialogoElegirMaquina"), {}, cancelar, {}, {}}}, {}, {}, {}},
        {"send: the authorisation cancelled", {S("m2CorreLaOrden")}, S("enviar"), S("Editor"),
         {{S("dialogoOrdenCompartida"), {}, cancelar, {}, {}}}, {}, {}, {}},
        {"send: the watcher choice cancelled", {S("automatica")}, S("enviar"), S("Editor"),
         {{S("dialogoVigilante"), {}, cancelar, {}, {}}}, {}, {}, {}},
        {"send: the order was closed on another device before the press", {S("cerradaAntes")}, S("enviar"),
         S("Editor"), {avisoCerrada}, {{S("o.estado"), S("Completed")}}, {}, {}},
        {"send: the order was closed while the watcher was asked", {S("automatica")}, S("enviar"), S("Editor"),
         {cerrar, vigilaLuis, avisoCerrada}, {{S("m.enUso"), S("false")}}, {}, {}},

        // ---- cancel
        {"cancel: confirmed", {}, S("cancelar"), S("Editor"),
         {{S("dialogoCancelarOrden"), {}, S("Cancel order"), {},
           S("Cancel order #7 (ACME)? It stays in the history as Canceled.")}},
         {{S("o.estado"), S("Canceled")}, {S("o.maquina"), S("M1")}, {S("o.cargada"), S("|")},
          {S("mo.estado"), S("In rack")}},
         {S("+ordenes/ORD-7")}, {}},
        {"cancel: keep order", {}, S("cancelar"), S("Editor"), {{S("dialogoCancelarOrden"), {}, S("Keep order"), {}, {}}},
         {{S("o.estado"), S("Pending")}}, {}, {}},
        {"cancel: the order was closed while asking", {}, S("cancelar"), S("Editor"),
         {cerrar, {S("dialogoCancelarOrden"), {}, S("Cancel order"), {}, {}}, avisoCerrada},
         {{S("o.estado"), S("Completed")}}, {}, {}},
        {"cancel: the order was sent to a machine while asking", {}, S("cancelar"), S("Editor"),
         {{S("<correr>"), {}, {}, {}, {}}, {S("dialogoCancelarOrden"), {}, S("Cancel order"), {}, {}}},
         {{S("o.estado"), S("Running")}}, {}, S("This order changed on another device. Nothing was saved.")},

        // ---- complete
        {"complete: a leftover back to stock, the operator's run ended", {S("corriendo")}, S("completar"),
         S("Editor"),
         {{S("dialogoCompletarOrden"), {{S("campoSobrante"), S("-1")}}, S("Complete order"),
           S("Leftover cannot be negative"), S("Order #7 - ACME")},
          {S("dialogoCompletarOrden"), {{S("campoSobrante"), S("5")}}, S("Complete order"),
           S("Enter the leftover location"), {}},
          {S("dialogoCompletarOrden"), {{S("campoSobrante"), S("inf")}, {S("campoUbicacion"), S("B2")}},
           S("Complete order"), S("Enter a valid leftover amount"), {}},
          {S("dialogoCompletarOrden"), {{S("campoSobrante"), S("1e999")}}, S("Complete order"),
           S("Enter a valid leftover amount"), {}},
          completar75},
         {{S("mat"), S("107.5|B2")},
          {S("mov"), S("IN 7.5 PP-1 PP H1 ana M1 M1 7 MO1 X-200 200 Leftover returned - order completed. Location: B2")},
          {S("mo.estado"), S("In rack")}, {S("mo.maquina"), S("")}, {S("mo.lugar"), S("A1|1")},
          {S("m.enUso"), S("false")}, {S("m.usoOrden"), S("")}, {S("m.operador"), S("|")}, {S("m.pausada"), S("false")},
          {S("m.espera"), S("")}, {S("o.estado"), S("Completed")}, {S("o.completada"), S("<iso>|ana")},
          {S("o.liberadaMotivo"), S("earlier")}, {S("eventos"), S("fin:luis:ana")}},
         {S("+materiales/PP-1"), S("+movimientos"), S("+moldes/MO1"), S("+eventosOperador"), S("+maquinas/M1"),
          S("+ordenes/ORD-7")}, {}},
        {"complete: the machine runs another order now", {S("corriendo"), S("otraOrden")}, S("completar"),
         S("Admin"),
         {{S("dialogoCompletarOrden"), {{S("campoSobrante"), S("2")}, {S("campoUbicacion"), S("B3")}},
           S("Complete order"), {}, {}}},
         {{S("mat"), S("102|B3")},
          {S("mov"), S("IN 2 PP-1 PP H1 ana M1 M1 7 MO1 X-200 200 Leftover returned - order completed. Location: B3")},
          {S("m.enUso"), S("true")}, {S("m.usoOrden"), S("8")}, {S("m.operador"), S("luis|2024-03-05T07:00:00.000")},
          {S("mo.estado"), S("On machine")}, {S("mo.maquina"), S("M1")}, {S("o.estado"), S("Completed")},
          {S("eventos"), S("")}},
         {S("+materiales/PP-1"), S("+movimientos"), S("+ordenes/ORD-7")}, {}},
        {"complete: no leftover, no location", {S("corriendo")}, S("completar"), S("Editor"),
         {{S("dialogoCompletarOrden"), {{S("campoSobrante"), S("0")}}, S("Complete order"), {}, {}}},
         {{S("mat"), S("100|W1")}, {S("m.enUso"), S("false")}, {S("o.estado"), S("Completed")}},
         {S("+moldes/MO1"), S("+eventosOperador"), S("+maquinas/M1"), S("+ordenes/ORD-7")}, {}},
        {"complete: a leftover whose material is not in the catalogue", {S("corriendo"), S("sinMaterial")},
         S("completar"), S("Editor"), {completar75}, {{S("mat"), S("100|W1")}, {S("o.estado"), S("Completed")}},
         {S("+moldes/MO1"), S("+eventosOperador"), S("+maquinas/M1"), S("+ordenes/ORD-7")},
         S("The leftover was not returned: the material is no longer in the catalog")},
        {"complete: cancelled", {S("corriendo")}, S("completar"), S("Editor"),
         {{S("dialogoCompletarOrden"), {{S("campoSobrante"), S("3")}}, cancelar, {}, {}}},
         {{S("o.estado"), S("Running")}, {S("m.enUso"), S("true")}}, {}, {}},
        {"complete: the order was closed while the dialog was open", {S("corriendo")}, S("completar"), S("Editor"),
         {cerrar, completar75, avisoCerrada}, {{S("m.enUso"), S("true")}, {S("mat"), S("100|W1")}}, {}, {}},
    };
}
// clang-format on

QString texto(bool b) {
    // Spelled as in the expected values of the table, where flags are compared as text like
    // everything else.
    return b ? S("true") : S("false");
}

// The texts of the labels of a widget.
QStringList textos(QWidget* w) {
    QStringList r;
    // The search goes through all nested children, so a text is found wherever the dialog's layout
    // puts it. The result also serves as the failure message, listing what the dialog did show.
    for (QLabel* l : w->findChildren<QLabel*>())
        r << l->text();
    return r;
}

} // namespace

// Qt Test runs all the tests on one object of this class. planta() fills the record members anew
// for a test, and they point at the same records the application's lists hold. Writing to a member
// therefore acts like a change arriving from another device, and reading it shows what the screen
// did.
class TestDetalleOrden : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Built by the first abrir() of a test and dropped in cleanup(), so tests that only compute
    // rows or figures never open a window.
    std::unique_ptr<QMainWindow> m_ventana;
    std::shared_ptr<Maquina> m_m;
    // Assigned only by the two flags that ask for a second machine, which is why valor() and
    // documentos() check it for null.
    std::shared_ptr<Maquina> m_m2;
    std::shared_ptr<OrdenProduccion> m_o;
    std::shared_ptr<Molde> m_mo;
    std::shared_ptr<MaterialDravont> m_mat;
    std::shared_ptr<Usuario> m_u;

    // Gives back null when the window or the push fails, so callers must check the result before
    // using it. The screen receives the shared record itself, not a copy, which lets a test alter
    // the order after the screen is drawn.
    PantallaDetalleOrden* abrir(std::shared_ptr<OrdenProduccion> o, std::shared_ptr<Usuario> u) {
        if (!m_ventana && !prueba::abrirVentanaApp(m_ventana, 900, 1400)) return nullptr;
        auto* p = new PantallaDetalleOrden(std::move(o), std::move(u));
        return prueba::empujarPantalla(p) ? p : nullptr;
    }

    // Order 7 (ACME, 1,000 pieces of part P-9 with mould MO1 and material PP-1, 45.5 g a shot)
    // waits for machine M1, which is free and runs with an operator. MO1 stands in rack A1,
    // position 1; PP-1 has 100 lb at W1. Users: ana (the row's role), boss (an administrator,
    // password "pw") and luis (an operator).
    void planta(const QStringList& f, const QString& rol) {
        m_u = std::make_shared<Usuario>(prueba::usuario(kUsuario, S("k"), rol));
        listaUsuarios.append(m_u);
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("boss"), S("pw"), S("Admin"))));
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("luis"), S("l"), S("Operator"))));

        m_m = prueba::maquina(S("M1"));
        m_m->modelo = S("X-200");
        m_m->capacidadToneladas = 200;
        // The flag adds the watcher question to a send. Without it the machine works with an
        // operator and the dialog is not expected, as the row that ends on M2 shows.
        if (f.contains(S("automatica"))) m_m->modoTrabajo = S("automatica");
        // M2 already runs order 7, so sending the order to M1 as well needs an administrator's
        // authorisation. Choosing M2 itself is refused as in use.
        if (f.contains(S("m2CorreLaOrden"))) m_m2 = prueba::maquina(S("M2"), true, S("7"));
        // M2 runs order 9 but names mould MO1. This does not block a send to M1: the row expects
        // the name to be cleared on M2 and that machine to be written.
        if (f.contains(S("m2LlevaElMolde"))) m_m2 = prueba::maquina(S("M2"), true, S("9"), S("MO1"));

        // The state alone does not make M1 busy. The block for "corriendo" further down fills in
        // the machine and the mould to match.
        m_o = prueba::orden(S("7"), f.contains(S("corriendo")) ? S("Running") : S("Pending"));
        OrdenProduccion& o = *m_o;
        o.cliente = S("ACME");
        o.parteNumero = S("P-9");
        o.parteNombre = S("Cap");
        o.po = S("PO1");
        o.lote = S("L1");
        o.cantidadPiezas = 1000;
        // The first flag that matches wins: no machine at all, then the unregistered M9, otherwise
        // M1.
        o.maquina = f.contains(S("sinMaquina"))           ? QString()
                    : f.contains(S("maquinaInexistente")) ? S("M9")
                                                          : S("M1");
        o.moldeCodigo = S("MO1");
        // XX-9 is never added to the catalogue, while PP-1 still is. The row with the unknown
        // material can then check that the 100 lb of PP-1 were not touched.
        o.materialCodigo = f.contains(S("sinMaterial")) ? S("XX-9") : S("PP-1");
        o.materialNombre = f.contains(S("sinMaterial")) ? S("Unknown resin") : S("PP H1");
        o.ciclo = S("12");
        o.cavidades = 4;
        // A zero shot has to reach the machine as an empty text, while 45.5 becomes "45.5 g".
        o.disparoGramos = f.contains(S("sinDisparo")) ? 0 : 45.5;
        o.requeridoLb = 100.3;
        o.creadaPor = S("boss");
        // A value left from before, so that the rows can show that neither sending nor completing
        // the order wipes it.
        o.liberadaMotivo = S("earlier");

        m_mo = prueba::molde(S("MO1"), S("In rack"), {}, S("A1"), S("1"));
        // On machine together with a named machine blocks the send, and the message names M2.
        if (f.contains(S("moldeEnM2"))) m_mo->estado = S("On machine"), m_mo->maquina = S("M2");
        // The same state with no machine named must not block the send. The rack and position stay
        // set here, so the expected "|" in mo.lugar proves that sending clears them.
        if (f.contains(S("moldeSinMaquina"))) m_mo->estado = S("On machine");

        // A running order: M1 runs it with the mould mounted and luis registered.
        if (f.contains(S("corriendo"))) {
            Maquina& m = *m_m;
            m.enUso = true;
            // With "otraOrden" M1 has moved on to order 8 while order 7 still names it. Completing
            // order 7 may then return the leftover and close the order, but must leave the
            // machine, its operator and the mould alone.
            m.usoOrden = f.contains(S("otraOrden")) ? S("8") : S("7");
            m.usoMoldeCodigo = S("MO1");
            m.usoMaterialCodigo = o.materialCodigo;
            m.usoMaterial = o.materialNombre;
            m.usoPiezas = 1000;
            // Set so that completing has a pause to clear: valor() reports m.pausada as true if
            // either pause flag is still on.
            m.pausaCorta = true;
            m.pausaCortaMotivo = S("Lunch");
            m.operadorActual = S("luis");
            // A fixed time, because the row with another order on the machine expects exactly
            // 2024-03-05T07:00:00.000 to survive.
            m.operadorDesde = escribirIso(FechaHora::local(2024, 3, 5, 7, 0));
            // The mould keeps rack A1 and position 1 on its record while mounted, which is how
            // completing the order can expect "A1|1" again.
            m_mo->estado = S("On machine");
            m_mo->maquina = S("M1");
        }
        // Overrides the state chosen above. cicloDeLaOrden puts it back to Pending just while the
        // screen is drawn.
        if (f.contains(S("cerradaAntes"))) o.estado = S("Completed");

        m_mat = std::make_shared<MaterialDravont>();
        m_mat->codigo = S("PP-1");
        m_mat->nombre = S("PP");
        m_mat->grado = S("H1");
        // The base for the stock sums in the table: a leftover of 7.5 gives 107.5, one of 2 gives
        // 102, and a leftover of 0 leaves 100 with its location unchanged.
        m_mat->cantidad = 100;
        m_mat->ubicacion = S("W1");
        materiales.append(m_mat);
    }

    // Reads one key of Fila::fin from the records in memory and returns it as text. Related fields
    // are joined with a bar, so "|" means that two fields are both empty.
    QString valor(const QString& clave) const {
        const Maquina& m = *m_m;
        const OrdenProduccion& o = *m_o;
        if (clave == S("m.enUso")) return texto(m.enUso);
        if (clave == S("m.usoOrden")) return m.usoOrden;
        if (clave == S("m.usoMoldeCodigo")) return m.usoMoldeCodigo;
        if (clave == S("m.material")) return m.usoMaterial + u'|' + m.usoMaterialCodigo;
        if (clave == S("m.usoDisparo")) return m.usoDisparo;
        if (clave == S("m.usoDesde")) return m.usoDesde;
        if (clave == S("m.usoManual")) return texto(m.usoManual);
        if (clave == S("m.usoNota")) return m.usoNota;
        if (clave == S("m.usoWorkCenter")) return m.usoWorkCenter;
        if (clave == S("m.datos"))
            return QStringList{m.usoParteNumero,
                               m.usoParteNombre,
                               m.usoCliente,
                               m.usoPO,
                               m.usoLote,
                               QString::number(m.usoPiezas),
                               m.usoCiclo,
                               QString::number(m.usoCavidades),
                               fmtNum(m.usoRequerido)}
                .join(u'|');
        // A machine whose order is not shared reads "false||": the flag, then no authorising user
        // and no time.
        if (clave == S("m.compartida"))
            return texto(m.usoOrdenCompartida) + u'|' + m.usoOrdenAutorizadaPor + u'|' +
                   m.usoOrdenAutorizadaEn;
        if (clave == S("m.operador")) return m.operadorActual + u'|' + m.operadorDesde;
        if (clave == S("m.pausada")) return texto(m.pausada || m.pausaCorta);
        if (clave == S("m.espera")) return m.esperaMotivo;
        if (clave == S("m2.usoMoldeCodigo")) return m_m2 ? m_m2->usoMoldeCodigo : S("<no M2>");
        if (clave == S("mo.estado")) return m_mo->estado;
        if (clave == S("mo.maquina")) return m_mo->maquina;
        if (clave == S("mo.lugar")) return m_mo->rack + u'|' + m_mo->posicion;
        if (clave == S("o.estado")) return o.estado;
        if (clave == S("o.maquina")) return o.maquina;
        if (clave == S("o.cargada")) return o.cargadaEn + u'|' + o.cargadaPor;
        if (clave == S("o.completada")) return o.completadaEn + u'|' + o.completadaPor;
        if (clave == S("o.liberadaMotivo")) return o.liberadaMotivo;
        if (clave == S("mat")) return fmtNum(m_mat->cantidad) + u'|' + m_mat->ubicacion;
        if (clave == S("mov")) {
            // Takes the first movement without checking that there is one, so a row may ask for
            // "mov" only if it also expects a movement to be written. planta() adds none, so the
            // entry found is the one the completion made.
            const Movimiento& v = *movimientos.first();
            return QStringList{v.tipo,
                               fmtNum(v.cantidad),
                               v.codigo,
                               v.material,
                               v.usuario,
                               v.maquina,
                               v.maquinaId,
                               v.orden,
                               v.moldeCodigo,
                               v.maquinaModelo,
                               fmtNum(v.maquinaCapacidad),
                               v.nota}
                .join(u' ');
        }
        if (clave == S("eventos")) {
            // One entry per event in list order, as event:operator:who did it. With no events the
            // text is empty, which is how a row states that none was recorded.
            QStringList r;
            for (const auto& e : std::as_const(listaEventosOperador))
                r << e->evento + u':' + e->operador + u':' + e->hechoPor;
            return r.join(u',');
        }
        // A mistyped key comes back as a text no row expects, so the comparison fails and names
        // the key instead of passing unnoticed.
        return S("<unknown key ") + clave + u'>';
    }

    // The store documents of what a row may touch, to show that it changed nothing.
    QList<docstore::Map> documentos() const {
        // The order must stay second: cicloDeLaOrden reads it back from the snapshot as element 1.
        QList<docstore::Map> r{Nube::_maqMap(*m_m), Nube::_ordenMap(*m_o), Nube::_moldeMap(*m_mo),
                               Nube::_matMap(*m_mat)};
        // Added at the end so that the positions of the other four documents do not depend on it.
        if (m_m2) r << Nube::_maqMap(*m_m2);
        return r;
    }

    // The checks in here return from this method only, not from the test that called it. The
    // caller therefore has to look at QTest::currentTestFailed() after each step before going on.
    void responder(const Paso& paso) {
        if (paso.dialogo == S("<cerrar>") || paso.dialogo == S("<correr>")) {
            // A refill brings another device's change into the very record.
            m_o->estado = paso.dialogo == S("<cerrar>") ? S("Completed") : S("Running");
            return;
        }
        Dialogo* d = nullptr;
        // Waits instead of looking once, since a dialog may appear only after the event loop has
        // run. If it never does, the failure message is its name.
        QTRY_VERIFY2((d = dialogoAbierto(paso.dialogo)) != nullptr, qPrintable(paso.dialogo));
        if (!paso.texto.isEmpty())
            QVERIFY2(textos(d).contains(paso.texto), qPrintable(textos(d).join(u'\n')));
        for (auto it = paso.campos.cbegin(); it != paso.campos.cend(); ++it) {
            auto* e = d->findChild<QLineEdit*>(it.key());
            QVERIFY2(e, qPrintable(it.key()));
            e->setText(it.value());
        }
        QPushButton* boton = nullptr;
        // The loop has no early exit, so if several buttons match, the last one is pressed. The
        // two properties serve the user and machine choosers, whose rows carry the name there.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == paso.boton || b->property("usuario").toString() == paso.boton ||
                b->property("maquina").toString() == paso.boton)
                boton = b;
        QVERIFY2(boton, qPrintable(paso.boton));
        QTest::mouseClick(boton, Qt::LeftButton);
        if (!paso.error.isEmpty()) {
            // Checked at once, without waiting: the dialog has to refuse the input while handling
            // the click. Comparing the pointer shows it is the same dialog and not a new one with
            // the same name.
            QCOMPARE(dialogoAbierto(paso.dialogo), d);
            QCOMPARE(d->error(), paso.error);
        } else {
            // Done when no dialog of that name is open or when a different one has taken its
            // place. The old pointer is only compared, never followed, as the dialog may be
            // deleted by then.
            QTRY_VERIFY(dialogoAbierto(paso.dialogo) != d);
        }
    }

    // Shift records of order 7: `n` of them an hour apart from 06:00 on M1, 10 shots of 2
    // cavities each, 19 good pieces and 1 scrap (so they square), 1.5 lb used.
    void registros(int n, const QString& numero = S("7")) {
        for (int i = 0; i < n; ++i) {
            auto r = std::make_shared<RegistroProduccion>();
            // The hour grows with i from 06:00, so n must stay at 18 or below to remain within the
            // day.
            r->fechaHora = FechaHora::local(2024, 3, 5, 6 + i, 0);
            r->maquina = S("M1");
            r->orden = numero;
            r->shots = 10;
            r->cavidades = 2;
            // The sum that squares is 19 + 1 = 10 shots x 2 cavities. Tests change one side of it
            // to get a record that does not.
            r->piezas = 19;
            r->scrap = 1;
            r->consumidoLb = 1.5;
            r->turno = S("1st");
            r->operador = S("luis");
            r->usuario = S("ana");
            r->docId = S("r%1").arg(i);
            // Put in front, so the list runs from newest to oldest within a call, and the records
            // of a later call come before those of an earlier one.
            produccion.prepend(r);
        }
    }

    // Adds one stock movement for an order. The defaults make it a delivery to M1; other types and
    // machines are there to test what counts as delivered.
    void salida(double libras, const QString& numero, const QString& tipo = S("OUT"),
                const QString& maquina = S("M1")) {
        auto v = std::make_shared<Movimiento>();
        v->tipo = tipo;
        v->cantidad = libras;
        v->orden = numero;
        v->maquina = maquina;
        v->maquinaId = maquina;
        movimientos.append(v);
    }

    QStringList botones(PantallaDetalleOrden* p) const {
        QStringList r;
        // The result follows this fixed list and not the layout, so expected lists are written in
        // this order. Visibility is asked relative to the screen, which keeps the answer right
        // even while another screen covers it.
        for (const char* n :
             {"botonHojaProduccion", "botonEnviar", "botonCancelar", "botonCompletar", "botonAbrirMaquina"})
            if (QPushButton* b = p->findChild<QPushButton*>(QString::fromLatin1(n)); b && b->isVisibleTo(p))
                r << b->text();
        return r;
    }

private Q_SLOTS:
    void initTestCase() {
        // Plain widgets take the place of the two start screens, so the application window can
        // open without building them.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        nubeLista = true;
        // The expected texts are in English, so the language has to be set before any screen,
        // dialog or row text is made.
        idiomaActual = S("en");
    }
    void cleanup() {
        // The window goes first, so its screens are destroyed while the environment they were
        // drawn on is still there.
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    // The data card: every row with a value, in order; "Running on" only while two or more
    // machines run the order.
    void filasDeLaOrden() {
        planta({}, S("Editor"));
        OrdenProduccion& o = *m_o;
        o.fechaCreacion = S("2024-03-01T08:05:00.000");
        o.cargadaPor = S("boss");
        o.cargadaEn = S("2024-03-02T14:30:00.000");
        o.completadaPor = S("ana");
        o.completadaEn = S("2024-03-04T00:10:00.000");
        m_mo->numeroMolde = S("12");
        // The blanks around the 7 check that the order number is trimmed when machines are
        // matched. M3 is then the only machine running the order, as M1 is free here, and one
        // machine is not enough for the "Running on" row.
        prueba::maquina(S("M3"), true, S(" 7 "));
        const auto lineas = [] {
            QStringList r;
            for (const FilaOrden& f : filasOrden(*listaOrdenes.first()))
                r << f.etiqueta + S(": ") + f.valor;
            return r;
        };
        // The times also cover the 12-hour format: 14:30 becomes 02:30 PM, and ten past midnight
        // becomes 12:10 AM.
        const QStringList todas{S("Client: ACME"),
                                S("Part #: P-9"),
                                S("Part: Cap"),
                                S("PO: PO1"),
                                S("Lot: L1"),
                                S("Pieces: 1000"),
                                S("Machine: M1"),
                                S("Mold: Mold #12 Tapa MO1"),
                                S("Material: PP H1"),
                                S("Cycle: 12"),
                                S("Cavities: 4"),
                                S("Shot: 45.5 g"),
                                S("Material required: 100.3 lb"),
                                S("Created by: boss"),
                                S("Created: 2024-03-01 08:05 AM"),
                                S("Sent to machine by: boss"),
                                S("Sent on: 2024-03-02 02:30 PM"),
                                S("Completed by: ana"),
                                S("Completed on: 2024-03-04 12:10 AM")};
        QCOMPARE(lineas(), todas);
        prueba::maquina(S("M4"), true, S("7"));
        QStringList dos = todas;
        // Position 7 is right after "Machine: M1", which is element 6, and before the mould.
        dos.insert(7, S("Running on: M3 · M4"));
        QCOMPARE(lineas(), dos);

        // A bare order shows only its machine row.
        auto vacia = std::make_shared<OrdenProduccion>();
        // Made directly, so no card field but the number is filled. Empty texts and zero amounts
        // must give no row, while the machine row stays and says that none is assigned.
        vacia->numeroOrden = S("9");
        const QList<FilaOrden> f = filasOrden(*vacia);
        QCOMPARE(f.size(), 1);
        QCOMPARE(f.first().etiqueta + S(": ") + f.first().valor, S("Machine: Not assigned"));
    }

    // The production panel's figures: shift records of the order on any machine, deliveries of
    // its number whatever the machine; the 6 newest lines while the progress counts all.
    void figurasDelPanel() {
        planta({}, S("Editor"));
        m_o->cantidadPiezas = 100;
        registros(7);
        registros(2, S("8"));
        // Newest first: order 8's two records, then order 7's from 12:00 down to 06:00. One of
        // order 7's was made on M2, one does not square, one has no cavities and always squares.
        produccion.at(4)->maquina = S("M2");
        RegistroProduccion& raro = *produccion.at(2);
        // 12.5 pieces and no scrap against 10 x 2 = 20 does not square, and the half piece checks
        // that fractions are kept. With scrap at 0 the line leaves out the scrap part.
        raro.piezas = 12.5;
        raro.scrap = 0;
        raro.razonScrap = S("short");
        RegistroProduccion& sinCavidades = *produccion.at(3);
        sinCavidades.cavidades = 0;
        sinCavidades.piezas = 3;
        // Brings the total to 12.5 + 3 + 4 x 19 + 58.5 = 150. This is the oldest of the seven
        // records, so it falls outside the six lines shown but still counts in the progress.
        produccion.at(8)->piezas = 58.5;
        // Of these four movements only the first two count, 40 + 10 = 50 lb: the third is not a
        // delivery and the last belongs to order 8.
        salida(40, S("7"));
        salida(10, S("7"), S("OUT"), S("M2"));
        salida(99, S("7"), S("IN"));
        salida(77, S("8"));

        const FigurasOrden f = figurasOrden(*m_o);
        QCOMPARE(f.registros.size(), 7);
        QCOMPARE(f.entregado, 50.0);
        QCOMPARE(f.consumido, 7 * 1.5);
        QCOMPARE(f.shots, qint64(70));
        QCOMPARE(f.piezas, 150.0);
        QCOMPARE(shotsDeOrden(*m_o), qint64(70));
        QCOMPARE(consumidoDeOrden(*m_o), 10.5);
        QCOMPARE(entregadoAOrden(*m_o), 50.0);
        const QList<LineaTurno> l = lineasTurnoOrden(f);
        QCOMPARE(l.size(), 6);
        QVERIFY(l.first().registro == produccion.at(2));
        QCOMPARE(l.first().texto,
                 S("1st shift · 2024-03-05 12:00 PM - 10 shots - 12.5 pcs - reason short - 1.5 lb "
                   "used · op luis  ⚠ DOES NOT SQUARE"));
        QVERIFY(l.first().noCuadra);
        QCOMPARE(l.at(1).texto,
                 S("1st shift · 2024-03-05 11:00 AM - 10 shots - 3 pcs (1 scrap) - 1.5 lb used · op luis"));
        QVERIFY(!l.at(1).noCuadra);
        QCOMPARE(textoProgresoPiezas(f.piezas, m_o->cantidadPiezas, f.registros.size()),
                 S("Order progress: 150% - 150 of 100 pieces - 7 shift(s) registered"));
        // The text may say 150%, but the fraction for the bar stops at 1.
        QCOMPARE(fraccionPiezas(f.piezas, m_o->cantidadPiezas), 1.0);

        // An order that names no machine has no figures, though records carry its number.
        m_o->maquina.clear();
        const FigurasOrden sin = figurasOrden(*m_o);
        QVERIFY(sin.registros.isEmpty());
        QCOMPARE(sin.entregado + sin.consumido + sin.piezas + double(sin.shots), 0.0);
    }

    // What each role sees in each state: the life-cycle buttons for those who may edit only,
    // the machine link and the production sheet for everyone; no panel without a machine.
    void botonesPorRolYEstado_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("conMaquina");
        QTest::addColumn<QStringList>("esperados");
        const QString hoja = S("Production sheet");
        const QString abrir = S("Open machine M1");
        QTest::newRow("editor, pending") << S("Editor") << S("Pending") << true
                                         << QStringList{hoja, S("Send to machine"), S("Cancel order")};
        QTest::newRow("viewer, pending") << S("Viewer") << S("Pending") << true << QStringList{hoja};
        QTest::newRow("admin, running")
            << S("Admin") << S("Running") << true << QStringList{hoja, S("Complete order"), abrir};
        QTest::newRow("QC, running") << S("QC") << S("Running") << true << QStringList{hoja, abrir};
        QTest::newRow("super admin, completed")
            << S("Super Admin") << S("Completed") << true << QStringList{hoja};
        QTest::newRow("editor, cancelled, no machine")
            << S("Editor") << S("Canceled") << false << QStringList{};
        QTest::newRow("editor, pending, no machine")
            << S("Editor") << S("Pending") << false << QStringList{S("Send to machine"), S("Cancel order")};
    }
    void botonesPorRolYEstado() {
        QFETCH(QString, rol);
        QFETCH(QString, estado);
        QFETCH(bool, conMaquina);
        QFETCH(QStringList, esperados);
        planta(conMaquina ? QStringList{} : QStringList{S("sinMaquina")}, rol);
        // Only the order's state is set and M1 stays free even in the running rows, so the buttons
        // are shown to follow the order and not the machine.
        m_o->estado = estado;
        // Without shift records there would be no edit button to look for, and the check of who
        // may edit a shift would prove nothing.
        registros(2);
        PantallaDetalleOrden* p = abrir(m_o, m_u);
        QVERIFY(p);
        QCOMPARE(botones(p), esperados);
        QCOMPARE(p->findChild<QLabel*>(S("chipEstado"))->text(), estado);
        const bool editar = rol != S("Viewer") && rol != S("QC");
        // The panel depends on the machine alone, the shift edit buttons on both role and machine,
        // and the link icon on the role alone.
        QCOMPARE(p->findChild<QWidget*>(S("panelProduccion")) != nullptr, conMaquina);
        QCOMPARE(!p->findChildren<QToolButton*>(S("editarTurno")).isEmpty(), editar && conMaquina);
        QCOMPARE(p->findChild<QWidget*>(S("iconoEnlace")) != nullptr, editar);
    }

    // Nothing delivered: "-" in STILL AT MACHINE and the amber note; a material row whose code
    // is not in the catalogue tells so and opens nothing.
    void sinEntregaYMaterialDesconocido() {
        planta({S("sinMaterial")}, S("Editor"));
        PantallaDetalleOrden* p = abrir(m_o, m_u);
        QVERIFY(p);
        QWidget* restante = nullptr;
        // All the tiles share one object name, so the wanted one is told apart by its "tile"
        // property.
        for (QWidget* t : p->findChildren<QWidget*>(S("tileProd")))
            if (t->property("tile").toString() == S("restante")) restante = t;
        QVERIFY(restante);
        QCOMPARE(restante->findChild<QLabel*>(S("valorTile"))->text(), S("-"));
        QVERIFY(p->findChild<QLabel*>(S("lineaSinEntrega")));
        QWidget* fila = p->findChild<QWidget*>(S("filaMaterial"));
        QVERIFY(fila);
        QTest::mouseClick(fila, Qt::LeftButton);
        QTRY_COMPARE(barraAvisosKey->textoActual(), S("That material is not in the catalog"));
        // The order screen is still on top, so the click showed the message without opening a
        // material.
        QCOMPARE(navegador()->actual(), static_cast<QWidget*>(p));
    }

    // The machine link opens the machine's screen; when it is closed the order screen shows
    // what changed there.
    void abrirMaquinaYVolver() {
        planta({S("corriendo")}, S("Editor"));
        PantallaDetalleOrden* p = abrir(m_o, m_u);
        QVERIFY(p);
        QTest::mouseClick(p->findChild<QPushButton*>(S("botonAbrirMaquina")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual()));
        // Changed while the machine's screen covers this one. Going back has to redraw the order
        // screen, or it would still offer to complete an order that is already closed.
        m_o->estado = S("Completed");
        navegador()->pop();
        QTRY_COMPARE(navegador()->actual(), static_cast<QWidget*>(p));
        QTRY_COMPARE(botones(p), QStringList());
    }

    void cicloDeLaOrden_data() {
        QTest::addColumn<int>("fila");
        // The test data carries only the row's index, so Fila needs no registration as a meta
        // type. cicloDeLaOrden builds the table again and picks the row from it.
        const QList<Fila> t = filas();
        for (int i = 0; i < t.size(); ++i)
            QTest::newRow(t.at(i).nombre) << i;
    }
    void cicloDeLaOrden() {
        QFETCH(int, fila);
        // A copy, because the list returned by filas() is gone at the end of this statement.
        const Fila f = filas().at(fila);
        planta(f.inicio, f.rol);
        // Taken before the screen exists and before any step, so a change made merely by opening
        // the screen would show up as well.
        const QList<docstore::Map> antes = documentos();
        const int movimientosAntes = movimientos.size();
        // The screen was drawn while the order was still open.
        if (f.inicio.contains(S("cerradaAntes"))) m_o->estado = S("Pending");
        PantallaDetalleOrden* p = abrir(m_o, m_u);
        QVERIFY(p);
        // Changed behind the drawn screen, so the button is still there to press and the action
        // itself has to notice the closed order.
        if (f.inicio.contains(S("cerradaAntes"))) m_o->estado = S("Completed");

        const QMap<QString, QString> botonDe{{S("enviar"), S("botonEnviar")},
                                             {S("cancelar"), S("botonCancelar")},
                                             {S("completar"), S("botonCompletar")}};
        auto* b = p->findChild<QPushButton*>(botonDe.value(f.accion));
        QVERIFY2(b, qPrintable(f.accion));
        QTest::mouseClick(b, Qt::LeftButton);
        for (const Paso& paso : f.pasos) {
            responder(paso);
            if (QTest::currentTestFailed()) return;
        }
        // Every dialog must be gone by now. One the row did not foresee stays open and fails here.
        QTRY_VERIFY(!capaDialogosKey || capaDialogosKey->abiertos().isEmpty());
        if (!f.aviso.isEmpty()) QTRY_COMPARE(barraAvisosKey->textoActual(), f.aviso);
        // The list of writes is complete only after this wait, so nothing may be compared with it
        // earlier.
        m_e.esperarEscrituras();

        QCOMPARE(prueba::escritasSinIds(m_e.escrituras), f.escrituras);
        // The clock is read once here for all the values, and the row passes only if it gives the
        // same text as when the application stamped the records.
        const QString ahora = fmtFechaHora(FechaHora::ahora());
        const QString iso = escribirIso(FechaHora::ahora());
        for (auto it = f.fin.cbegin(); it != f.fin.cend(); ++it)
            QCOMPARE(valor(it.key()),
                     QString(it.value()).replace(S("<ahora>"), ahora).replace(S("<iso>"), iso));
        if (f.escrituras.isEmpty()) {
            // Another device's state change aside, every document is as it was.
            m_o->estado = Nube::_ordenDe(m_o->id, antes.at(1)).estado;
            QCOMPARE(documentos(), antes);
            QCOMPARE(movimientos.size(), movimientosAntes);
        } else {
            // The order written last is the one in memory, and the screen shows its state.
            const std::optional<docstore::Map> guardada = m_e.doc("ordenes", m_o->id);
            QVERIFY(guardada);
            // Compares the whole document, so a field changed in memory after the write, or
            // written but not kept in memory, is caught even if the row names no key for it.
            QCOMPARE(*guardada, Nube::_ordenMap(*m_o));
            QTRY_COMPARE(p->findChild<QLabel*>(S("chipEstado"))->text(), m_o->estado);
        }
    }
};

// Supplies main() with the Qt application object the widgets need. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDetalleOrden)
#include "test_detalleorden.moc"
