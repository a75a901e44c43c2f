/*
 * Shows one production order and runs its actions as coroutines that wait on dialogs. refrescar()
 * has construir() build the content anew from the order record, the lists and the user's role, and
 * the buttons made there call the methods of m_estado. Sending, cancelling and completing share
 * one path: _ordenSigue(), the questions, _ordenSigue() again, then the write and a redraw. The
 * screen can go away during a wait, so these methods hold the order in a shared pointer of their
 * own and test a QPointer to the screen with sigue() before touching it again.
 */
#include "detalleorden.h"

#include "hojaproduccion.h"

#include "cicloorden.h"

#include <machines/detallemaquina.h>
#include <machines/formulariocorreccion.h>
#include <machines/panelproduccion.h>
#include <machines/paro.h>
#include <machines/reglasparo.h>
#include <materials/corrida.h>
#include <materials/reglascorrida.h>
#include <model/busquedas.h>
#include <model/listas.h>
#include <shell/barra.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace detalle;

namespace {

// The pointer is tested first: a QPointer turns null when its widget is destroyed, so
// estaMostrada() is not handed a dead screen. A screen that still exists but is no longer shown
// also gives false, which ends the action that was waiting.
bool sigue(const QPointer<PantallaDetalleOrden>& p) {
    return p && estaMostrada(p);
}

// Decides which notice _ordenSigue() gives. The words are compared exactly, so "Canceled" counts
// as closed while "Pending", "Running" or an unknown word does not.
bool cerrada(const QString& estado) {
    return estado == QLatin1String("Completed") || estado == QLatin1String("Canceled");
}

// One machine of the send chooser: its name and, below it, what it runs or "Available".
QPushButton* filaMaquina(const Maquina& m, int indice, Dialogo* d) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("filaMaquina"));
    b->setProperty("maquina", m.nombre);
    b->setAccessibleName(m.nombre);
    b->setCursor(Qt::PointingHandCursor);
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(12, 6, 12, 6);
    l->setSpacing(0);
    QLabel* nombre = partes::etiqueta(m.nombre, 11, true);
    // Plain text shows a name holding markup characters as it was typed; a QLabel left to itself
    // may take it for rich text.
    nombre->setTextFormat(Qt::PlainText);
    QLabel* uso = partes::etiqueta(m.enUso ? m.textoUso() : QStringLiteral("Available"), 9, false,
                                   m.enUso ? tema::rojo : tema::blanco(0.6));
    uso->setTextFormat(Qt::PlainText);
    l->addWidget(nombre);
    l->addWidget(uso);
    // A push button takes its size hint from its own text and icon, which are empty here, and not
    // from a layout placed inside it. Without this minimum the two labels could be cut off.
    b->setMinimumHeight(l->sizeHint().height());
    // The answer is the row's index, which _elegirMaquina() looks up in its own copy of the list.
    // With the dialog as context object, the connection ends when the dialog is destroyed.
    QObject::connect(b, &QPushButton::clicked, d, [d, indice] { d->responder(indice); });
    return b;
}

} // namespace

// ---- the state

bool _PantallaDetalleOrdenState::puedeEditar() const {
    // Looks at the role only; the order's state is tested apart, in construir() for the buttons
    // and in _ordenSigue() for the actions.
    return puedeEditarRol(w->usuario->rol);
}

// Uses nothing of the screen, so it can finish after the screen is gone. The texts come by value
// because a coroutine keeps copies of such parameters across its wait, where references could
// dangle.
QCoro::Task<void> _PantallaDetalleOrdenState::_aviso(QString titulo, QString texto) {
    auto* d = new Dialogo(titulo);
    d->setObjectName(QStringLiteral("avisoOrden"));
    QLabel* t = partes::etiqueta(texto, 10, false, tema::blanco(0.85));
    t->setObjectName(QStringLiteral("textoAviso"));
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    d->agregarAccion(QStringLiteral("OK"), [d] { d->responder(true); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);
}

// Asks estadoActualOrden() for the state. Take `esperado` as "Pending": a result of "Pending"
// gives true with no notice, "Completed" opens the closed-order notice and waits for it, and
// "Running" shows only the snack bar, which is not waited for. Callers must test sigue()
// themselves after a true answer.
QCoro::Task<bool> _PantallaDetalleOrdenState::_ordenSigue(QString esperado) {
    // Taken before the first wait, because `w` is a plain pointer and would not show that the
    // screen was destroyed meanwhile.
    QPointer<PantallaDetalleOrden> self(w);
    const std::shared_ptr<OrdenProduccion> orden = w->orden;
    const std::optional<QString> estado = estadoActualOrden(*orden);
    // Gone from the list: never written back (the navigator closes the screen and says why).
    if (!estado) co_return false;
    if (*estado == esperado) co_return true;
    if (cerrada(*estado)) {
        QCoro::Task<void> aviso = avisarOrdenCerrada70(orden);
        co_await std::move(aviso);
    } else {
        mostrarSnackBar(textoIdioma("This order changed on another device. Nothing was saved.",
                                    "Esta orden cambió en otro dispositivo. No se guardó nada."));
    }
    // The closed-order notice may have outlasted the screen, hence the test. The redraw replaces
    // buttons that belonged to the earlier state; the answer is false whether or not it takes
    // place.
    if (sigue(self)) self->refrescar();
    co_return false;
}

QCoro::Task<std::shared_ptr<Maquina>> _PantallaDetalleOrdenState::_elegirMaquina() {
    // A copy, so that an index answered later still means the machine shown in that row even if
    // listaMaquinas changes while the dialog is open. The shared pointers also keep those machines
    // alive.
    const QList<std::shared_ptr<Maquina>> maquinas = listaMaquinas;
    auto* d = new Dialogo(textoIdioma("Send to machine", "Enviar a máquina"));
    d->setObjectName(QStringLiteral("dialogoElegirMaquina"));
    QList<QWidget*> filas;
    for (int i = 0; i < maquinas.size(); ++i)
        filas.append(filaMaquina(*maquinas.at(i), i, d));
    camposdialogo::ponerFilas(d, filas);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<int>> espera = mostrarDialogoDe<int>(d);
    const std::optional<int> i = co_await std::move(espera);
    // Closing without an answer gives an empty optional and so a null machine. The range test
    // keeps at() within the list: with three machines only 0, 1 and 2 pass.
    if (!i || *i < 0 || *i >= maquinas.size()) co_return std::shared_ptr<Maquina>();
    co_return maquinas.at(*i);
}

// Gathers every answer in local variables and writes only at the end, so leaving at any earlier
// step changes neither the order nor the machine. The numbered steps run from checks that need no
// question to those that ask for a person.
QCoro::Task<void> _PantallaDetalleOrdenState::_enviarAMaquina() {
    QPointer<PantallaDetalleOrden> self(w);
    const std::shared_ptr<OrdenProduccion> orden = w->orden;
    const std::shared_ptr<Usuario> usuario = w->usuario;
    const QString pendiente = QStringLiteral("Pending");
    QCoro::Task<bool> antes = _ordenSigue(pendiente);
    if (!co_await std::move(antes) || !sigue(self)) co_return;

    // 1.-2. The order's machine, or the one chosen.
    std::shared_ptr<Maquina> maquina;
    // An order that already names a machine skips the chooser. If no machine of that name is found
    // the send stops with a notice; it does not fall back to letting the user choose another.
    if (!orden->maquina.isEmpty()) {
        maquina = maquinaPorNombre(orden->maquina);
        if (!maquina) {
            const AvisoOrden a = avisoMaquinaNoEncontrada(orden->maquina);
            QCoro::Task<void> aviso = _aviso(a.titulo, a.texto);
            co_await std::move(aviso);
            co_return;
        }
    } else {
        QCoro::Task<std::shared_ptr<Maquina>> eleccion = _elegirMaquina();
        maquina = co_await std::move(eleccion);
        if (!maquina || !sigue(self)) co_return;
    }

    // 3.-4. A machine in use, or a mould held by another machine, stops the send. Asked again
    // after the questions: another device may have loaded the machine or the mould meanwhile.
    const auto impedimento = [orden, maquina]() -> std::optional<AvisoOrden> {
        if (Nube::_retirado(maquina.get())) return avisoMaquinaNoEncontrada(maquina->nombre);
        if (std::optional<AvisoOrden> a = avisoMaquinaEnUso(*maquina)) return a;
        const std::shared_ptr<Molde> molde = moldeDeOrdenEnviada(*orden);
        return avisoMoldeEnOtraMaquina(molde.get(), *maquina);
    };
    if (const std::optional<AvisoOrden> a = impedimento()) {
        QCoro::Task<void> aviso = _aviso(a->titulo, a->texto);
        co_await std::move(aviso);
        co_return;
    }

    // 5. An order that another machine runs needs an administrator.
    EnvioOrden envio;
    // Without another machine running this order number, no authorisation is asked for. Otherwise
    // a missing authoriser ends the send, and both the other machine's name and the authoriser
    // travel on to enviarOrdenAMaquina().
    if (const std::optional<QString> otra = ordenEnOtraMaquina(orden->numeroOrden, maquina->nombre)) {
        QCoro::Task<std::optional<QString>> autorizacion =
            autorizarOrdenCompartida(orden->numeroOrden, *otra);
        const std::optional<QString> autorizador = co_await std::move(autorizacion);
        if (!autorizador || !sigue(self)) co_return;
        envio.otraMaquina = *otra;
        envio.autorizador = *autorizador;
    }
    // 6. An automatic machine needs its watcher.
    if (maquina->esAutomatica78()) {
        QCoro::Task<std::optional<QString>> eleccion = elegirVigilante78();
        envio.vigilante = co_await std::move(eleccion);
        if (!envio.vigilante || !sigue(self)) co_return;
    }

    // Each path to this point has tested sigue(self) since its last wait, so `self` can be used
    // here. The state is read again because the dialogs may have stayed open while the order was
    // sent or cancelled elsewhere.
    QCoro::Task<bool> despues = self->m_estado._ordenSigue(pendiente);
    if (!co_await std::move(despues) || !sigue(self)) co_return;
    if (const std::optional<AvisoOrden> a = impedimento()) {
        QCoro::Task<void> aviso = self->m_estado._aviso(a->titulo, a->texto);
        co_await std::move(aviso);
        co_return;
    }
    // Nothing is awaited between the last impedimento() and this write, so no other event handled
    // by this thread can load the machine or move the mould in between.
    enviarOrdenAMaquina(*orden, *maquina, *usuario, envio);
    self->refrescar();
}

// Works only from "Pending"; once an order is running, _ordenSigue() refuses and tells the user.
// The confirmation is followed by a second check, as the order may have been sent to a machine
// while the question was open.
QCoro::Task<void> _PantallaDetalleOrdenState::_cancelarOrden() {
    QPointer<PantallaDetalleOrden> self(w);
    const std::shared_ptr<OrdenProduccion> orden = w->orden;
    const QString pendiente = QStringLiteral("Pending");
    QCoro::Task<bool> antes = _ordenSigue(pendiente);
    if (!co_await std::move(antes) || !sigue(self)) co_return;

    auto* d = new Dialogo(textoIdioma("Cancel order", "Cancelar orden"));
    d->setObjectName(QStringLiteral("dialogoCancelarOrden"));
    QLabel* t = partes::etiqueta(textoCancelarOrden(*orden), 10, false, tema::blanco(0.85));
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    // Answers false, whereas closing the dialog in another way may leave no answer at all.
    // value_or(false) below treats both as keeping the order, so only an explicit true cancels it.
    d->agregarAccion(textoIdioma("Keep order", "Mantener orden"), [d] { d->responder(false); });
    camposdialogo::accionPrincipal(d, textoIdioma("Cancel order", "Cancelar orden"),
                                   [d] { d->responder(true); });
    QCoro::Task<std::optional<bool>> pregunta = mostrarDialogoDe<bool>(d);
    const std::optional<bool> si = co_await std::move(pregunta);
    if (!si.value_or(false) || !sigue(self)) co_return;

    QCoro::Task<bool> despues = self->m_estado._ordenSigue(pendiente);
    if (!co_await std::move(despues) || !sigue(self)) co_return;
    cancelarOrden(*orden);
    self->refrescar();
}

// Works only from "Running". The dialog collects the leftover material and its location, and
// completarOrden() gets them only after revisarParo() has accepted them and the order's state has
// been checked again.
QCoro::Task<void> _PantallaDetalleOrdenState::_completarOrden() {
    QPointer<PantallaDetalleOrden> self(w);
    const std::shared_ptr<OrdenProduccion> orden = w->orden;
    const std::shared_ptr<Usuario> usuario = w->usuario;
    const QString corriendo = QStringLiteral("Running");
    QCoro::Task<bool> antes = _ordenSigue(corriendo);
    if (!co_await std::move(antes) || !sigue(self)) co_return;

    // May be null when the order's machine is not found. The completion still goes on; only the
    // dialog's title loses the machine's name.
    const std::shared_ptr<Maquina> maquina = maquinaDeOrden(*orden);
    auto* d = new Dialogo(maquina ? QStringLiteral("Complete order - ") + maquina->nombre
                                  : textoIdioma("Complete order", "Completar orden"));
    d->setObjectName(QStringLiteral("dialogoCompletarOrden"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    camposdialogo::linea(col, "textoOrden",
                         QStringLiteral("Order #") + orden->numeroOrden + QStringLiteral(" - ") +
                             orden->cliente);
    QLineEdit* sobrante = camposdialogo::campo(
        col, QStringLiteral("campoSobrante"),
        textoIdioma("Leftover material to return (lb)", "Material sobrante a devolver (lb)"), {}, true);
    QLineEdit* ubicacion = camposdialogo::campo(col, QStringLiteral("campoUbicacion"),
                                                textoIdioma("Leftover location", "Ubicación del sobrante"));
    camposdialogo::ponerDesplazable(d, contenido);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        camposdialogo::quitarFoco();
        d->cerrarSinRespuesta();
    });
    // The button's handler holds copies of what it captures, so the checked values travel back
    // through this shared box. It stays empty until a check succeeds.
    auto datos = std::make_shared<std::optional<DatosParo>>();
    d->agregarAccionEnColor(textoIdioma("Complete order", "Completar orden"), tema::navy, [=] {
         // The leftover's checks are those of a completion at the machine.
         FormularioParo f;
         f.sobrante = sobrante->text();
         f.ubicacion = ubicacion->text();
         const RevisionParo r = revisarParo(f, true);
         // A failed check shows its error and returns without answering, so the dialog stays open
         // with what was typed and the user can correct it.
         if (!r.datos) {
             d->mostrarError(r.error);
             return;
         }
         *datos = r.datos;
         camposdialogo::quitarFoco();
         d->responder(true);
     })->setObjectName(QStringLiteral("botonConfirmar"));
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Needs both an answer and checked data, since the box is dereferenced further down.
    // Cancelling leaves both empty.
    if (!r || !*datos || !sigue(self)) co_return;

    QCoro::Task<bool> despues = self->m_estado._ordenSigue(corriendo);
    if (!co_await std::move(despues) || !sigue(self)) co_return;
    // The result tells whether the leftover was returned, not whether the order was completed: the
    // screen is redrawn in either case, and a false only adds the notice.
    const bool devuelto = completarOrden(*orden, *usuario, (*datos)->sobrante, (*datos)->ubicacion);
    self->refrescar();
    if (!devuelto) avisarSobranteNoDevuelto();
}

// The correction's own answer is ignored: the screen is redrawn even if nothing was corrected,
// provided it is still shown.
QCoro::Task<void> _PantallaDetalleOrdenState::_editarTurno(std::shared_ptr<RegistroProduccion> registro) {
    QPointer<PantallaDetalleOrden> self(w);
    QCoro::Task<bool> correccion = editarTurnoProduccion(w, w->usuario, std::move(registro));
    co_await std::move(correccion);
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleOrdenState::_abrirMaquina() {
    QPointer<PantallaDetalleOrden> self(w);
    // Looked up again at the click, because the machine may have gone from the list since the
    // button was built; then nothing opens.
    const std::shared_ptr<Maquina> maquina = maquinaDeOrden(*w->orden);
    Navegador* nav = navegador();
    if (!maquina || !nav) co_return;
    QCoro::Task<void> abierta =
        nav->pushAndWait(RutaAnimada(new PantallaDetalleMaquina(maquina, w->usuario)));
    co_await std::move(abierta);
    // The order may have moved on while the machine's screen covered this one, so the panel and
    // buttons are built again on return.
    if (sigue(self)) self->refrescar();
}

// Nothing of the screen is used after the wait, so unlike its neighbours it needs no QPointer; it
// does not redraw either.
QCoro::Task<void> _PantallaDetalleOrdenState::_abrirFichaMaterial() {
    QCoro::Task<void> abierta =
        abrirFichaMaterial(w, materialPorCodigo(w->orden->materialCodigo), w->usuario);
    co_await std::move(abierta);
}

// Pushes the sheet without waiting for it, so no redraw follows from here when it closes.
void _PantallaDetalleOrdenState::_abrirHojaProduccion() {
    const std::shared_ptr<Maquina> maquina = maquinaDeOrden(*w->orden);
    Navegador* nav = navegador();
    if (!maquina || !nav) return;
    nav->push(RutaAnimada(new PantallaHojaProduccion(maquina, w->orden)));
}

// ---- the screen

PantallaDetalleOrden::PantallaDetalleOrden(std::shared_ptr<OrdenProduccion> o, std::shared_ptr<Usuario> u,
                                           QWidget* parent)
    : QWidget(parent)
    , orden(o ? std::move(o) : std::make_shared<OrdenProduccion>())
    , usuario(u ? std::move(u) : std::make_shared<Usuario>()) {
    // The initialisers have replaced a null order or user by an empty record, so the methods
    // dereference both without testing them.
    setObjectName(QStringLiteral("pantallaDetalleOrden"));
    setAutoFillBackground(true);
    // Must come before refrescar() below: construir() calls puedeEditar(), which reads the user
    // through this pointer.
    m_estado.w = this;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(QStringLiteral("Order #") + orden->numeroOrden, [this] {
        // Pops only while this screen is the one shown; a second click on the way out would
        // otherwise close the screen beneath it.
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuario->nombre));
    col->addWidget(barra);
    m_desliza = partes::cuerpoDesplazable(QStringLiteral("cuerpoDetalleOrden"));
    col->addWidget(m_desliza, 1);
    refrescar();
}

// Rebuilding everything is what makes the buttons follow the state. For a user who may edit, a
// "Pending" order offers send and cancel; after a send that leaves it "Running", the same call
// yields the complete button instead.
void PantallaDetalleOrden::refrescar() {
    partes::reemplazarContenido(m_desliza, m_contenido, [this](QWidget* marco) { return construir(marco); });
}

void PantallaDetalleOrden::boton(QVBoxLayout* col, const char* nombre, const QString& texto, bool relleno,
                                 const QColor& color, std::function<void()> accion) {
    auto* b = new QPushButton(texto);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setCursor(Qt::PointingHandCursor);
    // In the outlined style %1 stands twice, for text and border; a single arg() replaces both.
    b->setStyleSheet(
        relleno ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                 "border-radius: 10px; padding: 12px; }")
                      .arg(tema::css(color))
                : QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: bold; "
                                 "border: 1.5px solid %1; border-radius: 10px; padding: 12px; }")
                      .arg(tema::css(color)));
    connect(b, &QPushButton::clicked, this, std::move(accion));
    col->addWidget(b);
}

// Only reads the records. The edit right governs the material link, the shift corrections and the
// send, cancel and complete buttons; the production sheet and the way to the machine are open to
// any role.
QWidget* PantallaDetalleOrden::construir(QWidget* marco) {
    const OrdenProduccion& o = *orden;
    const bool editar = m_estado.puedeEditar();
    auto* contenido = new QWidget(marco);
    contenido->setObjectName(QStringLiteral("contenidoDetalleOrden"));
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    // Heading and state chip.
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(texto("encabezado", QStringLiteral("Order #") + o.numeroOrden, 22, true, Qt::white),
                        1);
    auto* chip = new QLabel(o.estado);
    chip->setObjectName(QStringLiteral("chipEstado"));
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; "
                                       "padding: 3px 10px; font-size: 9pt; font-weight: bold; }")
                            .arg(tema::css(_colorEstadoOrden(o.estado))));
    cabecera->addWidget(chip, 0, Qt::AlignVCenter);
    col->addLayout(cabecera);

    // Data card.
    auto* datos = new Caja("tarjetaDatos", tema::tarjeta, QColor(), 12);
    col->addWidget(datos);
    auto* dc = new QVBoxLayout(datos);
    dc->setContentsMargins(14, 10, 14, 10);
    dc->setSpacing(0);
    for (const FilaOrden& f : filasOrden(o)) {
        if (f.clave == QLatin1String("material")) {
            // Left empty for a user who may not edit, so the material row gets no action to run.
            std::function<void()> abrir;
            if (editar) abrir = [this] { m_estado._abrirFichaMaterial(); };
            filaEnlace(dc, "filaMaterial", f.etiqueta, f.valor, std::move(abrir));
            continue;
        }
        if (QWidget* w = filaDatos(dc, f.etiqueta, f.valor)) w->setProperty("fila", f.clave);
    }

    // Production panel, while the order names a machine.
    const std::shared_ptr<Maquina> maquina = maquinaDeOrden(o);
    const FigurasOrden fig = figurasOrden(o);
    if (!o.maquina.isEmpty()) {
        Caja* panel = caja("panelProduccion", tema::rojo);
        col->addWidget(panel);
        auto* pc = new QVBoxLayout(panel);
        pc->setContentsMargins(14, 12, 14, 14);
        pc->setSpacing(4);
        pc->addWidget(texto("tituloProduccion", QStringLiteral("PRODUCTION - ORDER #") + o.numeroOrden, 12,
                            true, Qt::white));
        Produccion p;
        p.entregado = fig.entregado;
        p.consumido = fig.consumido;
        p.requerido = o.requeridoLb;
        p.piezasHechas = textoPiezasOrden(o, fig.piezas);
        // Progress needs a target. An order for 500 pieces with 200 made passes 200 and 500 on;
        // with a target of 0, the fraction and its text keep their defaults.
        if (o.cantidadPiezas > 0) {
            p.fraccion = fraccionPiezas(fig.piezas, o.cantidadPiezas);
            p.textoProgreso = textoProgresoPiezas(fig.piezas, o.cantidadPiezas, fig.registros.size());
        }
        p.shots = fig.shots;
        p.lineas = lineasTurnoOrden(fig);
        p.editarTurnos = editar;
        // Not the click handler itself but a maker of handlers: given a shift record, it returns
        // the action that corrects that record. The captured shared pointer keeps the record alive
        // as long as the handler exists.
        seccionProduccion(pc, p, [this](std::shared_ptr<RegistroProduccion> r) {
            return [this, r] { m_estado._editarTurno(r); };
        });
    }

    // The buttons.
    if (!fig.registros.isEmpty() && maquina)
        boton(col, "botonHojaProduccion", textoIdioma("Production sheet", "Hoja de producción"), true,
              tema::navy, [this] { m_estado._abrirHojaProduccion(); });
    // The handlers drop the task they get back. A QCoro task starts at once and runs on without
    // its Task object, so the action still goes through its dialogs to the end.
    if (editar && o.estado == QLatin1String("Pending")) {
        boton(col, "botonEnviar", textoIdioma("Send to machine", "Enviar a máquina"), true, tema::rojo,
              [this] { m_estado._enviarAMaquina(); });
        boton(col, "botonCancelar", textoIdioma("Cancel order", "Cancelar orden"), false, tema::blanco(0.7),
              [this] { m_estado._cancelarOrden(); });
    }
    if (editar && o.estado == QLatin1String("Running"))
        boton(col, "botonCompletar", textoIdioma("Complete order", "Completar orden"), true, tema::navy,
              [this] { m_estado._completarOrden(); });
    if (o.estado == QLatin1String("Running") && maquina)
        boton(col, "botonAbrirMaquina", QStringLiteral("Open machine ") + maquina->nombre, false,
              tema::primario, [this] { m_estado._abrirMaquina(); });
    col->addStretch(1);
    return contenido;
}
