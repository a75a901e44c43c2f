/*
 * Shows one material with its photos, stock, remains at machines, use and history, and runs the
 * actions on it. PantallaDetalle rebuilds everything below the top bar in refrescar, after
 * following the list's current record of the material. _PantallaDetalleState points back at the
 * screen and runs the dialogs as coroutines; those that may change the data redraw the screen
 * afterwards. Movement cards are painted, not built from widgets: ModeloTarjetasMovimiento
 * supplies rows and heights, DelegadoTarjetaMovimiento draws them, and both the history dialog and
 * the usage list use the pair. The model keeps what it has looked up until fijar gives it a new
 * list.
 */
#include "pantalladetalle.h"

#include "dialogomaterial.h"
#include "dialogosstock.h"
#include "etiqueta.h"
#include "temperatura.h"

#include <cloud/nube.h>
#include <machines/detallemaquina.h>
#include <model/busquedas.h>
#include <model/consultas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/barra.h>
#include <shell/confirmaradmin.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/seccionfotos.h>
#include <shell/tema.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Packed as alpha, red, green, blue: FF is fully opaque, then 69, F0, AE. It colours both the good
// level at a machine and the "in use" badge.
const QColor kVerde = QColor::fromRgba(0xFF69F0AE);

QColor colorNivel(NivelEnMaquina n) {
    switch (n) {
    case NivelEnMaquina::Rojo: return tema::rojo;
    case NivelEnMaquina::Ambar: return tema::ambar;
    case NivelEnMaquina::Verde: return kVerde;
    }
    // Reached only by a value outside the three levels. The switch has no default, so a compiler
    // can warn when a level is added without a colour.
    return tema::ambar;
}

// A card drawn by the theme's rule (a style sheet of its own would be worked out again for the
// card and everything in it at every redraw).
QFrame* tarjeta() {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("tarjeta"));
    return f;
}

QLabel* titulo(const QString& t) { return partes::etiqueta(t, 15, true); }

// A label-and-value row; an empty value adds nothing (not even the layout's spacing).
void fila(QVBoxLayout* col, const QString& etiqueta, const QString& valor) {
    if (!valor.isEmpty()) col->addWidget(partes::_fila(etiqueta, valor));
}

// A QPointer turns null when the screen is destroyed, so the null test must come before
// estaMostrada. A screen that is alive but no longer shown gives false too.
bool sigue(const QPointer<PantallaDetalle>& p) { return p && estaMostrada(p); }

// The photos of the material the screen shows when they are used (a redraw may follow a new
// record for the same code).
FotosRegistro fotosDe(PantallaDetalle* p) {
    return {QStringLiteral("mat"), [p] { return p->material->fotos; }, [p] { return p->material->codigo; }};
}

// The view comes back without a parent and is owned once a layout takes it. It does not own the
// model, so the caller must give the model a parent that outlives the view's use of it.
QListView* vistaTarjetas(ModeloTarjetasMovimiento* modelo) {
    auto* v = new QListView;
    v->setModel(modelo);
    // setItemDelegate takes no ownership, so the delegate is made a child of the view and goes
    // with it.
    v->setItemDelegate(new DelegadoTarjetaMovimiento(v));
    v->setFrameShape(QFrame::NoFrame);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so the screen or dialog behind shows in the gaps that the delegate leaves
    // between cards.
    v->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    return v;
}

} // namespace

// ---- cards of movements

ModeloTarjetasMovimiento::ModeloTarjetasMovimiento(Forma f, QObject* padre) : QAbstractListModel(padre), forma(f) {}

// Heights are kept by row, mould texts by code and machines by name. All three are dropped inside
// the reset: an old height would cut off or stretch a new card, and an old lookup would hide a
// change made to a mould or machine since.
void ModeloTarjetasMovimiento::fijar(Movimientos lista) {
    beginResetModel();
    m_lista = std::move(lista);
    m_altos.clear();
    m_textosMolde.clear();
    m_maquinas.clear();
    endResetModel();
}

FilasTarjeta ModeloTarjetasMovimiento::filas(int fila) const {
    const Movimiento& m = *m_lista.at(fila);
    if (forma == Forma::Movimiento) return filasMovimiento(m);
    // Only usage cards need the mould's text. It is looked up once per code, so twenty movements
    // with one mould cost a single search.
    auto it = m_textosMolde.constFind(m.moldeCodigo);
    if (it == m_textosMolde.constEnd()) it = m_textosMolde.insert(m.moldeCodigo, textoMolde(m.moldeCodigo));
    return filasUso(m, *it);
}

// The machine a stock-out names (by id, else by its typed name), when it has a photo.
std::shared_ptr<Maquina> ModeloTarjetasMovimiento::maquinaConFoto(int fila) const {
    const Movimiento& m = *m_lista.at(fila);
    if (m.tipo != QLatin1String("OUT")) return nullptr;
    const QString& nombre = m.maquinaId.isEmpty() ? m.maquina : m.maquinaId;
    auto it = m_maquinas.constFind(nombre);
    // A null result is kept as well, so a name that matches no machine is searched for once and
    // not at every paint. That is why the pointer is tested before its photos.
    if (it == m_maquinas.constEnd()) it = m_maquinas.insert(nombre, maquinaPorNombre(nombre));
    return *it && !(*it)->fotos->isEmpty() ? *it : nullptr;
}

int ModeloTarjetasMovimiento::rowCount(const QModelIndex& padre) const {
    // The list is flat: a valid parent is a card, and a card has no children.
    return padre.isValid() ? 0 : int(m_lista.size());
}

QVariant ModeloTarjetasMovimiento::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= m_lista.size()) return {};
    const Movimiento& m = *m_lista.at(i.row());
    // The label and value pairs are flattened into one list for the delegate: (Order, 12), (Mold,
    // A) becomes Order, 12, Mold, A, which paint reads back two at a time.
    if (rol == rolFilas) {
        QStringList plano;
        for (const auto& [e, v] : filas(i.row()))
            plano << e << v;
        return plano;
    }
    if (rol == rolMovimiento) return forma == Forma::Movimiento;
    if (rol == Qt::DisplayRole) return m.tipo.texto();
    return {};
}

// Must add up to what paint uses, since the card's rectangle and the fixed height of the usage
// list both come from it. Change the two together.
int ModeloTarjetasMovimiento::alto(int fila) const {
    if (fila < 0 || fila >= m_lista.size()) return 0;
    // After fijar the heights are empty, so the first request makes one entry per row, with -1 for
    // "not worked out yet".
    if (m_altos.size() != m_lista.size()) m_altos = QList<int>(m_lista.size(), -1);
    // The reference stays valid through the calls below, because neither filas nor maquinaConFoto
    // touches `m_altos`.
    int& a = m_altos[fila];
    if (a >= 0) return a;
    using D = DelegadoTarjetaMovimiento;
    const bool mov = forma == Forma::Movimiento;
    // The fixed 30 is what paint leaves around the rows: a gap of 4 and a padding of 10 above, a
    // padding of 10 and a gap of 6 below. A usage card with three rows is therefore 30 + 3 ×
    // altoFila high.
    a = 20 + int(filas(fila).size()) * D::altoFila + 10;
    // Room for the photo, plus 8 below it, is counted as soon as the machine has one, before
    // anyone knows whether it can be decoded.
    if (mov) a += D::altoCabecera + (maquinaConFoto(fila) ? D::altoFoto + 8 : 0);
    return a;
}

// The cast, here and in paint, holds only while the view sits directly on a
// ModeloTarjetasMovimiento; a proxy model in between would make it invalid.
QSize DelegadoTarjetaMovimiento::sizeHint(const QStyleOptionViewItem&, const QModelIndex& i) const {
    // The view gives each card its whole width.
    return {1, static_cast<const ModeloTarjetasMovimiento*>(i.model())->alto(i.row())};
}

// Draws from top to bottom with `y` as the cursor: header and photo for a movement card, then the
// rows. Each step must move `y` by the amount that alto counted for it.
void DelegadoTarjetaMovimiento::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = static_cast<const ModeloTarjetasMovimiento*>(i.model());
    const Movimiento& m = *modelo->lista().at(i.row());
    const bool mov = modelo->forma == ModeloTarjetasMovimiento::Forma::Movimiento;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The card is smaller than its item by 4 above and 6 below, which makes the space between
    // neighbouring cards.
    const QRect r = op.rect.adjusted(0, 4, 0, -6);
    p->setPen(Qt::NoPen);
    p->setBrush(tema::tarjeta);
    p->drawRoundedRect(r, 12, 12);
    int y = r.top() + 10;
    const int x = r.left() + 14;
    // 28 is the side padding of 14, taken twice.
    const int ancho = r.width() - 28;
    QFont f = op.font;
    if (mov) {
        // Only "IN" counts as an entry. Other types, "TRANSFER" included, get the red circle, the
        // upward arrow and the minus sign.
        const bool entrada = m.tipo == QLatin1String("IN");
        const QColor c = entrada ? tema::navy : tema::rojo;
        p->setBrush(c);
        p->drawEllipse(QRect(x, y, 30, 30));
        p->setPen(Qt::white);
        tema::icono(entrada ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward"), 18, Qt::white)
            .paint(p, QRect(x + 6, y + 6, 18, 18));
        f.setBold(true);
        p->setFont(f);
        p->drawText(QRect(x + 40, y, ancho - 40, 30), Qt::AlignVCenter | Qt::AlignLeft,
                    nombreTipoMovimiento(m.tipo));
        p->setPen(entrada ? tema::primario : tema::rojo);
        p->drawText(QRect(x, y, ancho, 30), Qt::AlignVCenter | Qt::AlignRight,
                    (entrada ? QStringLiteral("+") : QStringLiteral("-")) + fmtNum(m.cantidad) +
                        QStringLiteral(" lb"));
        y += altoCabecera;
        if (std::shared_ptr<Maquina> maq = modelo->maquinaConFoto(i.row())) {
            const QImage img = imagen::decodificar(maq->fotos->constFirst());
            if (!img.isNull()) p->drawPixmap(x, y, imagen::cubrir(img, QSize(ancho, altoFoto), 8));
            // Moves on even when the photo could not be decoded, because alto has reserved the
            // space; the rows then start at the same height either way.
            y += altoFoto + 8;
        }
    }
    const QStringList filas = i.data(ModeloTarjetasMovimiento::rolFilas).toStringList();
    // Testing k + 1 keeps the read of the value inside the list, whatever its length.
    for (int k = 0; k + 1 < filas.size(); k += 2) {
        f.setBold(false);
        p->setFont(f);
        p->setPen(tema::blanco(0.6));
        p->drawText(QRect(x, y, ancho / 2, altoFila), Qt::AlignVCenter | Qt::AlignLeft, filas.at(k));
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::white);
        // The value's half takes the odd pixel: a width of 301 gives 150 to the label and 151 to
        // the value.
        p->drawText(QRect(x + ancho / 2, y, ancho - ancho / 2, altoFila), Qt::AlignVCenter | Qt::AlignRight,
                    op.fontMetrics.elidedText(filas.at(k + 1), Qt::ElideRight, ancho - ancho / 2));
        y += altoFila;
    }
    p->restore();
}

// ---- actions

bool _PantallaDetalleState::puedeEditar() const { return puedeEditarDetalle(w->usuario->rol); }
bool _PantallaDetalleState::puedeEliminar() const { return puedeEliminarMaterial(w->usuario->rol); }

// The pattern of the actions that wait: the screen may be destroyed while the dialog is open, and
// this object with it. The QPointer is therefore taken before the wait, and after it nothing of
// `this` or `w` is touched until sigue has said yes.
QCoro::Task<void> _PantallaDetalleState::_editar() {
    QPointer<PantallaDetalle> self(w);
    QCoro::Task<void> d = dialogoMaterial(w, w->material, w->usuario);
    co_await std::move(d);
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleState::_temperatura() {
    QPointer<PantallaDetalle> self(w);
    QCoro::Task<bool> t = _investigarTemperatura(w, w->material, w->usuario);
    // The answer is not used: the screen is redrawn whether or not a temperature was chosen.
    co_await std::move(t);
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleState::_entrada() {
    QPointer<PantallaDetalle> self(w);
    QCoro::Task<void> d = dialogoEntrada(w->material, w->usuario);
    co_await std::move(d);
    // Also runs after a cancelled dialog, which does no harm, as a redraw only reads the records
    // again.
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleState::_salida() {
    QPointer<PantallaDetalle> self(w);
    QCoro::Task<void> d = dialogoSalida(w->material, w->usuario);
    co_await std::move(d);
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleState::_agregarFoto() {
    PantallaDetalle* p = w;
    // The redraw is handed over as a callback, so the photo helper decides when it runs and
    // nothing is left to do after the wait.
    QCoro::Task<void> agregar = agregarFotoRegistro(fotosDe(p), p, [p] { p->refrescar(); });
    co_await std::move(agregar);
}

void _PantallaDetalleState::_quitarFoto(int posicion) {
    PantallaDetalle* p = w;
    quitarFotoRegistro(fotosDe(p), posicion, [p] { p->refrescar(); });
}

// The photo is taken by value: the coroutine goes on after the click has returned, and a redraw
// may replace the material's photos while the viewer is open.
QCoro::Task<void> _PantallaDetalleState::_verFotoDetalle(QByteArray foto) {
    QCoro::Task<bool> visor = visorFoto(std::move(foto), false, w);
    co_await std::move(visor);
}

// Taking the shared pointer by value keeps the machine alive while its page is open, even if a
// refill drops it from the list.
QCoro::Task<void> _PantallaDetalleState::_verMaquina(std::shared_ptr<Maquina> maquina) {
    QPointer<PantallaDetalle> self(w);
    Navegador* nav = navegador();
    if (!nav) co_return;
    QCoro::Task<void> t = nav->pushAndWait(RutaAnimada(new PantallaDetalleMaquina(maquina, w->usuario)));
    co_await std::move(t);
    // The machine page may have changed the run or its quantities, which this screen shows as
    // well.
    if (sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleState::_mostrarHistorial(QString tipo) {
    // A reference is enough here because it is used only before the wait. Nothing of the screen is
    // touched afterwards either, so no QPointer is needed.
    const MaterialDravont& m = *w->material;
    auto* d = new Dialogo(tituloHistorial(tipo));
    d->setObjectName(QStringLiteral("historial_") + tipo);
    d->cuerpo()->addWidget(partes::etiqueta(m.nombreCompleto(), 15, true));
    // These rows are added directly and not through `fila`, so they appear even when the value is
    // empty.
    d->cuerpo()->addWidget(partes::_fila(textoIdioma("Code", "Código"), m.codigo));
    d->cuerpo()->addWidget(partes::_fila(textoIdioma("Grade", "Grado"), m.grado));
    d->cuerpo()->addWidget(partes::_fila(textoIdioma("Batch / Lot", "Lote"), m.lote));
    d->cuerpo()->addWidget(partes::_fila(QStringLiteral("Location"), m.ubicacion));
    d->cuerpo()->addWidget(partes::_fila(QStringLiteral("Current stock"), fmtNum(m.cantidad) + QStringLiteral(" lb")));
    auto* linea = new QFrame;
    linea->setFrameShape(QFrame::HLine);
    d->cuerpo()->addWidget(linea);
    // Starts from the same movements by code that the tiles count, so the dialog lists what the
    // tile's number promised, unless movements have arrived in between.
    const Movimientos movs = movimientosDeTipo(movimientosDeMaterial(m.codigo), tipo);
    if (movs.isEmpty()) {
        d->cuerpo()->addWidget(partes::etiqueta(
            textoIdioma("No movements of this type yet", "Aún no hay movimientos de este tipo"), 13, false));
    } else {
        // The dialog is the model's parent, since the view does not own it; model and view go away
        // together with the dialog.
        auto* modelo = new ModeloTarjetasMovimiento(ModeloTarjetasMovimiento::Forma::Movimiento, d);
        modelo->fijar(movs);
        QListView* v = vistaTarjetas(modelo);
        v->setObjectName(QStringLiteral("movimientos"));
        // As wide as the dialog goes.
        v->setMinimumSize(500, 380);
        d->cuerpo()->addWidget(v, 1);
    }
    d->agregarAccion(textoIdioma("Close", "Cerrar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QVariant>> t = mostrarDialogo(d);
    co_await std::move(t);
}

// Two gates stand before the deletion, the question and then the administrator's confirmation, and
// the screen is checked again after each wait. Nothing is removed before both have passed.
QCoro::Task<void> _PantallaDetalleState::_eliminarMaterial() {
    QPointer<PantallaDetalle> self(w);
    // Held separately from the screen: a refresh during the questions may switch `w->material` to
    // another record, and the one deleted must be the one named in the question.
    const std::shared_ptr<MaterialDravont> material = w->material;
    auto* d = new Dialogo(textoIdioma("Delete material", "Eliminar material"));
    d->setObjectName(QStringLiteral("confirmarEliminarMaterial"));
    auto* t = new QLabel(QStringLiteral("Are you sure you want to delete \"") + material->nombreCompleto() +
                         QStringLiteral("\"?\n\nThis will permanently delete the material and its movement "
                                        "history. This cannot be undone."));
    t->setWordWrap(true);
    // Keeps a material name that contains something like "<b>" as typed, where the label could
    // otherwise take it for rich text.
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QPushButton* borrar = d->agregarAccion(textoIdioma("Delete", "Eliminar"), [d] { d->responder(true); }, true);
    borrar->setObjectName(QStringLiteral("eliminar"));
    QCoro::Task<std::optional<QVariant>> pregunta = mostrarDialogo(d);
    const std::optional<QVariant> si = co_await std::move(pregunta);
    // Only the Delete button gives an answer; Cancel closes the dialog without one, and so `si` is
    // empty.
    if (!si || !sigue(self)) co_return;
    QCoro::Task<bool> admin = confirmarConAdministrador();
    const bool confirmado = co_await std::move(admin);
    if (!confirmado || !sigue(self)) co_return;
    // Only this very record leaves the list: one that a snapshot has replaced leaves when the
    // listener reports its document deleted.
    materiales.removeOne(material);
    const QString codigo = material->codigo;
    // Movements are tied to a material by its code alone, so those recorded under an earlier
    // record of the same code go too. Null entries are passed over.
    movimientos.removeIf([&](const std::shared_ptr<Movimiento>& m) { return m && m->codigo == codigo; });
    // Not waited for: the deletion of the movements' batch goes on in the background.
    Nube::borrarMaterial(codigo);
    // Pops only when this screen is the current page; otherwise the page lying on top of it would
    // be closed instead.
    if (Navegador* nav = navegador(); nav && nav->actual() == self) nav->pop();
}

// ---- the screen

PantallaDetalle::PantallaDetalle(std::shared_ptr<MaterialDravont> m, std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , material(m ? std::move(m) : std::make_shared<MaterialDravont>())
    , usuario(u ? std::move(u) : std::make_shared<Usuario>()) {
    // The initialisers have put blank records in place of null arguments, so the code from here on
    // dereferences `material` and `usuario` without testing them.
    setObjectName(QStringLiteral("pantallaDetalle"));
    setAutoFillBackground(true);
    // Must come before the role checks and refrescar below, since the state object reaches the
    // screen only through `w`.
    m_estado.w = this;
    // Made once and kept for the life of the screen; a redraw refills it and builds a new view on
    // it. It has to exist before the refrescar that ends this constructor.
    m_modeloUso = new ModeloTarjetasMovimiento(ModeloTarjetasMovimiento::Forma::Uso, this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(material->nombreCompleto(), [this] {
        // A click that arrives when the screen is no longer shown pops nothing, so it cannot close
        // another page.
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuario->nombre));
    if (m_estado.puedeEliminar())
        barra->agregarBoton(QStringLiteral("delete"), textoIdioma("Delete Material", "Eliminar material"),
                            [this] { m_estado._eliminarMaterial(); })
            ->setObjectName(QStringLiteral("eliminarMaterial"));
    if (m_estado.puedeEditar())
        barra->agregarBoton(QStringLiteral("edit"), textoIdioma("Edit Material", "Editar material"),
                            [this] { m_estado._editar(); })
            ->setObjectName(QStringLiteral("editarMaterial"));
    barra->agregarBoton(QStringLiteral("print"), textoIdioma("Print label", "Imprimir etiqueta"), [this] {
             // Reads `material` at the time of the click, so the label is made from the record
             // held after the latest refresh.
             if (Navegador* nav = navegador()) nav->push(RutaAnimada(new PantallaEtiqueta(material)));
         })->setObjectName(QStringLiteral("imprimirEtiqueta"));
    col->addWidget(barra);
    // The bar lies outside the scroll area, so a redraw replaces only what is below it.
    m_desliza = partes::cuerpoDesplazable();
    col->addWidget(m_desliza, 1);
    refrescar();
}

namespace {

// The list's record of the code (the held one first), null when none.
std::shared_ptr<MaterialDravont> registroDeLista(const std::shared_ptr<MaterialDravont>& held) {
    // contains compares pointers and not codes, so the held record wins even if another one in the
    // list has the same code.
    if (materiales.contains(held)) return held;
    // as_const keeps the loop from detaching, and so copying, the shared Qt list.
    for (const auto& m : std::as_const(materiales))
        if (m && m->codigo == held->codigo) return m;
    return nullptr;
}

} // namespace

// Being marked as withdrawn is not enough: after a refill the list may hold a newer record of the
// same code, and then the material still exists and refrescar will move on to it.
bool PantallaDetalle::registroRetirado() const {
    return Nube::_retirado(material.get()) && !registroDeLista(material);
}

QString PantallaDetalle::avisoRetirado() const {
    return textoIdioma("This material was deleted on another device",
                       "Este material fue eliminado en otro dispositivo");
}

void PantallaDetalle::refrescar() {
    // Follow the list's record of this code when a refill has replaced the one held.
    if (std::shared_ptr<MaterialDravont> m = registroDeLista(material)) material = std::move(m);
    // Runs after the switch above, because construir reads everything from `material`.
    partes::reemplazarContenido(m_desliza, m_contenido, [this](QWidget*) { return construir(); });
}

// Builds the content anew from the current record. `m` is valid only during the build, so the
// click handlers below capture `this` or copies of their own and never `m`.
QWidget* PantallaDetalle::construir() {
    const MaterialDravont& m = *material;
    const bool editar = m_estado.puedeEditar();
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    // Photo header.
    if (!m.fotos->isEmpty()) {
        // The copy goes into the click handler, so the viewer opens the picture that was on show
        // even if the photos have changed since.
        const QByteArray foto = m.fotos->constFirst();
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("cabeceraFoto"));
        b->setFixedHeight(240);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAutoRaise(true);
        const QImage img = imagen::decodificar(foto);
        // A photo that cannot be decoded leaves the button without a picture, but still in place
        // and clickable. The height of 236 leaves 4 of the button's 240 free.
        if (!img.isNull()) {
            b->setIcon(QIcon(imagen::ajustar(img, QSize(900, 236), 12)));
            b->setIconSize(QSize(900, 236));
        }
        connect(b, &QToolButton::clicked, this, [this, foto] { m_estado._verFotoDetalle(foto); });
        col->addWidget(b);
    } else {
        auto* caja = new QLabel;
        caja->setObjectName(QStringLiteral("cabeceraSinFoto"));
        caja->setFixedHeight(170);
        caja->setAlignment(Qt::AlignCenter);
        caja->setPixmap(tema::icono(QStringLiteral("inventory_2"), 72, tema::blanco(0.4)).pixmap(72, 72));
        caja->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tema::css(tema::tarjeta)));
        col->addWidget(caja);
    }

    // Name, badge, stock.
    const bool bajo = stockBajo(m);
    auto* filaNombre = new QHBoxLayout;
    filaNombre->addWidget(partes::etiqueta(m.nombreCompleto(), 22, true), 1);
    if (bajo) {
        auto* badge = new QLabel(textoIdioma("LOW STOCK", "STOCK BAJO"));
        badge->setObjectName(QStringLiteral("stockBajo"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; border-radius: 8px; "
                                            "padding: 3px 8px;")
                                 .arg(tema::css(tema::rojo)));
        filaNombre->addWidget(badge, 0, Qt::AlignTop);
    }
    col->addLayout(filaNombre);
    QLabel* stock = partes::etiqueta(fmtNum(m.cantidad) + QStringLiteral(" lb in stock"), 16, true,
                                     bajo ? tema::rojo : QColor(Qt::white));
    stock->setObjectName(QStringLiteral("lineaStock"));
    col->addWidget(stock);

    // What is still at the machines.
    const MaterialEnPlanta planta = materialEnPlanta(m);
    for (const auto& [maq, libras] : planta.enMaquinas) {
        // The colour weighs the pounds left at the machine against what its run requires; the dot
        // and the text share it.
        const QColor c = colorNivel(nivelEnMaquina(libras, maq->usoRequerido));
        auto* fila = new QHBoxLayout;
        auto* punto = new QLabel;
        punto->setFixedSize(10, 10);
        // A radius of half the 10-pixel side turns the square label into a round dot.
        punto->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(tema::css(c)));
        fila->addWidget(punto);
        QLabel* t = partes::etiqueta(QStringLiteral("At ") + maq->nombre + QStringLiteral(": ") + fmtLb(libras) +
                                         QStringLiteral(" lb"),
                                     13, false, c);
        t->setObjectName(QStringLiteral("enMaquina"));
        fila->addWidget(t, 1);
        col->addLayout(fila);
    }
    // With nothing at the machines the total would only repeat the stock line. Otherwise 500 lb in
    // stock and 120 lb at machines read as 620 lb.
    if (!planta.enMaquinas.isEmpty()) {
        QLabel* total =
            partes::etiqueta(QStringLiteral("Total available: ") +
                                 fmtNum(m.cantidad + planta.totalEnMaquinas) + QStringLiteral(" lb"),
                             14, true);
        total->setObjectName(QStringLiteral("totalDisponible"));
        col->addWidget(total);
    }

    // Data card.
    QFrame* datos = tarjeta();
    auto* dc = new QVBoxLayout(datos);
    dc->setContentsMargins(14, 10, 14, 10);
    fila(dc, textoIdioma("Code", "Código"), m.codigo);
    fila(dc, textoIdioma("Grade", "Grado"), m.grado);
    fila(dc, textoIdioma("Batch / Lot", "Lote"), m.lote);
    fila(dc, textoIdioma("Category", "Categoría"), m.categoria);
    fila(dc, textoIdioma("Supplier", "Proveedor"), m.proveedor);
    fila(dc, QStringLiteral("Presentation"), m.presentacion);
    fila(dc, QStringLiteral("Color"), m.color);
    fila(dc, QStringLiteral("Location"), m.ubicacion);
    fila(dc, QStringLiteral("Entry date"), m.fecha);
    fila(dc, textoIdioma("Added by", "Agregado por"), m.creadoPor);
    // A missing temperature is passed as an empty text, and `fila` then leaves the row out.
    fila(dc, QStringLiteral("Drying temp"),
                                m.tempSecado ? fmtNum(*m.tempSecado) + QStringLiteral(" F") : QString());
    // A minimum of 0 means that none is set, so it gives no row either.
    fila(dc, QStringLiteral("Minimum stock"),
                                m.stockMinimo > 0 ? fmtNum(m.stockMinimo) + QStringLiteral(" lb") : QString());
    fila(dc, textoIdioma("Notes", "Notas"), m.nota);
    col->addWidget(datos);

    // Drying temperature.
    if (editar) {
        auto* b = new QPushButton(
            tema::icono(QStringLiteral("thermostat"), 18, Qt::white),
            m.tempSecado ? QStringLiteral("Drying temp: ") + fmtNum(*m.tempSecado) + QStringLiteral(" F - investigate")
                         : QStringLiteral("Investigar temperatura de secado"));
        b->setObjectName(QStringLiteral("botonTemperatura"));
        connect(b, &QPushButton::clicked, this, [this] { m_estado._temperatura(); });
        col->addWidget(b);
    }

    // Photos.
    col->addWidget(titulo(textoIdioma("Photos", "Fotos")));
    auto* fotos = new SeccionFotos(
        m.fotos, editar, [this] { m_estado._agregarFoto(); }, [this](int i) { m_estado._quitarFoto(i); });
    fotos->setObjectName(QStringLiteral("fotosMaterial"));
    col->addWidget(fotos);

    // Stock buttons.
    if (editar) {
        auto* fila = new QHBoxLayout;
        auto* entrada = new QPushButton(textoIdioma("Stock In", "Entrada"));
        entrada->setObjectName(QStringLiteral("botonEntrada"));
        entrada->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 10px; background: transparent; }")
                .arg(tema::css(tema::blanco(0.6))));
        auto* salida = new QPushButton(textoIdioma("Stock Out", "Salida"));
        salida->setObjectName(QStringLiteral("botonSalida"));
        salida->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 10px; }")
                                  .arg(tema::css(tema::rojo)));
        connect(entrada, &QPushButton::clicked, this, [this] { m_estado._entrada(); });
        connect(salida, &QPushButton::clicked, this, [this] { m_estado._salida(); });
        fila->addWidget(entrada, 1);
        fila->addWidget(salida, 1);
        col->addLayout(fila);
    }

    // Fetched once per build, so the usage section and the counts on the tiles rest on the same
    // movements.
    const Movimientos movs = movimientosDeMaterial(m.codigo);
    _seccionUso(col, planta.usandolo, movs);

    // History tiles.
    col->addWidget(titulo(textoIdioma("History", "Historial")));
    auto* tiles = new QHBoxLayout;
    // `tipo` is the key the movements are filtered by as well as the end of the button's object
    // name; `texto` is only what the user reads.
    struct Tile {
        const char* tipo;
        const char* texto;
        const char* icono;
    };
    for (const Tile& t : {Tile{"IN", "Stock In", "arrow_downward"}, Tile{"OUT", "Stock Out", "arrow_upward"},
                          Tile{"TRANSFER", "Transfer", "swap_vert"}}) {
        // A string of its own, because the click handler needs the type long after the loop's Tile
        // is gone.
        const QString tipo = QString::fromLatin1(t.tipo);
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("historial_") + tipo);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(tema::icono(QString::fromLatin1(t.icono), 24, Qt::white));
        b->setIconSize(QSize(24, 24));
        // Two lines under the icon, the caption and the count, such as "Stock In" above "3".
        b->setText(QString::fromLatin1(t.texto) + QLatin1Char('\n') + QString::number(contarTipo(movs, tipo)));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(86);
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; }").arg(tema::css(tema::tarjeta)));
        connect(b, &QToolButton::clicked, this, [this, tipo] { m_estado._mostrarHistorial(tipo); });
        tiles->addWidget(b, 1);
    }
    col->addLayout(tiles);
    // Takes up the spare height, so short content stays at the top and is not spread over the
    // screen.
    col->addStretch(1);
    return contenido;
}

// Shows first the machines running the material now, one card each, then the past uses as a
// painted list. `ahora` belongs to the caller and is read only during the build.
void PantallaDetalle::_seccionUso(QVBoxLayout* col, const QList<UsoAhora>& ahora, const Movimientos& movs) {
    const Movimientos uso = historialUso(movs);
    col->addWidget(titulo(QStringLiteral("Where it's used")));
    // Refilled before the early return below, so that the model does not keep the rows of an
    // earlier build when the history has become empty.
    m_modeloUso->fijar(uso);
    if (ahora.isEmpty() && uso.isEmpty()) {
        QLabel* l = partes::etiqueta(textoIdioma("Not used yet", "Aún no se usa"), 13, false, tema::blanco(0.6));
        l->setObjectName(QStringLiteral("sinUso"));
        col->addWidget(l);
        return;
    }
    for (const UsoAhora& u : ahora) {
        // Copied out of the loop's element, so the button's handler keeps the machine alive after
        // the list it came from is gone.
        const std::shared_ptr<Maquina> maq = u.maquina;
        const double entregado = u.entregado, usado = u.usado;
        QFrame* c = tarjeta();
        auto* v = new QVBoxLayout(c);
        v->setContentsMargins(14, 10, 14, 10);
        auto* badge = new QLabel(textoIdioma("IN USE NOW", "EN USO AHORA"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: #1A1A1A; font-weight: bold; border-radius: 8px; "
                                            "padding: 2px 8px;")
                                 .arg(tema::css(kVerde)));
        v->addWidget(badge, 0, Qt::AlignLeft);
        if (!maq->fotos->isEmpty()) {
            const QImage img = imagen::decodificar(maq->fotos->constFirst());
            // Here a photo that cannot be decoded adds no label at all, so the card simply closes
            // up.
            if (!img.isNull()) {
                auto* f = new QLabel;
                f->setPixmap(imagen::cubrir(img, QSize(600, 110), 8));
                f->setFixedHeight(110);
                v->addWidget(f);
            }
        }
        fila(v, textoIdioma("Machine", "Máquina"), maq->nombre);
        fila(v, textoIdioma("Order", "Orden"), maq->usoOrden);
        fila(v, textoIdioma("Mold", "Molde"), textoMolde(maq->usoMoldeCodigo));
        // Without a delivery the three quantities are left out. With 500 lb delivered and 180 lb
        // used, the last row shows 320 lb.
        if (entregado > 0) {
            fila(v, QStringLiteral("Delivered to machine"), fmtLb(entregado) + QStringLiteral(" lb"));
            fila(v, textoIdioma("Used so far", "Usado hasta ahora"), fmtLb(usado) + QStringLiteral(" lb"));
            fila(v, QStringLiteral("Still at machine"), fmtLb(entregado - usado) + QStringLiteral(" lb"));
        }
        auto* ver = new QPushButton(textoIdioma("View machine", "Ver máquina"));
        ver->setObjectName(QStringLiteral("verMaquina"));
        connect(ver, &QPushButton::clicked, this, [this, maq] { m_estado._verMaquina(maq); });
        v->addWidget(ver);
        col->addWidget(c);
    }
    if (!uso.isEmpty()) {
        col->addWidget(titulo(textoIdioma("Usage history", "Historial de uso")));
        QListView* lista = vistaTarjetas(m_modeloUso);
        lista->setObjectName(QStringLiteral("historialUso"));
        // The list must not scroll by itself inside the scrolling screen, which works only because
        // the height set below fits all its cards.
        lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The whole list stands in the screen's scroll area: as tall as its cards.
        int alto = 0;
        for (int i = 0; i < m_modeloUso->rowCount(); ++i)
            alto += m_modeloUso->alto(i);
        // The sum uses the same alto that sizeHint gives the view, plus 4 to spare. It is capped
        // because Qt accepts no widget size above QWIDGETSIZE_MAX.
        lista->setFixedHeight(std::min(alto + 4, QWIDGETSIZE_MAX));
        m_listaUso = lista;
        col->addWidget(lista);
    }
}
