/*
 * Builds and runs the screen of one machine, a scrolling page that is rebuilt whole from the
 * machine record when something changes. tile() makes the action buttons, whose handlers start
 * coroutines of the state object; these ask through dialogs, change the shared record and end in
 * refrescar(). A dialog can outlast the screen, so flows such as _liberar() keep a guarded pointer
 * and test it with sigue() before they touch the screen again. Clicks pass through accion(), which
 * counts running handlers so that refrescar() does not delete a widget in the middle of its own
 * click.
 */
#include "detallemaquina.h"

#include "datosorden.h"
#include "dialogomaquina.h"
#include "edicionesturno.h"
#include "formulariocorreccion.h"
#include "historial.h"
#include "liberacion.h"
#include "marcarenuso.h"
#include "operadores.h"
#include "operarios.h"
#include "paro.h"
#include "pausa.h"
#include "registroturno.h"
#include "resumenmaquina.h"

#include <cloud/nube.h>
#include <model/busquedas.h>
#include <orders/hojaproduccion.h>
#include <model/consultas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <orders/ordenmaquina.h>
#include <shell/barra.h>
#include <shell/confirmaradmin.h>
#include <shell/dialogos.h>
#include <shell/flujo.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/seccionfotos.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QCache>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace detalle;

namespace {

// The colours of the screen; red and navy are the theme's.
const QColor kVerde = QColor::fromRgba(0xFF4CAF50);
const QColor kNaranja = QColor::fromRgba(0xFFFF9800);
const QColor kAmbar = QColor::fromRgba(0xFFFFC107);
const QColor kAmbarOscuro = QColor::fromRgba(0xFFFF8F00);
const QColor kTurquesaOscuro = QColor::fromRgba(0xFF00796B);
const QColor kPurpuraOscuro = QColor::fromRgba(0xFF6A1B9A);
const QColor kPurpuraClaro = QColor::fromRgba(0xFFCE93D8);
const QColor kAzulClaro = QColor::fromRgba(0xFF4FC3F7);
const QColor kVerdeClaro = QColor::fromRgba(0xFF9CCC65);

constexpr int kAnchoTile = 108;
// paintEvent divides these 78 pixels: 8 above the icon, 22 for the icon, 3 below it and 6 at the
// bottom, which leaves 39 for the label's lines. A change here or in the label's font size has to
// be checked against that sum.
constexpr int kAltoTile = 78;
constexpr int kAltoFotos = 150;

// True while the screen object exists and is the one being shown. The pointer is tested first
// because it turns null when the widget is deleted; a screen that still exists may have stopped
// being the shown one, which the second test catches.
bool sigue(const QPointer<PantallaDetalleMaquina>& p) {
    return p && estaMostrada(p);
}

// An action tile, painted: the icon above a label of at most two lines, the second cut with
// an ellipsis; filled in its colour with white ink, or outlined in its colour.
class TileAccion : public QAbstractButton {
public:
    TileAccion(const QColor& color, const QString& label, const QString& icono, bool borde)
        : m_color(color)
        , m_icono(icono)
        , m_borde(borde) {
        setText(label);
        setFixedSize(kAnchoTile, kAltoTile);
        setCursor(Qt::PointingHandCursor);
        // Qt repaints a widget with this attribute when the pointer enters or leaves it. The
        // lighter fill that paintEvent picks through underMouse() depends on those repaints.
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPointSize(11);
        f.setBold(true);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline it draws, so the widest one used here, 1.5, reaches 0.75
        // outwards. The inset keeps that half inside the widget, where it is not clipped.
        const QRectF caja = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool sobre = underMouse() || isDown();
        if (m_borde) {
            p.setPen(QPen(m_color, 1.5));
            p.setBrush(sobre ? tema::blanco(0.06) : QColor(Qt::transparent));
        } else {
            p.setPen(QPen(m_color.lighter(135), 1));
            p.setBrush(sobre ? m_color.lighter(115) : m_color);
        }
        p.drawRoundedRect(caja, 12, 12);
        const QColor tinta = m_borde ? m_color : QColor(Qt::white);
        p.setPen(tinta);
        // The icon is a text drawn in the icon font, so the label's own font has to be set again
        // before the lines are drawn.
        p.setFont(tema::fuenteIconos(22));
        p.drawText(QRect(0, 8, width(), 22), Qt::AlignCenter, m_icono);
        p.setFont(font());
        const QFontMetrics fm(font());
        const int ancho = width() - 8;
        // The layout serves only to find where the label breaks. The lines are drawn with drawText
        // afterwards, because the second one may first have to be shortened.
        QTextLayout capa(text(), font());
        QTextOption op(Qt::AlignHCenter);
        op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        capa.setTextOption(op);
        capa.beginLayout();
        QStringList lineas;
        int inicio = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine l = capa.createLine();
            // An invalid line means that the text has run out, so a short label gives one line and
            // is centred as such.
            if (!l.isValid()) break;
            l.setLineWidth(ancho);
            // The second line takes all the rest of the label, not just what fits, so that
            // elidedText has something to cut. If a label of 30 characters breaks after 12, the
            // second line is given the other 18 and ends in an ellipsis when they are too wide.
            const int largo = i == 1 ? int(text().size()) - inicio : l.textLength();
            lineas << text().mid(inicio, largo).trimmed();
            inicio += l.textLength();
        }
        capa.endLayout();
        const int arriba = 8 + 22 + 3;
        const int alto = int(lineas.size()) * fm.lineSpacing();
        // Centres the lines in the room under the icon. With a line spacing of 15, two lines leave
        // 78 - 6 - 33 - 30 = 9 pixels, half of which is 4 in whole numbers, so the first line
        // starts at 37.
        int y = arriba + (height() - 6 - arriba - alto) / 2;
        for (int i = 0; i < lineas.size(); ++i) {
            const QString l = i == 1 ? fm.elidedText(lineas.at(i), Qt::ElideRight, ancho) : lineas.at(i);
            p.drawText(QRect(4, y, ancho, fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, l);
            y += fm.lineSpacing();
        }
    }

private:
    QColor m_color;
    QString m_icono;
    bool m_borde;
};

// A photo fitted whole into its box, rounded; a press opens it. The scaled picture is kept
// with the screen's decoded photo, so a redraw does not scale it again.
template <typename Vista> class FotoAjustada : public QWidget {
public:
    FotoAjustada(std::shared_ptr<Vista> vista, std::function<void()> alPulsar)
        : m_vista(std::move(vista))
        , m_alPulsar(std::move(alPulsar)) {
        setObjectName(QStringLiteral("fotoMaquina"));
        setFixedHeight(kAltoFotos);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The scaled copy is made again only when there is none yet or when it was made for
        // another size. The `Vista` is shared, so two widgets of different sizes showing the same
        // photo replace each other's copy, and each scales again when it is next painted.
        if (m_vista->ajustada.isNull() || m_vista->para != size()) {
            m_vista->ajustada = imagen::ajustar(m_vista->imagen, size(), 10);
            m_vista->para = size();
        }
        QPainter p(this);
        // On a high-density display the pixmap has more pixels than the area it covers. The
        // device-independent size is the one measured in the widget's units, so centring has to
        // use it.
        const QSize t = m_vista->ajustada.deviceIndependentSize().toSize();
        p.drawPixmap((width() - t.width()) / 2, (height() - t.height()) / 2, m_vista->ajustada);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The photo opens on release and only if the pointer is still inside, so pressing and then
        // dragging away cancels. The handler may be empty, in which case a press does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_alPulsar)
            m_alPulsar();
    }

private:
    std::shared_ptr<Vista> m_vista;
    std::function<void()> m_alPulsar;
};

QString textoOperadorFila(const Maquina& m) {
    if (m.operadorActual.isEmpty()) return textoIdioma("No operator registered", "Sin operador registrado");
    QString t = m.operadorActual;
    if (!m.operadorDesde.isEmpty()) t += QStringLiteral(" · since ") + fmtFechaIso(m.operadorDesde);
    return t;
}

// A bare material screen until the materials feature gives its own.
QWidget* fichaMaterialProvisional(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario>) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("fichaMaterial"));
    w->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<QWidget> self(w);
    // The back handler holds a guarded pointer and pops only while this screen is the shown one,
    // so a press that arrives late does not close some other screen.
    col->addWidget(new BarraSuperior(material ? material->nombreCompleto() : QString(), [self] {
        if (Navegador* nav = navegador(); nav && self && estaMostrada(self)) nav->pop();
    }));
    col->addStretch(1);
    return w;
}

} // namespace

// ---- top-level parts

FabricaFichaMaterial& fabricaFichaMaterial() {
    // One instance, made on first use and handed out by reference: assigning to the result of this
    // function replaces the screen that abrirFichaMaterial opens from then on.
    static FabricaFichaMaterial f = fichaMaterialProvisional;
    return f;
}

QCoro::Task<void> abrirFichaMaterial(QWidget*, std::shared_ptr<MaterialDravont> material,
                                     std::shared_ptr<Usuario> usuario) {
    if (!material) {
        mostrarSnackBar(
            textoIdioma("That material is not in the catalog", "Ese material no está en el catálogo"));
        co_return;
    }
    Navegador* nav = navegador();
    // The factory can be replaced through the reference given out above, also by an empty
    // function, and calling an empty std::function throws. It is therefore tested along with the
    // navigator.
    if (!nav || !fabricaFichaMaterial()) co_return;
    // The screen is made just before it is pushed, and the coroutine ends only when pushAndWait
    // does, so a caller may await this to go on after the material screen.
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(fabricaFichaMaterial()(material, usuario)));
    co_await std::move(abierta);
}

// ---- the state

bool _PantallaDetalleMaquinaState::puedeEditar() const {
    return puedeEditarMaquina(w->usuario->rol);
}
bool _PantallaDetalleMaquinaState::puedeOperar() const {
    return puedeOperarMaquina(w->usuario->rol);
}
bool _PantallaDetalleMaquinaState::esAdmin() const {
    return esAdminRol(w->usuario->rol);
}

// The click goes through w->accion(), so each tile made here is counted while its handler runs.
// The button is also the context object of the connection, which therefore ends when a redraw
// deletes the button.
QAbstractButton* _PantallaDetalleMaquinaState::_botonAccion(const QColor& color, const QString& label,
                                                            const QString& icono,
                                                            std::function<void()> accion, bool borde) {
    auto* b = new TileAccion(color, label, icono, borde);
    b->setAccessibleName(label);
    // The painted label can be cut after two lines; the tooltip and the accessible name carry it
    // whole.
    b->setToolTip(label);
    b->setProperty("borde", borde);
    QObject::connect(b, &QAbstractButton::clicked, b, w->accion(std::move(accion)));
    return b;
}

// Answers true at once when the rule lets this user act on the machine. Otherwise it shows the
// reason and answers false once that dialog has closed, so a caller simply stops on false and has
// nothing left to tell the user. A null machine gives false without a dialog. The dialog can stay
// open for a long time, so a caller has to test its screen again after this wait.
QCoro::Task<bool> _PantallaDetalleMaquinaState::_pasarCandadoAutomatica78(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return false;
    if (pasaCandadoAutomatica78(*maquina, *w->usuario)) co_return true;
    auto* d = new Dialogo(textoIdioma("Automatic machine", "Máquina automática"));
    d->setObjectName(QStringLiteral("candadoAutomatica"));
    auto* t = new QLabel(textoCandadoAutomatica78(*maquina));
    t->setObjectName(QStringLiteral("textoCandado"));
    t->setWordWrap(true);
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    d->agregarAccion(QStringLiteral("OK"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);
    co_return false;
}

// Stands in for an action that has no screen to open yet: it tells the user so and changes
// nothing.
void _PantallaDetalleMaquinaState::_proximamente() {
    mostrarSnackBar(textoIdioma("Coming soon", "Próximamente"));
}

QCoro::Task<void> _PantallaDetalleMaquinaState::_marcarEnUso() {
    // The state object is a member of the screen and dies with it, so after a wait `this` and `w`
    // may no longer exist. What is needed later is therefore held in locals, and the screen is
    // reached through `self` once sigue() has accepted it. Keep to this order when adding a step
    // after a co_await.
    QPointer<PantallaDetalleMaquina> self(w);
    // A function and not a plain bool, so that the flow can ask again after each of its own waits.
    // It holds only a guarded pointer and does not keep the screen alive.
    std::function<bool()> mostrada = [self] { return sigue(self); };
    QCoro::Task<void> flujo = marcarMaquinaEnUso(w->maquina, w->usuario, mostrada);
    co_await std::move(flujo);
    // The flow returns no result, so the page is rebuilt whether or not a run was loaded.
    // _registrarOperador awaits this method too and looks at `enUso` afterwards to learn the
    // outcome.
    if (sigue(self)) self->refrescar();
}
// Takes a shift's production from the form to the records. A locked machine gets its own notice
// here in place of the one from _pasarCandadoAutomatica78, and the form is not opened.
QCoro::Task<void> _PantallaDetalleMaquinaState::_registrarTurno(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return;
    QPointer<PantallaDetalleMaquina> self(w);
    if (!pasaCandadoAutomatica78(*maquina, *w->usuario)) {
        QCoro::Task<void> candado = avisoCandadoTurno(maquina);
        co_await std::move(candado);
        co_return;
    }
    QCoro::Task<std::shared_ptr<RegistroProduccion>> formulario = formularioTurno(maquina, w->usuario, w);
    const std::shared_ptr<RegistroProduccion> registro = co_await std::move(formulario);
    if (!registro || !sigue(self)) co_return;
    agregarRegistroTurno(registro);
    // Rebuilt before the notice is shown, so that the page behind it is already up to date while
    // the user reads.
    self->refrescar();
    QCoro::Task<void> aviso = avisoTurnoGuardado(registro);
    co_await std::move(aviso);
}
// Serves two tiles: Stop machine calls it with `completar` false, Complete order with true. The
// lock is passed first, and since its notice may have been open for a while, the screen is tested
// before `self` is read for the machine and the user.
QCoro::Task<void> _PantallaDetalleMaquinaState::_paroMaquina(bool completar) {
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<bool> candado = _pasarCandadoAutomatica78(w->maquina);
    const bool pasa = co_await std::move(candado);
    if (!pasa || !sigue(self)) co_return;
    std::function<bool()> mostrada = [self] { return sigue(self); };
    QCoro::Task<bool> flujo = pararMaquina(self->maquina, self->usuario, completar, mostrada);
    const bool hecho = co_await std::move(flujo);
    // Only a flow that reports success leads to a redraw; after any other answer the page stays as
    // it is.
    if (hecho && sigue(self)) self->refrescar();
}
// Adds nothing to the dialog of the free function: its answer is passed on as it comes, an empty
// optional included. The other _dialogo methods ending in 73 work the same way.
QCoro::Task<std::optional<QString>>
_PantallaDetalleMaquinaState::_dialogoCompletarManual73(std::shared_ptr<Maquina> maquina, double faltan,
                                                        double total) {
    QCoro::Task<std::optional<QString>> dialogo = dialogoCompletarManual73(std::move(maquina), faltan, total);
    co_return co_await std::move(dialogo);
}
// Hands the whole release to liberarMaquina and rebuilds the page only if that answers true. `w`
// is read for the arguments before the first wait, while the screen is certain to exist.
QCoro::Task<void> _PantallaDetalleMaquinaState::_liberar() {
    QPointer<PantallaDetalleMaquina> self(w);
    std::function<bool()> mostrada = [self] { return sigue(self); };
    QCoro::Task<bool> flujo = liberarMaquina(w->maquina, w->usuario, mostrada);
    const bool hecho = co_await std::move(flujo);
    if (hecho && sigue(self)) self->refrescar();
}
QCoro::Task<std::optional<QString>>
_PantallaDetalleMaquinaState::_dialogoMotivoLiberacion73(std::shared_ptr<Maquina> maquina, double faltan,
                                                         double total) {
    QCoro::Task<std::optional<QString>> dialogo = dialogoMotivoLiberacion73(std::move(maquina), faltan, total);
    co_return co_await std::move(dialogo);
}
QCoro::Task<std::optional<DestinoMolde>>
_PantallaDetalleMaquinaState::_dialogoDestinoMolde73(std::shared_ptr<Maquina> maquina, std::shared_ptr<Molde> molde) {
    QCoro::Task<std::optional<DestinoMolde>> dialogo = dialogoDestinoMolde73(std::move(maquina), std::move(molde));
    co_return co_await std::move(dialogo);
}
QCoro::Task<std::optional<QString>>
_PantallaDetalleMaquinaState::_dialogoSobranteLiberacion73(std::shared_ptr<MaterialDravont> material,
                                                           double libras) {
    QCoro::Task<std::optional<QString>> dialogo = dialogoSobranteLiberacion73(std::move(material), libras);
    co_return co_await std::move(dialogo);
}
// Lifts a stop, the state kept in `pausada`. The Resume tile sends the other case, a short pause,
// to _pausaRapida.
QCoro::Task<void> _PantallaDetalleMaquinaState::_reanudar() {
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<bool> candado = _pasarCandadoAutomatica78(w->maquina);
    const bool pasa = co_await std::move(candado);
    // The test belongs after the lock and before the record is read: `self` is null if the screen
    // was deleted in the meantime.
    if (!pasa || !sigue(self)) co_return;
    reanudarParo(*self->maquina);
    self->refrescar();
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_continuarTrabajo() {
    QPointer<PantallaDetalleMaquina> self(w);
    // On an automatic machine only its watcher or an administrator may set it running again.
    QCoro::Task<bool> candado = _pasarCandadoAutomatica78(w->maquina);
    const bool pasa = co_await std::move(candado);
    if (!pasa || !sigue(self)) co_return;
    std::function<bool()> mostrada = [self] { return sigue(self); };
    QCoro::Task<ContinuacionHecha> flujo = continuarTrabajoEn(self->maquina, self->usuario, mostrada);
    const ContinuacionHecha hecha = co_await std::move(flujo);
    // `hecha` decides whether there is anything to redraw; `reactivada` only adds a notice, which
    // comes after the page has been rebuilt.
    if (!hecha.hecha || !sigue(self)) co_return;
    self->refrescar();
    if (hecha.reactivada) avisarReactivacion79();
}
// Works as a switch: it ends the short pause the machine is in, or else asks for a reason and
// starts one. The Pause tile and the Resume tile both lead here, so `pausaCorta` as it stands once
// the lock has been passed decides what happens, not the tile that was pressed.
QCoro::Task<void> _PantallaDetalleMaquinaState::_pausaRapida(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return;
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<bool> candado = _pasarCandadoAutomatica78(maquina);
    const bool pasa = co_await std::move(candado);
    if (!pasa) co_return;
    // Ending a pause needs nothing from the user or the screen, so it is carried out and stored
    // even if the screen has gone during the wait. Starting one is different: it stops below when
    // no reason was given or the screen is no longer shown.
    if (maquina->pausaCorta) {
        terminarPausaCorta(*maquina);
        Nube::guardarMaquina(*maquina);
        if (sigue(self)) self->refrescar();
        co_return;
    }
    QCoro::Task<std::optional<QString>> dialogo = dialogoPausaCorta(*maquina);
    const std::optional<QString> motivo = co_await std::move(dialogo);
    if (!motivo || !sigue(self)) co_return;
    // The start time is taken after the dialog, so the time spent choosing a reason does not count
    // as pause.
    iniciarPausaCorta(*maquina, *motivo, fmtFechaHora(FechaHora::ahora()));
    Nube::guardarMaquina(*maquina);
    self->refrescar();
}
// Sets or clears the waiting status as the dialog answers. Once there is an answer the change is
// made and stored whether or not the screen is still there; only the redraw depends on it. Without
// an answer the record is left alone.
QCoro::Task<void> _PantallaDetalleMaquinaState::_esperaMaquina(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return;
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<std::optional<RespuestaEspera>> dialogo = dialogoEspera(*maquina);
    const std::optional<RespuestaEspera> r = co_await std::move(dialogo);
    if (!r) co_return;
    // An answer that clears the status wins over any reason or note that came with it.
    if (r->quitar)
        quitarEspera(*maquina);
    else
        ponerEspera(*maquina, r->motivo, recortar(r->nota), fmtFechaHora(FechaHora::ahora()));
    Nube::guardarMaquina(*maquina);
    if (sigue(self)) self->refrescar();
}
// One button with two flows. On a machine in use the user takes over the running work, with an
// administrator's name if the rule asks for one. On a free machine the authorised user is
// registered first and then led to load the run, and the registration is taken back if none was
// loaded. Both branches depend on `enUso`: it is read at the start to choose the flow and again
// after the load to judge its result.
QCoro::Task<void> _PantallaDetalleMaquinaState::_registrarOperador() {
    QPointer<PantallaDetalleMaquina> self(w);
    // These local pointers keep the machine and the user alive across the waits below, so the
    // reference `m` stays valid even if the screen is deleted.
    const std::shared_ptr<Maquina> maquina = w->maquina;
    const std::shared_ptr<Usuario> usuario = w->usuario;
    Maquina& m = *maquina;
    const QString u = usuario->nombre;
    if (m.enUso) {
        // Taking over from an operator of this same shift needs an administrator.
        QString autorizador;
        // When no permission is needed `autorizador` stays empty. When it is, the flow ends
        // without a name and the operator remains as he was.
        if (cambioPideAutorizacion72(m, u, FechaHora::ahora())) {
            QCoro::Task<std::optional<QString>> pregunta = autorizarCambioOperador72(maquina);
            const std::optional<QString> admin = co_await std::move(pregunta);
            if (!admin || !sigue(self)) co_return;
            autorizador = *admin;
        }
        const bool reactivada = registrarOperadorAhora(m, *usuario, autorizador, true);
        self->refrescar();
        if (reactivada) avisarReactivacion79();
        co_return;
    }
    // A free machine: only its authorised operator registers, and then loads the run himself.
    if (m.operadorAutorizado.isEmpty() || m.operadorAutorizado != u) {
        // The test for an empty authorisation above is needed in its own right: a user without a
        // name would otherwise equal a machine on which nobody is authorised. The constructor puts
        // a default user in place of a null one, so that case has to be reckoned with.
        QCoro::Task<void> aviso = avisarSinOrdenCargada(m);
        co_await std::move(aviso);
        co_return;
    }
    // The operator is set and stored before the run is loaded, so the loading flow already finds
    // him on the machine. The price is the undo further down for a load that did not happen.
    ponerOperador(m, u);
    Nube::guardarMaquina(m);
    registrarEventoOperador(m, QStringLiteral("registro"), u, u);
    // Read before the load, because the flow that marks the machine in use may change the state
    // this looks at. The answer is kept for the step that releases the repaired mold.
    const bool reparacion = pausaPorReparacionDeMolde79(m);
    self->refrescar();
    QCoro::Task<void> carga = _marcarEnUso();
    co_await std::move(carga);
    // An authorisation serves for one load: it is cleared as soon as the machine is in use, and
    // registering on the machine when it is free again takes a new one. If nothing was loaded it
    // stays, so the operator can try again.
    if (m.enUso) {
        m.operadorAutorizado.clear();
        m.operadorAutorizadoPor.clear();
        Nube::guardarMaquina(m);
        recordarUltimaMaquina(*usuario, m.nombre);
        if (reparacion) {
            liberarMoldeReparado79(m, u);
            // The mold is released in any case, while the notice is left out when the user has
            // moved on to another screen.
            if (sigue(self)) avisarReactivacion79();
        }
    } else {
        // No run was loaded: the registration is undone, its event stays in the log.
        m.operadorActual.clear();
        m.operadorDesde.clear();
        Nube::guardarMaquina(m);
    }
    // The steps after the load run even if the screen has gone, since the stored registration must
    // be either completed or undone. Only this redraw depends on the screen.
    if (sigue(self)) self->refrescar();
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_cambiarOperador() {
    QPointer<PantallaDetalleMaquina> self(w);
    const std::shared_ptr<Maquina> maquina = w->maquina;
    // Taken before the dialog opens: it is the name of the user who pressed the button, and `w`
    // may not be readable after the wait.
    const QString admin = w->usuario->nombre;
    QCoro::Task<std::optional<QString>> eleccion =
        elegirUsuarioDeLista(QStringLiteral("dialogoCambiarOperador"),
                             QStringLiteral("Change operator - ") + maquina->nombre, QString());
    const std::optional<QString> elegido = co_await std::move(eleccion);
    // Leaving the list without a choice changes nothing, and neither does a choice that arrives
    // after the screen has gone.
    if (!elegido || !sigue(self)) co_return;
    cambiarOperador(*maquina, *elegido, admin);
    self->refrescar();
}
// Picks the user who may register on this free machine. _registrarOperador later compares the
// authorised name with the user's own letter for letter, so the name has to pass from the list
// unchanged.
QCoro::Task<void> _PantallaDetalleMaquinaState::_autorizarOperador() {
    QPointer<PantallaDetalleMaquina> self(w);
    const std::shared_ptr<Maquina> maquina = w->maquina;
    const QString admin = w->usuario->nombre;
    QCoro::Task<std::optional<QString>> eleccion = elegirUsuarioDeLista(
        QStringLiteral("dialogoAutorizarOperador"), QStringLiteral("Authorize operator - ") + maquina->nombre,
        QStringLiteral(
            "The authorized operator will be able to register on this machine and load the run data "
            "himself."));
    const std::optional<QString> elegido = co_await std::move(eleccion);
    if (!elegido || !sigue(self)) co_return;
    autorizarOperador(*maquina, *elegido, admin);
    self->refrescar();
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_quitarOperador() {
    QPointer<PantallaDetalleMaquina> self(w);
    const std::shared_ptr<Maquina> maquina = w->maquina;
    const QString admin = w->usuario->nombre;
    QCoro::Task<bool> pregunta = confirmarQuitarOperador(*maquina);
    const bool si = co_await std::move(pregunta);
    // A refusal ends here with the operator still in place; the name of the user who asked goes
    // with the removal.
    if (!si || !sigue(self)) co_return;
    quitarOperador(*maquina, admin);
    self->refrescar();
}
// There is no wait in here, so the coroutine runs to its end inside the click. refrescar() is thus
// called while the button is still handling the press, which is the case its `m_enAccion` branch
// covers.
QCoro::Task<void> _PantallaDetalleMaquinaState::_quitarAutorizacion() {
    quitarAutorizacion(*w->maquina, w->usuario->nombre);
    if (sigue(w)) w->refrescar();
    co_return;
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_editarDatosOrden(std::shared_ptr<Maquina> maquina) {
    QPointer<PantallaDetalleMaquina> self(w);
    std::function<bool()> mostrada = [self] { return sigue(self); };
    QCoro::Task<bool> dialogo = editarDatosOrden(std::move(maquina), mostrada);
    const bool guardado = co_await std::move(dialogo);
    // A cancelled dialog has changed nothing on the machine, so only a save leads to a redraw.
    if (guardado && sigue(self)) self->refrescar();
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_editarTurno(std::shared_ptr<RegistroProduccion> registro) {
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<bool> correccion = editarTurnoProduccion(w, w->usuario, std::move(registro));
    co_await std::move(correccion);
    // Redrawn whatever the correction answered. A confirmed correction replaces the record in the
    // shared production list, and the totals, the shift lines and the edit history of this page
    // have to be read again from there.
    if (sigue(self)) self->refrescar();
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_abrirHistorial() {
    const Maquina& m = *w->maquina;
    Navegador* nav = navegador();
    if (!nav) co_return;
    // The running order is passed only for a machine in use. On a free one the argument is empty,
    // whatever `usoOrden` still holds.
    auto* p = new PantallaHistorial(textoIdioma("History", "Historial") + QStringLiteral(" - ") + m.nombre,
                                    historialDeMaquina(m.nombre), false, QString(),
                                    m.enUso ? m.usoOrden : QString());
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(p));
    co_await std::move(abierta);
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_abrirHojaProduccion() {
    Navegador* nav = navegador();
    if (!nav) co_return;
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(new PantallaHojaProduccion(w->maquina, nullptr)));
    co_await std::move(abierta);
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_abrirOrdenMaquina() {
    Navegador* nav = navegador();
    if (!nav) co_return;
    auto* p = new PantallaOrdenMaquina(w->maquina, moldePorCodigo(w->maquina->usoMoldeCodigo));
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(p));
    co_await std::move(abierta);
}
QCoro::Task<void> _PantallaDetalleMaquinaState::_verMolde(std::shared_ptr<Molde>) {
    _proximamente();
    co_return;
}

QCoro::Task<void> _PantallaDetalleMaquinaState::_editarMaquina() {
    QPointer<PantallaDetalleMaquina> self(w);
    QCoro::Task<void> dialogo = dialogoMaquina(w->maquina, w->usuario);
    co_await std::move(dialogo);
    // The dialog returns no result, so the page is rebuilt after a cancel as well.
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleMaquinaState::_agregarFoto() {
    PantallaDetalleMaquina* p = w;
    QCoro::Task<void> agregar = agregarFotoRegistro(
        FotosRegistro::de(w->maquina, QStringLiteral("maq"), &Maquina::nombre), p, [p] { p->refrescar(); });
    co_await std::move(agregar);
}

// `posicion` counts from 0 and is the photo's place in the list as it was when the page was built.
// Whether the user may edit is settled here and handed to the viewer.
QCoro::Task<void> _PantallaDetalleMaquinaState::_verFotoMaquina(int posicion) {
    PantallaDetalleMaquina* p = w;
    QCoro::Task<void> ver =
        verFotoRegistro(FotosRegistro::de(w->maquina, QStringLiteral("maq"), &Maquina::nombre), posicion,
                        puedeEditar(), p, [p] { p->refrescar(); });
    co_await std::move(ver);
}

// Removes the machine after two gates: the question, then an administrator's confirmation. The
// screen is tested after each, and nothing is changed until both have been passed.
QCoro::Task<void> _PantallaDetalleMaquinaState::_eliminarMaquina() {
    QPointer<PantallaDetalleMaquina> self(w);
    const std::shared_ptr<Maquina> maquina = w->maquina;
    auto* d = new Dialogo(textoIdioma("Delete machine", "Eliminar máquina"));
    d->setObjectName(QStringLiteral("confirmarEliminarMaquina"));
    auto* t =
        new QLabel(QStringLiteral("Are you sure you want to delete \"") + maquina->nombre +
                   QStringLiteral("\"?\n\nThis will permanently delete the machine. This cannot be undone."));
    t->setWordWrap(true);
    // A QLabel guesses by itself whether its text is rich text. The machine's name is part of this
    // one, so plain text is set to show characters such as < as they were typed.
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QPushButton* borrar = d->agregarAccion(
        textoIdioma("Delete", "Eliminar"), [d] { d->responder(true); }, true);
    borrar->setObjectName(QStringLiteral("eliminar"));
    QCoro::Task<std::optional<QVariant>> pregunta = mostrarDialogo(d);
    const std::optional<QVariant> si = co_await std::move(pregunta);
    // Having a value is enough: Cancel closes the dialog without an answer and only Delete gives
    // one, so what the value holds is not read.
    if (!si || !sigue(self)) co_return;
    QCoro::Task<bool> admin = confirmarConAdministrador();
    const bool confirmado = co_await std::move(admin);
    if (!confirmado || !sigue(self)) co_return;
    // Only this very record leaves the list: one that a snapshot has replaced is already gone,
    // and its successor leaves when the deletion comes back.
    listaMaquinas.removeOne(maquina);
    // The store is told the name and not the pointer, so the deletion also reaches a machine whose
    // record in the list has been replaced by a newer one.
    Nube::borrarMaquina(maquina->nombre);
    // Closes this screen only when it is the one on top; otherwise pop() would take away a
    // different one.
    if (Navegador* nav = navegador(); nav && nav->actual() == self) nav->pop();
}

// ---- the screen

PantallaDetalleMaquina::PantallaDetalleMaquina(std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u,
                                               QWidget* parent)
    : QWidget(parent)
    , maquina(std::move(m))
    , usuario(u ? std::move(u) : std::make_shared<Usuario>()) {
    // A null user has been replaced by a default one above, so the role checks have an object to
    // read. The machine gets no such replacement and must not be null: its name is read for the
    // bar and its fields at each rebuild.
    setObjectName(QStringLiteral("pantallaDetalleMaquina"));
    setAutoFillBackground(true);
    // Has to be set before the role checks below, which reach the user through `w`.
    m_estado.w = this;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(maquina->nombre, [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuario->nombre));
    // The bar is made once and refrescar() leaves it alone, so these buttons follow the role held
    // when the screen was opened. The photo button and the material link ask again at each
    // rebuild.
    if (m_estado.esAdmin()) {
        QToolButton* b =
            barra->agregarBoton(QStringLiteral("delete"), textoIdioma("Delete Machine", "Eliminar máquina"),
                                [this] { m_estado._eliminarMaquina(); });
        b->setObjectName(QStringLiteral("eliminarMaquina"));
    }
    if (m_estado.puedeEditar()) {
        QToolButton* b =
            barra->agregarBoton(QStringLiteral("edit"), textoIdioma("Edit Machine", "Editar máquina"),
                                [this] { m_estado._editarMaquina(); });
        b->setObjectName(QStringLiteral("editarMaquina"));
    }
    col->addWidget(barra);
    m_desliza = partes::cuerpoDesplazable(QStringLiteral("cuerpoDetalleMaquina"));
    m_marco = m_desliza->widget();
    m_marco->setObjectName(QStringLiteral("marcoDetalleMaquina"));
    col->addWidget(m_desliza, 1);
    // Last, because it needs the scroll area and its frame to be in place.
    refrescar();
}

// Finds a button by the object name that tile() gave it, within the current content only. The
// answer is null when the action is not offered in the machine's present state, and a pointer
// obtained here is good only until the next refrescar(), which replaces all the buttons.
QAbstractButton* PantallaDetalleMaquina::boton(AccionMaquina accion) const {
    QWidget* c = m_contenido;
    return c ? c->findChild<QAbstractButton*>(QStringLiteral("accion_") + codigoAccion(accion)) : nullptr;
}

// Wraps a handler so that the screen knows when it is inside a click. It is a count and not a
// flag, which copes with a handler started while another is still running. For a coroutine, f()
// returns at its first real wait, so the count has dropped again by the time a dialog is answered,
// and a redraw after that can delete the old content at once.
std::function<void()> PantallaDetalleMaquina::accion(std::function<void()> f) {
    QPointer<PantallaDetalleMaquina> self(this);
    return [self, f = std::move(f)] {
        if (!self || !f) return;
        ++self->m_enAccion;
        f();
        // The handler may have closed and deleted the screen, so the pointer is tested again
        // before the count is lowered.
        if (self) --self->m_enAccion;
    };
}

// Replaces the whole content instead of updating parts of it, so whatever the page shows has to be
// read in construir(). Pointers to widgets of the page do not survive this call.
void PantallaDetalleMaquina::refrescar() {
    // Read before the old content goes and set again at the end, so that a redraw after a small
    // change does not take the user back to the top. QScrollBar itself keeps the value within its
    // range.
    const int y = m_desliza->verticalScrollBar()->value();
    // The old content goes at once, unless one of its widgets is still in its click.
    if (QWidget* viejo = m_contenido) {
        m_marco->layout()->removeWidget(viejo);
        if (m_enAccion > 0) {
            // A widget of the old content is still in its click: it goes once that has ended.
            viejo->hide();
            // Taken out of the frame's tree, so that a search from the frame no longer finds the
            // old buttons, whose names are the same as those of the new ones. deleteLater() then
            // destroys it from the event loop.
            viejo->setParent(nullptr);
            viejo->deleteLater();
        } else {
            delete viejo;
        }
    }
    m_contenido = construir();
    m_marco->layout()->addWidget(m_contenido);
    m_desliza->verticalScrollBar()->setValue(y);
}

// Makes the button of one action and names it after the action's code, which is how boton() finds
// it. The handlers hold a reference to `m_estado`, which is part of the screen; accion() drops the
// call once the screen is gone, so the reference is not used after that. They let go of the task
// they start: a QCoro task runs at once and goes on to its end without its handle.
QAbstractButton* PantallaDetalleMaquina::tile(AccionMaquina a) {
    using A = AccionMaquina;
    _PantallaDetalleMaquinaState& s = m_estado;
    // Handlers that pass `m` act on the record this page was built from, while those that go
    // through `w->maquina` read the one the screen holds when clicked.
    const std::shared_ptr<Maquina> m = maquina;
    QAbstractButton* b = nullptr;
    switch (a) {
    case A::Liberar:
        b = s._botonAccion(kVerde, textoIdioma("Release machine", "Liberar máquina"),
                           QStringLiteral("lock_open"), [&s] { s._liberar(); });
        break;
    case A::Pausar:
        b = s._botonAccion(kAmbarOscuro, textoIdioma("Pause machine", "Pausar máquina"),
                           QStringLiteral("pause"), [&s, m] { s._pausaRapida(m); });
        break;
    case A::Reanudar:
        b = s._botonAccion(kNaranja, textoIdioma("Resume machine", "Reanudar máquina"),
                           QStringLiteral("play_arrow"), [&s, m] {
                               // One tile for two states, told apart at click time. A stop is
                               // lifted by _reanudar, a short pause is ended by _pausaRapida; if
                               // both are set, the stop goes first.
                               if (m->pausada)
                                   s._reanudar();
                               else
                                   s._pausaRapida(m);
                           });
        break;
    case A::Detener:
        b = s._botonAccion(kNaranja, textoIdioma("Stop machine", "Detener máquina"), QStringLiteral("stop"),
                           [&s] { s._paroMaquina(false); });
        break;
    case A::Completar:
        b = s._botonAccion(tema::navy, textoIdioma("Complete order", "Completar orden"),
                           QStringLiteral("done_all"), [&s] { s._paroMaquina(true); });
        break;
    case A::EditarOrden:
        b = s._botonAccion(
            tema::blanco(0.7), textoIdioma("Edit order data", "Editar datos de la orden"),
            QStringLiteral("edit_note"), [&s, m] { s._editarDatosOrden(m); }, true);
        break;
    case A::ImprimirOrden:
        b = s._botonAccion(tema::navy, textoIdioma("Print order", "Imprimir orden"), QStringLiteral("print"),
                           [&s] { s._abrirOrdenMaquina(); });
        break;
    case A::HojaProduccion:
        b = s._botonAccion(tema::navy, textoIdioma("Production sheet", "Hoja de producción"),
                           QStringLiteral("description"), [&s] { s._abrirHojaProduccion(); });
        break;
    case A::Historial:
        b = s._botonAccion(tema::navy, textoIdioma("History", "Historial"), QStringLiteral("history"),
                           [&s] { s._abrirHistorial(); });
        break;
    case A::TurnoProduccion:
        b = s._botonAccion(kTurquesaOscuro, QStringLiteral("Shift production"), QStringLiteral("checklist"),
                           [&s, m] { s._registrarTurno(m); });
        break;
    case A::RegistrarOperador:
        b = s._botonAccion(kPurpuraOscuro, textoIdioma("Register operator", "Registrar operador"),
                           QStringLiteral("badge"), [&s] { s._registrarOperador(); });
        break;
    case A::ContinuarTrabajo:
        b = s._botonAccion(kVerde, textoIdioma("Continue work", "Continuar trabajo"),
                           QStringLiteral("play_arrow"), [&s] { s._continuarTrabajo(); });
        break;
    case A::CambiarOperador:
        b = s._botonAccion(
            kAzulClaro, textoIdioma("Change operator", "Cambiar operador"), QStringLiteral("swap_horiz"),
            [&s] { s._cambiarOperador(); }, true);
        break;
    case A::QuitarOperador:
        b = s._botonAccion(
            tema::rojo, textoIdioma("Remove operator", "Quitar operador"), QStringLiteral("person_remove"),
            [&s] { s._quitarOperador(); }, true);
        break;
    case A::VerMolde: {
        // Looked up once per rebuild and kept by the handler. If no mold has that code, the label
        // goes without one.
        const std::shared_ptr<Molde> molde = moldePorCodigo(m->usoMoldeCodigo);
        b = s._botonAccion(tema::rojo,
                           textoIdioma("View mold", "Ver molde") + u' ' + (molde ? molde->codigo : QString()),
                           QStringLiteral("view_in_ar"), [&s, molde] { s._verMolde(molde); });
        break;
    }
    case A::MarcarEnUso:
        b = s._botonAccion(kVerde, textoIdioma("Mark in use", "Marcar en uso"), QStringLiteral("play_arrow"),
                           [&s] { s._marcarEnUso(); });
        break;
    case A::RegistrarLibre:
        // Leads to the same method as the RegistrarOperador tile, which tells a free machine from
        // a running one by `enUso`.
        b = s._botonAccion(
            kPurpuraClaro, textoIdioma("Register operator", "Registrar operador"), QStringLiteral("badge"),
            [&s] { s._registrarOperador(); }, true);
        break;
    case A::AutorizarOperador:
        b = s._botonAccion(
            kVerdeClaro, textoIdioma("Authorize operator", "Autorizar operador"),
            QStringLiteral("verified_user"), [&s] { s._autorizarOperador(); }, true);
        break;
    case A::QuitarAutorizacion:
        b = s._botonAccion(
            kVerdeClaro, QStringLiteral("Remove authorization"), QStringLiteral("verified_user"),
            [&s] { s._quitarAutorizacion(); }, true);
        break;
    case A::Espera: {
        // The waiting button is a full-width outlined button, not a tile.
        auto* espera = new QPushButton(tema::icono(QStringLiteral("pause"), 20, kAmbar),
                                       m->esperaMotivo.isEmpty() ? QStringLiteral("Set waiting status")
                                                                 : QStringLiteral("Change waiting status"));
        espera->setCursor(Qt::PointingHandCursor);
        espera->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                           " border-radius: 10px; padding: 10px; font-weight: bold; }")
                .arg(tema::css(kAmbar)));
        // This button does not come from _botonAccion, so its click is wrapped here. Without
        // accion(), a redraw during the click could delete the button under its own handler.
        QObject::connect(espera, &QPushButton::clicked, espera, accion([&s, m] { s._esperaMaquina(m); }));
        b = espera;
        break;
    }
    }
    // `b` starts as null and is used here without a test, so an action added to the enum needs its
    // own case in the switch above.
    b->setObjectName(QStringLiteral("accion_") + codigoAccion(a));
    return b;
}

// Builds the page from top to bottom out of the record as it stands. The allowed actions are
// worked out first, because the sections below only decide where each button goes. A running
// machine gets the run panel with its tiles, a free one gets its few tiles after the operator log;
// the photos and the data card appear in both cases.
QWidget* PantallaDetalleMaquina::construir() {
    const Maquina& m = *maquina;
    auto* contenido = new QWidget(m_marco);
    contenido->setObjectName(QStringLiteral("contenidoDetalleMaquina"));
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    // Both facts count only for a machine in use, and && spares a free one the two lookups.
    const ContextoAcciones ctx{m.enUso && tieneHistorial(m.nombre),
                               m.enUso && moldePorCodigo(m.usoMoldeCodigo) != nullptr};
    m_acciones = accionesMaquina(m, *usuario, ctx);

    // Heading, brand and model, state badge.
    col->addWidget(texto("encabezado", encabezadoMaquina(m), 26, true, Qt::white));
    QStringList marcaModelo;
    if (!m.marca.isEmpty()) marcaModelo << m.marca;
    if (!m.modelo.isEmpty()) marcaModelo << m.modelo;
    if (!marcaModelo.isEmpty())
        col->addWidget(texto("marcaModelo", marcaModelo.join(u' '), 12, false, tema::blanco(0.7)));
    {
        QString t;
        QColor c;
        // The order of these tests is the order of precedence: a stopped machine reads PAUSED even
        // though it is in use, and a waiting reason counts only when it is not. A short pause is
        // not tested here, so a running machine in one still reads IN USE and shows the pause in
        // the run panel.
        if (m.pausada) {
            t = textoIdioma("PAUSED", "EN PAUSA");
            c = kNaranja;
        } else if (m.enUso) {
            t = textoIdioma("IN USE", "EN USO");
            c = tema::rojo;
        } else if (!m.esperaMotivo.isEmpty()) {
            t = textoIdioma("WAITING", "EN ESPERA");
            c = kAmbarOscuro;
        } else {
            t = textoIdioma("AVAILABLE", "DISPONIBLE");
            c = kVerde;
        }
        auto* insignia = new QLabel(t);
        insignia->setObjectName(QStringLiteral("insignia"));
        insignia->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold;"
                                               " border-radius: 8px; padding: 4px 10px; }")
                                    .arg(tema::css(c)));
        auto* fila = new QHBoxLayout;
        fila->addWidget(insignia);
        fila->addStretch(1);
        col->addLayout(fila);
    }

    // Waiting panel and button.
    if (!m.enUso && !m.esperaMotivo.isEmpty()) {
        Caja* panel = caja("panelEspera", kAmbar);
        col->addWidget(panel);
        auto* pc = new QVBoxLayout(panel);
        pc->setContentsMargins(14, 12, 14, 12);
        pc->addWidget(texto("tituloEspera", textoIdioma("WAITING - not running", "EN ESPERA - sin trabajar"),
                            12, true, kAmbar));
        filaDatos(pc, textoIdioma("Waiting for", "En espera de"), m.esperaMotivo);
        filaDatos(pc, textoIdioma("Note", "Nota"), m.esperaNota);
        filaDatos(pc, QStringLiteral("Since"), m.esperaDesde);
    }
    // Kept outside the panel above, since the button is also needed to set a waiting status when
    // there is none yet and so no panel.
    if (m_acciones.contains(AccionMaquina::Espera)) col->addWidget(tile(AccionMaquina::Espera));

    // Run panel.
    if (m.enUso) {
        // Each box joins the screen before it is filled: a widget added to a laid-out tree is
        // styled once, while a whole subtree added at the end would be styled all over again.
        Caja* panel = caja("panelUso", tema::rojo);
        col->addWidget(panel);
        auto* pc = new QVBoxLayout(panel);
        pc->setContentsMargins(14, 12, 14, 14);
        pc->setSpacing(4);
        pc->addWidget(texto("textoUso", m.textoUso(), 13, true, tema::rojo));
        filaDatos(pc, QStringLiteral("Marked In use"),
                  m.usoManual ? QStringLiteral("By hand in Machines")
                              : textoIdioma("From a stock out", "De una salida de almacén"));
        filaDatos(pc, QStringLiteral("Since"), m.usoDesde);
        if (m.usoOrdenCompartida) {
            QString t = textoIdioma("Also running on", "También corre en") + u' ' +
                        maquinasConOrden(m.usoOrden, m.nombre).join(QStringLiteral(", "));
            if (!m.usoOrdenAutorizadaPor.isEmpty())
                t += QStringLiteral(" · ") + textoIdioma("Authorized by", "Autorizó") + u' ' +
                     m.usoOrdenAutorizadaPor;
            filaDatos(pc, textoIdioma("Shared order", "Orden compartida"), t);
        }
        filaDatos(pc, textoIdioma("Note", "Nota"), m.usoNota);
        // filaDatos can return null instead of a row, so the result is tested before it is given a
        // name.
        if (QWidget* f = filaDatos(pc, QStringLiteral("Operator"), textoOperadorFila(m)))
            f->setObjectName(QStringLiteral("filaOperador"));
        filaDatos(pc, textoIdioma("Part #", "Parte #"), m.usoParteNumero);
        filaDatos(pc, textoIdioma("Part", "Parte"), m.usoParteNombre);
        filaDatos(pc, textoIdioma("Client", "Cliente"), m.usoCliente);
        filaDatos(pc, QStringLiteral("PO"), m.usoPO);
        filaDatos(pc, textoIdioma("Lot", "Lote"), m.usoLote);
        // An unset count is passed as empty text, so that the page does not show a 0 as if it had
        // been entered. Cavities and required pounds are treated the same way.
        filaDatos(pc, textoIdioma("Pieces", "Piezas"),
                  m.usoPiezas > 0 ? fmtNum(double(m.usoPiezas)) : QString());
        filaDatos(pc, textoIdioma("Cycle", "Ciclo"), m.usoCiclo);
        filaDatos(pc, textoIdioma("Cavities", "Cavidades"),
                  m.usoCavidades > 0 ? QString::number(m.usoCavidades) : QString());
        filaDatos(pc, textoIdioma("Shot", "Disparo"), m.usoDisparo);
        {
            // Stays empty for a user who may not edit, so the row gets its text but no handler.
            std::function<void()> abrir;
            if (m_estado.puedeEditar()) {
                const std::shared_ptr<Maquina> maq = maquina;
                const std::shared_ptr<Usuario> u = usuario;
                QPointer<PantallaDetalleMaquina> self(this);
                // accion() only makes sure that the screen still exists; sigue() adds that it is
                // the one shown. The material is looked up at click time, so the link follows the
                // record and not the text drawn in the row.
                abrir = accion([self, maq, u] {
                    if (sigue(self)) abrirFichaMaterial(self, materialDeMaquina(*maq), u);
                });
            }
            filaEnlace(pc, "filaMaterial", textoIdioma("Material", "Material"), m.usoMaterial, std::move(abrir));
        }
        filaDatos(pc, textoIdioma("Material required", "Material requerido"),
                  m.usoRequerido > 0 ? fmtNum(m.usoRequerido) + QStringLiteral(" lb") : QString());
        filaDatos(pc, textoIdioma("Work center", "Centro de trabajo"), m.usoWorkCenter);

        auto* linea = new QFrame;
        linea->setFrameShape(QFrame::HLine);
        linea->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.15))));
        pc->addSpacing(6);
        pc->addWidget(linea);
        pc->addSpacing(6);
        pc->addWidget(texto("tituloProduccion",
                            m.usoOrden.isEmpty() ? textoIdioma("PRODUCTION", "PRODUCCIÓN")
                                                 : QStringLiteral("PRODUCTION - ORDER #") + m.usoOrden,
                            12, true, Qt::white));
        seccionProduccion(pc, m);

        // A stop and a short pause are separate states with fields of their own, so both blocks
        // can appear at once.
        if (m.pausada) {
            filaDatos(pc, textoIdioma("STOPPED", "DETENIDA"), m.pausaMotivo);
            filaDatos(pc, QStringLiteral("What happened"), m.pausaDetalle);
            filaDatos(pc, QStringLiteral("Stopped since"), m.pausaDesde);
        }
        if (m.pausaCorta) {
            filaDatos(pc, textoIdioma("PAUSED", "EN PAUSA"), m.pausaCortaMotivo);
            filaDatos(pc, QStringLiteral("Paused since"), m.pausaCortaDesde);
        }
        auto* tiles = new QWidget;
        tiles->setObjectName(QStringLiteral("tilesEnUso"));
        pc->addWidget(tiles);
        auto* flujo = new LayoutFlujo(tiles, 8, 8);
        flujo->setContentsMargins(0, 10, 0, 0);
        // Each allowed action gets a tile here, in the order of the list and without a filter, so
        // an action newly allowed for a running machine appears by itself once tile() has a case
        // for it. std::as_const keeps the loop from detaching the shared list.
        for (AccionMaquina a : std::as_const(m_acciones))
            flujo->addWidget(tile(a));
    }

    // Operator log.
    const QList<std::shared_ptr<EventoOperador>> eventos = eventosDeMaquina(m.nombre);
    if (!eventos.isEmpty()) {
        col->addWidget(texto("tituloOperadores", textoIdioma("Operator log", "Historial de operadores"), 12,
                             true, Qt::white));
        // Shows at most the first six events, in the order in which eventosDeMaquina returns them.
        for (qsizetype i = 0; i < eventos.size() && i < 6; ++i)
            col->addWidget(
                texto("lineaEvento", lineaEventoOperador(*eventos.at(i)), 10, false, tema::blanco(0.7)));
    }

    if (!m.enUso) {
        if (m_acciones.contains(AccionMaquina::MarcarEnUso)) {
            auto* fila = new QHBoxLayout;
            fila->addWidget(tile(AccionMaquina::MarcarEnUso));
            fila->addStretch(1);
            col->addLayout(fila);
        }
        // Shown to whoever opens the page, also to users who cannot change the authorisation: it
        // tells who may register.
        if (!m.operadorAutorizado.isEmpty()) {
            QString t = QStringLiteral("Authorized operator: ") + m.operadorAutorizado;
            if (!m.operadorAutorizadoPor.isEmpty())
                t += QStringLiteral(" - authorized by ") + m.operadorAutorizadoPor;
            t += QStringLiteral(" - they can register and load the run data");
            col->addWidget(texto("lineaAutorizado", t, 11, false, kVerdeClaro));
        }
        auto* tiles = new QWidget;
        tiles->setObjectName(QStringLiteral("tilesLibre"));
        auto* flujo = new LayoutFlujo(tiles, 8, 8);
        flujo->setContentsMargins(0, 0, 0, 0);
        // Only these three actions belong in this row. MarcarEnUso and Espera have been placed
        // above, and any other action in the list gets no button on a free machine.
        for (AccionMaquina a : std::as_const(m_acciones))
            if (a == AccionMaquina::RegistrarLibre || a == AccionMaquina::AutorizarOperador ||
                a == AccionMaquina::QuitarAutorizacion)
                flujo->addWidget(tile(a));
        // An empty widget in the column would still cost its 10 pixels of spacing. It has no
        // parent until it is added, so it has to be deleted here when it is not used.
        if (flujo->count() > 0)
            col->addWidget(tiles);
        else
            delete tiles;
    }

    seccionFotos(col, m);

    // Data card.
    auto* datos = new Caja("tarjetaDatos", tema::tarjeta, QColor(), 12);
    col->addWidget(datos);
    auto* dc = new QVBoxLayout(datos);
    dc->setContentsMargins(14, 10, 14, 10);
    dc->setSpacing(0);
    filaDatos(dc, textoIdioma("Number / Name", "Número / Nombre"), m.nombre);
    filaDatos(dc, textoIdioma("Work mode", "Modo de trabajo"),
              m.esAutomatica78() ? textoIdioma("Automatic", "Automática")
                                 : textoIdioma("With operator", "Con operador"));
    filaDatos(dc, textoIdioma("Brand", "Marca"), m.marca);
    filaDatos(dc, textoIdioma("Model", "Modelo"), m.modelo);
    filaDatos(dc, textoIdioma("Capacity", "Capacidad"),
              m.capacidadToneladas > 0 ? fmtNum(m.capacidadToneladas) + QStringLiteral(" tons") : QString());
    filaDatos(dc, textoIdioma("Year", "Año"), m.anio >= 1 ? QString::number(m.anio) : QString());
    filaDatos(dc, textoIdioma("Serial number", "Número de serie"), m.numeroSerie);
    filaDatos(dc, textoIdioma("Added by", "Agregado por"), m.creadoPor);
    filaDatos(dc, textoIdioma("Notes", "Notas"), m.notas);
    // Takes up the spare height, so that a short page stays at the top instead of being spread
    // over the window.
    col->addStretch(1);
    return contenido;
}

// Collects the figures of the run and hands them to the drawing function of the same name, then
// adds the latest edits. The figures are computed once and passed on, so the progress, the shift
// lines and the count of records to review all come from the same reading.
void PantallaDetalleMaquina::seccionProduccion(QVBoxLayout* pc, const Maquina& m) {
    const FigurasProduccion f = figurasProduccion(m);
    Produccion p;
    p.entregado = f.entregado;
    p.consumido = f.consumido;
    p.requerido = m.usoRequerido;
    p.piezasHechas = textoPiezasHechas(m, f.piezas);
    // Without a planned number of pieces there is no target to measure against, so the fraction
    // and its text keep their defaults.
    if (m.usoPiezas > 0) {
        p.fraccion = fraccionProgreso(m, f.piezas);
        p.textoProgreso = textoProgreso(m, f.piezas, f.registros.size());
    }
    p.shots = f.shots;
    p.alertas = f.alertas;
    p.lineas = lineasTurno(m, f);
    p.editarTurnos = puedeEditarTurno(*usuario);
    // The qualification is needed: inside the class the plain name finds this method and not the
    // free function. The last argument makes handlers: given a record, it returns the click
    // handler for that record, already wrapped by accion().
    detalle::seccionProduccion(pc, p, [this](std::shared_ptr<RegistroProduccion> r) {
        return accion([this, r] { m_estado._editarTurno(r); });
    });
    const QList<std::shared_ptr<EdicionTurno>> ediciones = edicionesDeMaquina(m);
    if (!ediciones.isEmpty()) {
        pc->addSpacing(4);
        pc->addWidget(texto("tituloEdiciones", textoIdioma("Edit history", "Historial de ediciones"), 11,
                            true, Qt::white));
        // Limited to the first four entries that edicionesDeMaquina returns, so a much corrected
        // run does not stretch the panel.
        for (qsizetype i = 0; i < ediciones.size() && i < 4; ++i)
            pc->addWidget(texto("lineaEdicion", lineaEdicion(*ediciones.at(i)), 9, false, tema::blanco(0.6)));
    }
}

// Returns the decoded picture for these bytes, decoding only when the cache has none. Screens
// showing the same photo receive the same object, and with it the scaled copy that the last paint
// left there.
std::shared_ptr<PantallaDetalleMaquina::FotoVista>
PantallaDetalleMaquina::fotoVista(const QByteArray& bytes) {
    // Keyed by the bytes' address; the entry keeps those bytes, so the address cannot be reused
    // for other bytes while it lives.
    struct Entrada {
        QByteArray bytes;
        std::shared_ptr<FotoVista> vista;
    };
    // Each entry costs 1 by default, so twelve photos are kept and the least recently used goes
    // first. A picture whose entry is dropped lives on for as long as a screen holds its shared
    // pointer.
    static QCache<quintptr, Entrada> cache(12);
    // Copies of a QByteArray share one buffer until one is changed, so a photo and its copies give
    // the same key. Equal bytes in a different buffer count as another photo and are decoded
    // again.
    const auto clave = reinterpret_cast<quintptr>(bytes.constData());
    if (Entrada* e = cache.object(clave); e && e->bytes.size() == bytes.size()) return e->vista;
    auto vista = std::make_shared<FotoVista>(FotoVista{imagen::decodificar(bytes), {}, {}});
    // The cache owns the entry and may delete it at a later insert, which is why callers receive
    // the shared `vista` and not a pointer into the entry.
    cache.insert(clave, new Entrada{bytes, vista});
    return vista;
}

void PantallaDetalleMaquina::seccionFotos(QVBoxLayout* col, const Maquina& m) {
    // The pointer is followed without a test, so a machine must have a photo list, even if an
    // empty one.
    const QList<QByteArray>& fotos = *m.fotos;
    // Decoding and scaling are the costly part of showing a photo: each picture is decoded once
    // (for every screen that shows it) and kept with its last scaled form.
    if (m_fotosVistas != fotos) {
        QList<std::shared_ptr<FotoVista>> nuevas;
        for (const QByteArray& b : fotos)
            nuevas << fotoVista(b);
        // The two lists are replaced together, so that position i means the same photo in both;
        // the loop below takes the picture by that position.
        m_fotosVistas = fotos;
        m_fotosDecodificadas = std::move(nuevas);
    }
    if (!fotos.isEmpty()) {
        auto* fila = new QHBoxLayout;
        fila->setSpacing(8);
        // The equal stretch of 1 divides the row evenly among the photos. Each handler keeps its
        // own `i`, the position that the viewer is opened on.
        for (int i = 0; i < fotos.size(); ++i)
            fila->addWidget(new FotoAjustada<FotoVista>(m_fotosDecodificadas.at(i),
                                                        accion([this, i] { m_estado._verFotoMaquina(i); })),
                            1);
        col->addLayout(fila);
        col->addWidget(
            texto("leyendaFotos",
                  QStringLiteral("Tap a photo to see it large. Photo 1: the machine · Photo 2: the data "
                                 "plate · Photo 3: the control panel."),
                  9, false, tema::blanco(0.6)));
    } else if (!m_estado.puedeEditar()) {
        // Meant for users who cannot add photos; the others see the button below in its place.
        col->addWidget(
            texto("sinFotos", textoIdioma("No photos", "Sin fotos"), 10, false, tema::blanco(0.6)));
    }
    // At the limit the button is left out altogether, and it returns with the next rebuild that
    // finds fewer photos.
    if (m_estado.puedeEditar() && fotos.size() < SeccionFotos::maximoFotos) {
        auto* b = new QPushButton(tema::icono(QStringLiteral("photo_camera"), 18, tema::primario),
                                  textoIdioma("Add photo", "Agregar foto"));
        b->setObjectName(QStringLiteral("agregarFotoMaquina"));
        b->setProperty("accionDialogo", true);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        QObject::connect(b, &QPushButton::clicked, b, accion([this] { m_estado._agregarFoto(); }));
        auto* fila = new QHBoxLayout;
        fila->addWidget(b);
        fila->addStretch(1);
        col->addLayout(fila);
    }
}
