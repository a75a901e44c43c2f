/*
 * Runs the dialog that puts a machine in use with what a stock-out delivered, and the questions
 * that come after it. configurarMaquinaDesdeSalida builds the form, waits for the answer, hands it
 * to decidirMontaje and calls aplicarMontaje only once that gives a decision, so a stop at any
 * earlier point leaves the set-up unwritten. The form helpers find the inputs by object name, so
 * the table kCampos and the code that lays out the inputs must use the same names. Machines and
 * orders can change during each wait, so their state is checked again after the last question.
 */
#include "configuracionsalida.h"

#include "corrida.h"
#include "montajesalida.h"
#include "reglascorrida.h"
#include "reglasstock.h"
#include "selectores.h"

#include <cloud/nube.h>
#include <model/busquedas.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace camposdialogo;

namespace {

// The editable fields of the form, by object name.
struct CampoFormulario {
    // The object name the input must carry. The reader and the writer both skip a name that finds
    // no input, without any message.
    const char* nombre;
    // A pointer to member, so one table row serves both reading and writing the field.
    QString FormularioMarcarEnUso::*miembro;
};
// A new form field needs a row here and an input with the same object name. "campoOrden" is the
// one row that camposHojaOrden does not lay out; the dialog builds that input itself.
const CampoFormulario kCampos[] = {
    {"campoOrden", &FormularioMarcarEnUso::orden},
    {"campoParteNumero", &FormularioMarcarEnUso::parteNumero},
    {"campoParteNombre", &FormularioMarcarEnUso::parteNombre},
    {"campoCliente", &FormularioMarcarEnUso::cliente},
    {"campoPO", &FormularioMarcarEnUso::po},
    {"campoLote", &FormularioMarcarEnUso::lote},
    {"campoPiezas", &FormularioMarcarEnUso::piezas},
    {"campoCiclo", &FormularioMarcarEnUso::ciclo},
    {"campoCavidades", &FormularioMarcarEnUso::cavidades},
    {"campoDisparo", &FormularioMarcarEnUso::disparo},
    {"campoRequerido", &FormularioMarcarEnUso::requerido},
    {"campoWorkCenter", &FormularioMarcarEnUso::workCenter},
    {"campoNota", &FormularioMarcarEnUso::nota},
};

} // namespace

// Gives the texts exactly as they stand in the inputs, untrimmed. A field whose input is not in
// the dialog keeps the default of FormularioMarcarEnUso.
FormularioMarcarEnUso leerFormularioMarcar(const Dialogo* d) {
    FormularioMarcarEnUso f;
    for (const CampoFormulario& c : kCampos)
        if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(c.nombre))) f.*c.miembro = e->text();
    return f;
}

// Writes every field, empty ones too, so a caller that wants to keep what was typed must start
// from leerFormularioMarcar and change that. The read-only order input is also written: read-only
// stops typing, not setText.
void escribirFormularioMarcar(Dialogo* d, const FormularioMarcarEnUso& f) {
    for (const CampoFormulario& c : kCampos)
        if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(c.nombre))) e->setText(f.*c.miembro);
}

// The names given here must match kCampos, or the typed value would never reach the form data.
// `requerido` is the text the required-pounds field starts with.
void camposHojaOrden(QVBoxLayout* col, const QString& requerido) {
    QLabel* titulo = partes::etiqueta(textoIdioma("Order details - from the order sheet (optional)",
                                                  "Datos de la orden - de la hoja de orden (opcional)"),
                                      10, true, tema::rojo);
    col->addWidget(titulo);
    campo(col, QStringLiteral("campoParteNumero"), textoIdioma("Part #", "Parte #"));
    campo(col, QStringLiteral("campoParteNombre"), textoIdioma("Part name", "Nombre de la parte"));
    campo(col, QStringLiteral("campoCliente"), textoIdioma("Client", "Cliente"));
    campo(col, QStringLiteral("campoPO"), QStringLiteral("PO"));
    campo(col, QStringLiteral("campoLote"), textoIdioma("Lot (FG / job lot)", "Lote (FG / lote de trabajo)"));
    campo(col, QStringLiteral("campoPiezas"), textoIdioma("Pieces", "Piezas"), {}, true);
    campo(col, QStringLiteral("campoCiclo"), textoIdioma("Cycle time", "Tiempo de ciclo"));
    campo(col, QStringLiteral("campoCavidades"), textoIdioma("Cavities", "Cavidades"), {}, true);
    campo(col, QStringLiteral("campoDisparo"), textoIdioma("Shot weight", "Peso del disparo"));
    campo(col, QStringLiteral("campoRequerido"), textoIdioma("Material required (lb)", "Material requerido (lb)"),
          requerido, true);
    campo(col, QStringLiteral("campoWorkCenter"), textoIdioma("Work center", "Centro de trabajo"));
    campo(col, QStringLiteral("campoNota"), textoIdioma("Note", "Nota"));
}

QLabel* etiquetaCampoMarcar(QVBoxLayout* col, const QString& texto) {
    QLabel* l = partes::etiqueta(texto, 9, false, tema::blanco(0.7));
    col->addWidget(l);
    return l;
}

namespace {

// The order search of the dialog: the delivered order fills the order sheet's fields.
QCoro::Task<void> buscarOrdenEntregada(QPointer<Dialogo> d, QString entregada) {
    // The user can close the dialog while the order picker is open, so the dialog is held by a
    // QPointer, which turns null when the dialog is destroyed.
    QCoro::Task<std::shared_ptr<OrdenProduccion>> eleccion = elegirOrdenExistente();
    const std::shared_ptr<OrdenProduccion> o = co_await std::move(eleccion);
    // Checked after the wait and before any use of d. A null order means there is nothing to fill
    // from.
    if (!d || !o) co_return;
    // Read only now, after the wait, so that the fields llenarDesdeOrden leaves alone go back with
    // their current text.
    FormularioMarcarEnUso f = leerFormularioMarcar(d);
    // On an error the form is not written back, so the inputs stay as they were even if f was
    // partly filled.
    if (const std::optional<QString> error = llenarDesdeOrden(f, *o, entregada)) {
        d->mostrarError(*error);
        co_return;
    }
    escribirFormularioMarcar(d, f);
}

// Puts a lock icon beside w, on the left when `delante` is true. The stretch of 1 gives w the
// spare width, and w becomes a child of the returned row once the row has its layout, so the
// caller only has to place the row.
QWidget* conCandado(QWidget* w, bool delante) {
    auto* fila = new QWidget;
    auto* h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    QLabel* candado = tema::etiquetaIcono(QStringLiteral("lock"), 18, tema::blanco(0.6));
    if (delante) h->addWidget(candado);
    h->addWidget(w, 1);
    if (!delante) h->addWidget(candado);
    return fila;
}

// What "Mark in use" took from the dialog.
struct Tomado {
    DatosMarcarEnUso datos;
    // Null when no mould was chosen and also when the mould is still to be created; the name of a
    // new mould travels apart, as moldeNuevo.
    std::shared_ptr<Molde> molde;
};

// The set-up must not load a machine that another device put in use meanwhile, nor an order
// closed meanwhile: tells the user and gives false.
QCoro::Task<bool> sigueDisponible(std::shared_ptr<Maquina> maquina, const QString& numeroOrden,
                                  std::shared_ptr<OrdenProduccion>& orden) {
    // The shared pointer keeps the object alive after the machine is deleted elsewhere, so a valid
    // pointer proves nothing and the deletion has to be asked for. It comes before the in-use
    // check so that a deleted machine gets its own message.
    if (Nube::_retirado(maquina.get())) {
        QCoro::Task<void> aviso =
            dialogoMensaje(textoIdioma("Machine not set up", "Máquina no dada de alta"),
                           textoIdioma("Machine ", "La máquina ") + maquina->nombre +
                               textoIdioma(" was deleted on another device. Nothing was changed.",
                                           " se eliminó en otro dispositivo. No se cambió nada."));
        co_await std::move(aviso);
        co_return false;
    }
    // Reads the shared machine object itself, not a copy made before the questions, so a change
    // made to it meanwhile shows here.
    if (maquina->enUso) {
        QCoro::Task<void> aviso = dialogoMensaje(
            textoIdioma("Machine not set up", "Máquina no dada de alta"),
            textoIdioma("Machine ", "La máquina ") + maquina->nombre +
                textoIdioma(" was put in use on another device meanwhile: ",
                            " se puso en uso en otro dispositivo mientras tanto: ") +
                maquina->textoUso() + textoIdioma(". Nothing was changed.", ". No se cambió nada."));
        co_await std::move(aviso);
        co_return false;
    }
    // Replaces the caller's pointer, so the decision carries the order as the search finds it now,
    // or null when the number finds none.
    orden = ordenPorNumero(numeroOrden);
    if (ordenCerrada(orden.get())) {
        QCoro::Task<void> aviso = avisarOrdenCerrada70(orden);
        co_await std::move(aviso);
        co_return false;
    }
    co_return true;
}

} // namespace

// Only gathers answers in a local decision and writes nothing to the machine, mould or order, so
// each early nullopt just drops them. The parameters are taken by value because the coroutine is
// suspended during the questions and a reference could outlive what it refers to.
QCoro::Task<std::optional<DecisionMontaje>> decidirMontaje(std::shared_ptr<Maquina> maquina,
                                                           std::shared_ptr<Molde> moldeTomado,
                                                           bool transferenciaConfirmada, QString numeroOrden,
                                                           std::function<bool()> sigue) {
    // 1.-2. A closed order is not loaded again; a found order gives its stored number.
    DecisionMontaje decision;
    decision.orden = ordenPorNumero(numeroOrden);
    if (ordenCerrada(decision.orden.get())) {
        QCoro::Task<void> aviso = avisarOrdenCerrada70(decision.orden);
        co_await std::move(aviso);
        co_return std::nullopt;
    }
    // A number without an order record still goes through the next check, since that one compares
    // the numbers stored on the machines, not the order records.
    const QString numero = decision.orden ? decision.orden->numeroOrden.texto() : recortar(numeroOrden);

    // 3. An order that runs on another machine needs an administrator's consent.
    if (const std::optional<QString> otra = ordenEnOtraMaquina(numero, maquina->nombre)) {
        QCoro::Task<std::optional<QString>> autorizacion = autorizarOrdenCompartida(numero, *otra);
        const std::optional<QString> autorizador = co_await std::move(autorizacion);
        // Without an authoriser sigue() is not asked at all; a refusal and a screen that has gone
        // both end the set-up.
        if (!autorizador || !sigue()) co_return std::nullopt;
        decision.otraMaquina = *otra;
        decision.compartida = true;
        decision.autorizador = *autorizador;
    }

    // 4. The mould transfer, unless it was asked before.
    if (!transferenciaConfirmada) {
        // Called whether or not a mould was chosen, so moldeTomado can be null here. Only a true
        // answer lets the set-up go on.
        QCoro::Task<bool> transferencia = confirmarTransferenciaMolde70(moldeTomado, maquina->nombre);
        const bool si = co_await std::move(transferencia);
        if (!si || !sigue()) co_return std::nullopt;
    }

    // 5. The watcher of an automatic machine.
    if (maquina->esAutomatica78()) {
        // An automatic machine is not loaded without a watcher: dismissing this choice stops the
        // whole set-up.
        QCoro::Task<std::optional<QString>> eleccion = elegirVigilante78();
        decision.vigilante = co_await std::move(eleccion);
        if (!decision.vigilante || !sigue()) co_return std::nullopt;
    }

    // The questions took time: another device may have loaded the machine or closed the order.
    QCoro::Task<bool> revision = sigueDisponible(maquina, numero, decision.orden);
    const bool disponible = co_await std::move(revision);
    if (!disponible) co_return std::nullopt;
    co_return decision;
}

// Everything up to mostrarDialogo only builds widgets, and the one call that applies the set-up is
// aplicarMontaje at the end. The parameters are copies because the function stays suspended while
// the dialog is open.
QCoro::Task<bool> configurarMaquinaDesdeSalida(std::shared_ptr<Maquina> maquina,
                                               std::shared_ptr<Usuario> usuario,
                                               std::shared_ptr<MaterialDravont> material,
                                               std::shared_ptr<Molde> molde, QString textoMolde,
                                               bool transferenciaConfirmada, QString numeroOrden,
                                               std::optional<double> ordenRequiere) {
    // Ends without a message when one of these is missing. A null molde is allowed and means that
    // none from the list was delivered.
    if (!maquina || !usuario || !material) co_return false;
    // True for a delivered mould of either kind, one from the list or one known only by its typed
    // name.
    const bool bloqueado = molde || !recortar(textoMolde).isEmpty();
    // A mould from the list wins over the text. With molde null and the text " Tapa 20 " this
    // gives "Tapa 20", the name of the mould to create.
    const QString moldeNuevo = molde ? QString() : recortar(textoMolde);
    // A copy, because the rows of the mould list are turned back into moulds by position. If
    // listaMoldes changed while the dialog was open, a row could otherwise stand for another
    // mould.
    const QList<std::shared_ptr<Molde>> moldes = listaMoldes;

    auto* d = new Dialogo(QStringLiteral("Mark ") + maquina->nombre + QStringLiteral(" in use"));
    d->setObjectName(QStringLiteral("dialogoMarcarEnUso"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);

    // 1. The delivered order, locked; the search may fill the order sheet from it.
    etiquetaCampoMarcar(col, textoIdioma("Order # *", "Orden # *"));
    auto* orden = new QLineEdit(numeroOrden);
    orden->setObjectName(QStringLiteral("campoOrden"));
    // Read-only rather than disabled, so the text can still be selected and copied.
    orden->setReadOnly(true);
    auto* filaOrden = new QWidget;
    auto* h = new QHBoxLayout(filaOrden);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(tema::etiquetaIcono(QStringLiteral("lock"), 18, tema::blanco(0.6)));
    h->addWidget(orden, 1);
    auto* buscar = new QToolButton;
    buscar->setObjectName(QStringLiteral("botonBuscarOrden"));
    buscar->setIcon(tema::icono(QStringLiteral("search"), 20, tema::blanco(0.85)));
    buscar->setToolTip(textoIdioma("Search existing orders", "Buscar en las órdenes existentes"));
    buscar->setCursor(Qt::PointingHandCursor);
    h->addWidget(buscar);
    col->addWidget(filaOrden);
    linea(col, QStringLiteral("pistaOrden"),
          textoIdioma("Delivered in the stock out - locked", "Entregada en la salida - bloqueada"));
    const QPointer<Dialogo> dp(d);
    // The returned task is dropped on purpose of the event handler: a QCoro task starts at once
    // and runs on by itself. With d as context, the connection ends with the dialog.
    QObject::connect(buscar, &QToolButton::clicked, d,
                     [dp, numeroOrden] { buscarOrdenEntregada(dp, numeroOrden); });

    // 2. The mould the set-up will create.
    if (!molde && !moldeNuevo.isEmpty()) {
        auto* caja = new QFrame;
        caja->setObjectName(QStringLiteral("lineaMoldeNuevo"));
        // The selector names the object because QLabel derives from QFrame: a bare QFrame rule
        // would draw the border around the labels inside as well.
        caja->setStyleSheet(
            QStringLiteral("QFrame#lineaMoldeNuevo { border: 1px solid %1; border-radius: 6px; }")
                .arg(tema::css(tema::blanco(0.3))));
        auto* hl = new QHBoxLayout(caja);
        hl->setContentsMargins(8, 6, 8, 6);
        hl->addWidget(tema::etiquetaIcono(QStringLiteral("lock"), 16, tema::blanco(0.6)));
        QLabel* t = partes::etiqueta(
            textoIdioma("Mold", "Molde") + QStringLiteral(": ") + moldeNuevo + QStringLiteral(" (") +
                textoIdioma("new: it will be created on this machine", "nuevo: se creará en esta máquina") +
                QStringLiteral(")"),
            10, false);
        t->setObjectName(QStringLiteral("textoMoldeNuevo"));
        // The name was typed by a user; as plain text, characters such as "<b>" are shown as they
        // are instead of being read as markup.
        t->setTextFormat(Qt::PlainText);
        hl->addWidget(t, 1);
        col->addWidget(caja);
    }

    // 3. The mould list, locked when the stock-out delivered a mould.
    etiquetaCampoMarcar(col, textoIdioma("Mold (optional)", "Molde (opcional)"));
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("listaMoldeMarcar"));
    // With a fixed minimum of 20 characters, a long mould title does not set the width of the
    // dialog.
    lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lista->setMinimumContentsLength(20);
    lista->view()->setTextElideMode(Qt::ElideRight);
    // Takes row 0, so the mould at index k of `moldes` stands in row k + 1.
    lista->addItem(textoIdioma("No mold", "Sin molde"));
    for (const auto& m : moldes)
        lista->addItem(tituloMoldeSalida(*m));
    // The third mould has index 2 and selects row 3. A delivered mould that is not in the copy has
    // index -1 and selects row 0, but the accept action still takes `molde` itself, not the row.
    lista->setCurrentIndex(molde ? int(moldes.indexOf(molde)) + 1 : 0);
    lista->setEnabled(!bloqueado);
    col->addWidget(lista);
    if (bloqueado)
        linea(col, QStringLiteral("pistaMolde"),
              textoIdioma("Delivered in the stock out - locked", "Entregado en la salida - bloqueado"));

    // 4. The material, locked.
    etiquetaCampoMarcar(col, textoIdioma("Material / product running", "Material / producto en curso"));
    // For display only: this name is not in kCampos, and the set-up uses the `material` pointer.
    auto* mat = new QLineEdit(material->codigo + QStringLiteral(" - ") + material->nombreCompleto());
    mat->setObjectName(QStringLiteral("campoMaterial"));
    mat->setReadOnly(true);
    col->addWidget(conCandado(mat, false));
    linea(col, QStringLiteral("pistaMaterial"),
          textoIdioma("Delivered in the stock out - locked", "Entregado en la salida - bloqueado"));

    // 5.-17. The order sheet.
    camposHojaOrden(col, requeridoInicial(ordenRequiere));
    ponerDesplazable(d, contenido);

    // Shared between the accept action, which fills it, and this coroutine, which reads it after
    // the dialog ends. The action captures by copy, so a plain optional would be filled in the
    // action's copy and never seen here.
    auto tomado = std::make_shared<std::optional<Tomado>>();
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
    accionPrincipal(d, textoIdioma("Mark in use", "Marcar en uso"), [=] {
        const FormularioMarcarEnUso f = leerFormularioMarcar(d);
        // Returning without responder keeps the dialog open with everything typed still in place.
        if (recortar(f.orden).isEmpty()) {
            d->mostrarError(textoIdioma("Order # is required", "El # de orden es obligatorio"));
            return;
        }
        const int i = lista->currentIndex();
        // Row 3 gives moldes.at(2); row 0 and the -1 of an empty selection give null. When the
        // mould is locked this choice is ignored and the delivered mould stands, null for a new
        // one.
        std::shared_ptr<Molde> elegido = i >= 1 && i <= moldes.size() ? moldes.at(i - 1) : nullptr;
        *tomado = Tomado{leerMarcarEnUso(f, numeroOrden), bloqueado ? molde : elegido};
        quitarFoco();
        d->responder(true);
    });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // No answer means the dialog was cancelled or dismissed. The second test guards the
    // dereference below.
    if (!r || !*tomado) co_return false;
    // From here on the copied values are used and no widget is read, so nothing below depends on
    // the dialog still existing.
    const DatosMarcarEnUso datos = (*tomado)->datos;
    const std::shared_ptr<Molde> moldeTomado = (*tomado)->molde;

    // The `sigue` given here agrees each time, so on this path only the questions and checks
    // themselves can stop the set-up.
    QCoro::Task<std::optional<DecisionMontaje>> preguntas =
        decidirMontaje(maquina, moldeTomado, transferenciaConfirmada, datos.orden, [] { return true; });
    const std::optional<DecisionMontaje> decision = co_await std::move(preguntas);
    if (!decision) co_return false;

    // An ordinary variable name: C++ gives `final` a special meaning only in class and virtual
    // function declarations.
    DatosMarcarEnUso final = datos;
    if (decision->orden) final.orden = decision->orden->numeroOrden;
    // A mould to create arrives as a null moldeTomado with its name in moldeNuevo; for a mould
    // from the list moldeNuevo is empty.
    aplicarMontaje(*maquina, *usuario, *material, moldeTomado, moldeNuevo, final, *decision);
    co_return true;
}

// Only asks: the machine is not changed here, and the caller has to act on the answer. Without a
// machine there is no question and the result is true, as for a dismissed one.
QCoro::Task<bool> preguntarCorriendoOPausa(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return true;
    auto* d = new Dialogo(
        textoIdioma(QStringLiteral("Machine ") + maquina->nombre + QStringLiteral(" is set up"),
                    QStringLiteral("La máquina ") + maquina->nombre + QStringLiteral(" quedó dada de alta")));
    d->setObjectName(QStringLiteral("dialogoCorriendoOPausa"));
    QLabel* l = partes::etiqueta(
        textoIdioma("Does the machine stay running or paused?", "¿La máquina queda corriendo o en pausa?"),
        10, false);
    d->cuerpo()->addWidget(l);
    d->agregarAccion(textoIdioma("Paused", "En pausa"), [d] { d->responder(false); });
    accionPrincipal(d, textoIdioma("Running", "Corriendo"), [d] { d->responder(true); });
    QCoro::Task<std::optional<bool>> espera = mostrarDialogoDe<bool>(d);
    const std::optional<bool> r = co_await std::move(espera);
    // "Paused" arrives as a set optional holding false, so value_or leaves it alone; only a
    // missing answer becomes true.
    co_return r.value_or(true);
}
