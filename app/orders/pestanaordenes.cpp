/*
 * Builds the orders page: a search field, filter chips, a list of painted cards and, for roles
 * that may edit, a button for new orders. Typing, choosing a chip or coming back from a detail
 * screen or dialog leads to refrescar, while live changes come in through seguirCambios. Both ask
 * the live view for rows, line counts and chip counts, and mostrar hands these to the model, the
 * stack and the chips. The delegate takes a row's height from the line count alone and draws its
 * lines from the order itself, so the two must agree.
 */
#include "pestanaordenes.h"

#include "detalleorden.h"
#include "nuevaorden.h"
#include "reglasordenes.h"

#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/roles.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kIcono = 28;
constexpr int kMargen = 12;

QFont fuente(const QFont& base, int puntos, bool negrita) {
    QFont f = base;
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

const QColor kRojo = QColor::fromRgba(0xFFF0564C);

} // namespace

// ---- the model

void ModeloOrdenes::fijar(QList<std::shared_ptr<OrdenProduccion>> lista, QList<int> lineas) {
    // The comparison is by pointer, so an order edited in place still looks equal here and
    // dataChanged is what gets its card repainted. A reset also clears the view's selection and
    // current row, so it is kept for a real difference in rows or heights.
    if (lista == m_lista && lineas == m_lineas) {
        if (!m_lista.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_lista.size()) - 1));
        return;
    }
    beginResetModel();
    m_lista = std::move(lista);
    m_lineas = std::move(lineas);
    endResetModel();
}

int ModeloOrdenes::rowCount(const QModelIndex& padre) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return padre.isValid() ? 0 : int(m_lista.size());
}

QVariant ModeloOrdenes::data(const QModelIndex& i, int rol) const {
    // value() gives a null pointer for a row out of range, including the -1 of an invalid index,
    // and the answer is then an empty QVariant.
    const std::shared_ptr<OrdenProduccion> o = m_lista.value(i.row());
    if (!o) return {};
    if (rol == Qt::DisplayRole) return tituloTarjetaOrden(*o);
    if (rol == rolLineas) return m_lineas.value(i.row());
    return {};
}

// ---- the card

const TarjetaOrden::Medidas& TarjetaOrden::medidas(const QFont& base) const {
    // The reference returned points into the cache, so a later call with another font changes the
    // numbers behind it. The 12 and 9 point sizes must stay the same as in paint, or text and row
    // height drift apart.
    if (!m_medidas || m_medidas->base != base)
        m_medidas = Medidas{base, QFontMetrics(fuente(base, 12, true)).height(),
                            QFontMetrics(fuente(base, 9, false)).lineSpacing()};
    return *m_medidas;
}

QSize TarjetaOrden::sizeHint(const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloOrdenes*>(i.model());
    // Asking the model directly spares a QVariant per row; a model of another type, such as a
    // proxy, answers through the role.
    const int lineas = modelo ? modelo->lineas(i.row()) : i.data(ModeloOrdenes::rolLineas).toInt();
    const Medidas& m = medidas(op.font);
    // The taller of icon and text decides. With a title 20 high and three lines of 15, the text
    // takes 20 + 2 + 45 = 67, more than the icon's 28, and the row is 67 + 24 + 8 = 99 high.
    return QSize(200, qMax(kIcono, m.titulo + 2 + lineas * m.linea) + 2 * kMargen + 8);
}

void TarjetaOrden::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloOrdenes*>(i.model());
    const std::shared_ptr<OrdenProduccion> o = modelo ? modelo->orden(i.row()) : nullptr;
    // Leaving before save() keeps save and restore paired. The order comes from ModeloOrdenes
    // itself, so under any other model the row stays blank.
    if (!o) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect tarjeta = partes::pintarTarjeta(p, op);

    const QRect icono(tarjeta.left() + kMargen, tarjeta.center().y() - kIcono / 2, kIcono, kIcono);
    tema::icono(QStringLiteral("assignment"), kIcono, kRojo).paint(p, icono);

    // The state chip, as stored, white on the state's colour.
    const QFont fChip = fuente(op.font, 8, true);
    const QFontMetrics fmC(fChip);
    // The chip is measured before the text because its width follows the state word and fixes
    // where the title and lines must stop. A word 50 wide gives a chip 66 wide.
    const int anchoChip = fmC.horizontalAdvance(o->estado) + 16;
    const int altoChip = fmC.height() + 6;
    const QRect chip(tarjeta.right() - kMargen - anchoChip, tarjeta.center().y() - altoChip / 2, anchoChip,
                     altoChip);
    p->setPen(Qt::NoPen);
    p->setBrush(_colorEstadoOrden(o->estado));
    p->drawRoundedRect(chip, altoChip / 2.0, altoChip / 2.0);
    p->setPen(Qt::white);
    p->setFont(fChip);
    p->drawText(chip, Qt::AlignCenter, o->estado);

    const int izquierda = icono.right() + 14;
    // A narrow card or a long state word could push this below zero, hence the lower bound.
    const int ancho = qMax(0, chip.left() - 10 - izquierda);
    const QFont titulo = fuente(op.font, 12, true);
    const QFont linea = fuente(op.font, 9, false);
    const QFontMetrics fmT(titulo);
    const QFontMetrics fmL(linea);
    const QStringList lineas = lineasTarjetaOrden(*o);
    // Centres title, gap and lines as one block: a block 67 high starts 33 above the card's
    // centre.
    int y = tarjeta.center().y() - (fmT.height() + 2 + int(lineas.size()) * fmL.lineSpacing()) / 2;
    // The title uses the white pen left from the chip's text; the dimmer pen is set after it, for
    // the lines.
    p->setFont(titulo);
    p->drawText(QRect(izquierda, y, ancho, fmT.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmT.elidedText(tituloTarjetaOrden(*o), Qt::ElideRight, ancho));
    y += fmT.height() + 2;
    p->setFont(linea);
    p->setPen(tema::blanco(0.6));
    for (const QString& l : lineas) {
        p->drawText(QRect(izquierda, y, ancho, fmL.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmL.elidedText(l, Qt::ElideRight, ancho));
        y += fmL.lineSpacing();
    }
    p->restore();
}

// ---- the state

bool _PestanaOrdenesState::puedeEditar() const {
    return puedeEditarRol(usuario->rol);
}

bool _PestanaOrdenesState::_pasaFiltro(const OrdenProduccion& orden, const QString& filtro) {
    return pasaFiltroOrden(orden, filtro);
}

QList<std::shared_ptr<OrdenProduccion>> _PestanaOrdenesState::filtradas() const {
    return ordenesFiltradas(busqueda, filtro);
}

QCoro::Task<void> _PestanaOrdenesState::_abrirOrden(std::shared_ptr<OrdenProduccion> orden) {
    // The tab may be destroyed while the detail screen is open, and this state is a member of the
    // tab. After the wait the code therefore uses the local guarded pointer and no member. The
    // order is taken by value, so the coroutine keeps it alive for as long as it runs.
    QPointer<PestanaOrdenes> self(w);
    Navegador* nav = navegador();
    if (!nav || !orden) co_return;
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(new PantallaDetalleOrden(orden, usuario)));
    co_await std::move(abierta);
    if (enPantallaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PestanaOrdenesState::_nuevaOrden() {
    // As in _abrirOrden, nothing after the wait reads a member, since the tab may be gone when the
    // dialog closes.
    QPointer<PestanaOrdenes> self(w);
    QCoro::Task<std::shared_ptr<OrdenProduccion>> dialogo = dialogoNuevaOrden(usuario);
    const std::shared_ptr<OrdenProduccion> orden = co_await std::move(dialogo);
    // The order the user created is kept even when the tab went away meanwhile.
    if (orden) agregarNuevaOrden(orden);
    if (enPantallaMostrada(self)) self->refrescar();
}

// ---- the tab

PestanaOrdenes::PestanaOrdenes(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , usuario(std::move(u)) {
    setObjectName(QStringLiteral("pestanaOrdenes"));
    // The state is filled before anything reads it: puedeEditar below reads the user's role
    // without a null check, so the tab needs a user, and the closing refrescar needs the filter.
    m_estado.w = this;
    m_estado.usuario = usuario;
    m_estado.filtro = kFiltroOrdenesTodos;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);

    const partes::CabeceraLista cabecera = partes::cabeceraLista(
        col, this, QStringLiteral("busquedaOrdenes"),
        textoIdioma("Search order, client, part, PO, machine...",
                    "Buscar orden, cliente, parte, PO, máquina..."),
        QStringLiteral("chipsOrdenes"), filtrosOrdenes(),
        [this](const QString& t) {
            m_estado.busqueda = t;
            refrescar();
        },
        [this](const QString& f) {
            m_estado.filtro = f;
            refrescar();
        });
    m_busqueda = cabecera.busqueda;
    m_estado._busquedaCtrl = m_busqueda;
    m_filtros = cabecera.chips;

    // The role is read once, here. For a user who may not edit, m_nuevo stays null and
    // botonNuevo() returns that null.
    if (m_estado.puedeEditar()) {
        m_nuevo = partes::botonNuevo(textoIdioma("New order", "Nueva orden"), "nuevaOrden");
        connect(m_nuevo, &QPushButton::clicked, this, [this] { m_estado._nuevaOrden(); });
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(12, 0, 12, 0);
        fila->addWidget(m_nuevo);
        fila->addStretch(1);
        col->addLayout(fila);
    }

    m_modelo = new ModeloOrdenes(this);
    m_lista = partes::listaTarjetas(QStringLiteral("listaOrdenes"), m_modelo);
    m_lista->setItemDelegate(new TarjetaOrden(m_lista));
    connect(m_lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (const std::shared_ptr<OrdenProduccion> o = m_modelo->orden(i.row())) m_estado._abrirOrden(o);
    });
    const partes::CuerpoLista cuerpo = partes::cuerpoLista(m_lista, QStringLiteral("sinOrdenes"));
    m_cuerpo = cuerpo.cuerpo;
    m_vacio = cuerpo.vacio;
    col->addWidget(m_cuerpo, 1);

    // Comes last because mostrar uses the model, the stack, the empty label and the chips made
    // above.
    refrescar();
}

QString PestanaOrdenes::textoVacio() const {
    return m_cuerpo->currentWidget() == m_vacio ? m_vacio->text() : QString();
}

void PestanaOrdenes::refrescar() {
    // The third argument forces a full pass over listaOrdenes, even when the search, the filter
    // and the recorded changes give no reason for one.
    mostrar(m_vivo.seguir(m_estado.busqueda, m_estado.filtro, true));
}

void PestanaOrdenes::seguirCambios() {
    mostrar(m_vivo.seguir(m_estado.busqueda, m_estado.filtro));
}

void PestanaOrdenes::mostrar(const VistaOrdenes& vista) {
    const QList<std::shared_ptr<OrdenProduccion>>& lista = vista.filtradas;
    // The model gets its own implicitly shared copies. When the live view later patches its lists
    // they detach, so fijar can still compare the old rows with the new ones.
    m_modelo->fijar(lista, vista.lineas);
    // The whole list is tested first: with no orders the filtered list is empty too, and the
    // message about a search without results would appear instead.
    if (listaOrdenes.isEmpty()) {
        m_vacio->setText(textoIdioma("No orders yet", "Aún no hay órdenes"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else if (lista.isEmpty()) {
        m_vacio->setText(textoIdioma("No orders found", "No se encontraron órdenes"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else {
        m_cuerpo->setCurrentWidget(m_lista);
    }
    m_filtros->mostrar(m_estado.filtro, vista.conteos);
}
