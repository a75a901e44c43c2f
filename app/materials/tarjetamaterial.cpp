/*
 * Paints material cards in an item view and turns clicks on the painted buttons into stock
 * dialogs. The constructor measures the texts once and installs the delegate as event filter on
 * the viewport. geometria() then supplies the rectangles for both painting and hit testing, so a
 * button is clicked exactly where it is drawn. A press on a button is remembered in m_pulsado and
 * m_botonPulsado, and a release on the same button leads through mover() to moverStock(), which
 * calls the owner back when the dialog ends. Mouse events that concern no button go on to the base
 * class.
 */
#include "tarjetamaterial.h"

#include "dialogosstock.h"
#include "resumen.h"

#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/tema.h>

#include <model/formato.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMargenX = 12, kMargenY = 5; // around the card, inside the row
constexpr int kRelleno = 12;               // inside the card
constexpr int kLadoFoto = 74;
constexpr int kRadioTarjeta = 12;

// The constructor measures with the same sizes and weights that paint() draws with. A size changed
// in only one of the two places would leave text clipped or rows too high.
QFont fuente(int puntos, bool negrita) {
    QFont f = QApplication::font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// A material's first photo, decoded and scaled once. An entry holds the bytes it was made
// from, so their address (the key) stands for no other bytes while the entry lives.
struct FotoTarjeta {
    QByteArray bytes;
    QPixmap foto;
};
QPixmap fotoTarjeta(const QByteArray& bytes, qreal escala) {
    // Shared by the cards of all delegates. Each entry has the default cost of 1, so the limit is
    // 400 photos; the cache owns its entries and deletes the least recently used ones first.
    static QCache<quintptr, FotoTarjeta> guardadas(400);
    const auto clave = reinterpret_cast<quintptr>(bytes.constData());
    // The same address with another length counts as a miss, and the insert below then replaces
    // the entry.
    if (const FotoTarjeta* f = guardadas.object(clave); f && f->bytes.size() == bytes.size()) return f->foto;
    // The pixmap is made in device pixels. At a scale of 1.5 the side is 74 * 1.5 = 111 pixels
    // with a corner radius of 15, and the device pixel ratio set afterwards makes it cover 74
    // logical pixels again.
    const int lado = qRound(kLadoFoto * escala);
    QPixmap px = imagen::cubrir(imagen::decodificar(bytes), QSize(lado, lado), 10 * escala);
    px.setDevicePixelRatio(escala);
    guardadas.insert(clave, new FotoTarjeta{bytes, px});
    // The local pixmap is returned, not the entry, because from insert() on the cache decides how
    // long the entry lives.
    return px;
}

// A blue square with a white box, for a material without a photo.
void pintarSinFoto(QPainter* p, const QRect& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgb(0x42, 0x8B, 0xF0));
    g.setColorAt(1, QColor::fromRgb(0x1A, 0x4E, 0xB0));
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawRoundedRect(r, 10, 10);
    p->setFont(tema::fuenteIconos(36));
    p->setPen(Qt::white);
    p->drawText(r, Qt::AlignCenter, QStringLiteral("inventory_2"));
}

// The parameters are taken by value, so the coroutine itself keeps the material, the user and the
// callback alive while the dialog is open.
QCoro::Task<void> moverStock(bool entrada, std::shared_ptr<MaterialDravont> m, std::shared_ptr<Usuario> u,
                             std::function<void()> despues) {
    if (entrada) {
        QCoro::Task<void> dialogo = dialogoEntrada(std::move(m), std::move(u));
        co_await std::move(dialogo);
    } else {
        QCoro::Task<void> dialogo = dialogoSalida(std::move(m), std::move(u));
        co_await std::move(dialogo);
    }
    // Whatever the outcome, the list is drawn again.
    if (despues) despues();
}

} // namespace

// The rectangles are in the coordinates of the cell they were computed from. The button rectangles
// stay empty when the user may not move stock, and an empty rectangle contains no point.
struct TarjetaMaterial::Geometria {
    QRect tarjeta, foto, textos, entrada, salida;
    int filaCantidad = 0; // top of the quantity row
};

TarjetaMaterial::TarjetaMaterial(QAbstractItemView* vista, MaterialDe materialDe, bool mover,
                                 std::shared_ptr<Usuario> u, std::function<void()> alMover, int espacioFinal)
    : QStyledItemDelegate(vista)
    , puedeMover(mover)
    , usuario(std::move(u))
    , m_vista(vista)
    , m_materialDe(std::move(materialDe))
    , m_alMover(std::move(alMover))
    , m_espacioFinal(espacioFinal) {
    m_textoEntrada = textoIdioma("Stock In", "Entrada");
    m_textoSalida = textoIdioma("Stock Out", "Salida");
    m_textoBajo = textoIdioma("LOW STOCK", "STOCK BAJO");
    const QFontMetrics boton(fuente(11, true));
    // The 28 extra pixels leave 14 on each side of the label, and the 14 added to the height leave
    // 7 above and below it.
    m_anchoEntrada = boton.horizontalAdvance(m_textoEntrada) + 28;
    m_anchoSalida = boton.horizontalAdvance(m_textoSalida) + 28;
    m_altoBoton = boton.height() + 14;
    // The taller of the quantity and a button sets the height of this row. The button counts even
    // when none is painted, so cards are equally high with and without them.
    m_altoFila = std::max(QFontMetrics(fuente(18, true)).height(), m_altoBoton);
    // Name, two small lines, the quantity row and 6 pixels of spacing. The lot's line is counted
    // even for a material without one, which keeps the cards equal in height.
    const int textos = QFontMetrics(fuente(16, true)).height() +
                       2 * QFontMetrics(fuente(11, false)).height() + m_altoFila + 6;
    // With a name 26 high, lines of 18 and a quantity row of 32, the text takes 26 + 36 + 32 + 6 =
    // 100. That is more than the photo's 74, so the card is 100 + 24 + 10 = 134 high, margins
    // included.
    m_alto = std::max(kLadoFoto, textos) + 2 * kRelleno + 2 * kMargenY;
    if (m_vista) {
        m_viewport = m_vista->viewport();
        // An item view receives its mouse events on the viewport, so the filter has to sit there
        // and not on the view.
        m_viewport->installEventFilter(this);
    }
}

TarjetaMaterial::Geometria TarjetaMaterial::geometria(const QRect& celda) const {
    Geometria g;
    // The height comes from m_alto and not from the cell, so the extra room of the last row stays
    // empty below its card.
    g.tarjeta = QRect(celda.left(), celda.top(), celda.width(), m_alto)
                    .adjusted(kMargenX, kMargenY, -kMargenX, -kMargenY);
    const QRect dentro = g.tarjeta.adjusted(kRelleno, kRelleno, -kRelleno, -kRelleno);
    g.foto = QRect(dentro.left(), dentro.top() + (dentro.height() - kLadoFoto) / 2, kLadoFoto, kLadoFoto);
    // In a cell 400 wide starting at 0, the card starts at 12 and its inside at 24 with a width of
    // 352. The photo ends the first 74 of these, and the text starts at 24 + 74 + 14 = 112 with a
    // width of 264.
    g.textos = dentro.adjusted(kLadoFoto + 14, 0, 0, 0);
    const int altoFila = m_altoFila;
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1 here and at
    // right() below.
    g.filaCantidad = g.textos.bottom() + 1 - altoFila;
    if (puedeMover) {
        const int y = g.filaCantidad + (altoFila - m_altoBoton) / 2;
        // Buttons are laid out from the right. If the text area ends at 376, a Stock Out 100 wide
        // starts at 276, and a Stock In 80 wide starts at 276 - 8 - 80 = 188.
        g.salida = QRect(g.textos.right() + 1 - m_anchoSalida, y, m_anchoSalida, m_altoBoton);
        g.entrada = QRect(g.salida.left() - 8 - m_anchoEntrada, y, m_anchoEntrada, m_altoBoton);
    }
    return g;
}

QSize TarjetaMaterial::sizeHint(const QStyleOptionViewItem&, const QModelIndex& indice) const {
    // The extra room belongs to whichever row is last at the time of the call, so the same row can
    // change height when the model grows or shrinks.
    const bool ultima = indice.row() == indice.model()->rowCount() - 1;
    return QSize(kLadoFoto + 4 * kRelleno, m_alto + (ultima ? m_espacioFinal : 0));
}

void TarjetaMaterial::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& indice) const {
    const std::shared_ptr<MaterialDravont> m = m_materialDe ? m_materialDe(indice) : nullptr;
    if (!m) return;
    const Geometria g = geometria(op.rect);
    const bool bajo = esStockBajo(*m);
    const bool encima = op.state & QStyle::State_MouseOver;
    const QPoint raton = encima && op.widget ? op.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(encima ? tema::tarjeta.lighter(115) : tema::tarjeta);
    p->drawRoundedRect(g.tarjeta, kRadioTarjeta, kRadioTarjeta);

    // The picture.
    if (m->fotos && !m->fotos->isEmpty() && !m->fotos->first().isEmpty()) {
        const QPixmap px =
            fotoTarjeta(m->fotos->first(), p->device() ? p->device()->devicePixelRatioF() : 1.0);
        // A null pixmap means the bytes gave no picture, and the card then looks like one without
        // a photo.
        if (!px.isNull())
            p->drawPixmap(g.foto, px);
        else
            pintarSinFoto(p, g.foto);
    } else {
        pintarSinFoto(p, g.foto);
    }

    // The name, and the badge behind it.
    int y = g.textos.top();
    const QFont fNombre = fuente(16, true);
    const QFontMetrics mNombre(fNombre);
    const QFont fBadge = fuente(10, true);
    const QFontMetrics mBadge(fBadge);
    // The name gives up the badge's width and a gap of 8. With 264 pixels of text and a badge of
    // 84, the name is elided at 172, so the badge placed after it still fits.
    const int anchoBadge = bajo ? mBadge.horizontalAdvance(m_textoBajo) + 14 : 0;
    const QString nombre = mNombre.elidedText(m->nombreCompleto(), Qt::ElideRight,
                                              g.textos.width() - (bajo ? anchoBadge + 8 : 0));
    p->setFont(fNombre);
    p->setPen(Qt::white);
    p->drawText(QRect(g.textos.left(), y, g.textos.width(), mNombre.height()),
                Qt::AlignLeft | Qt::AlignVCenter, nombre);
    if (bajo) {
        const QRect b(g.textos.left() + mNombre.horizontalAdvance(nombre) + 8,
                      y + (mNombre.height() - mBadge.height() - 4) / 2, anchoBadge, mBadge.height() + 4);
        p->setPen(Qt::NoPen);
        p->setBrush(tema::rojo);
        p->drawRoundedRect(b, 4, 4);
        p->setFont(fBadge);
        p->setPen(Qt::white);
        p->drawText(b, Qt::AlignCenter, m_textoBajo);
    }
    y += mNombre.height() + 2;

    // Code - location, then the lot.
    const QFont fLinea = fuente(11, false);
    const QFontMetrics mLinea(fLinea);
    p->setFont(fLinea);
    p->setPen(tema::blanco(0.6));
    // Each call draws at y and then moves y down, so the order of the calls is the order on the
    // card.
    const auto linea = [&](const QString& t) {
        p->drawText(QRect(g.textos.left(), y, g.textos.width(), mLinea.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, mLinea.elidedText(t, Qt::ElideRight, g.textos.width()));
        y += mLinea.height();
    };
    linea(m->codigo + QStringLiteral(" - ") + m->ubicacion);
    // Without a lot nothing moves up, because the quantity row is placed from the bottom of the
    // text area.
    if (!m->lote.isEmpty()) linea(QStringLiteral("Batch: ") + m->lote);

    // The stock, and the buttons at the right end of its row.
    const QFont fCantidad = fuente(18, true);
    const int altoFila = g.textos.bottom() + 1 - g.filaCantidad;
    p->setFont(fCantidad);
    p->setPen(bajo ? tema::rojo : QColor(Qt::white));
    // The quantity ends 8 pixels before Stock In and is elided there instead of running under the
    // button.
    const int anchoCantidad = puedeMover ? g.entrada.left() - 8 - g.textos.left() : g.textos.width();
    p->drawText(QRect(g.textos.left(), g.filaCantidad, anchoCantidad, altoFila),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(fCantidad).elidedText(fmtNum(m->cantidad) + QStringLiteral(" lb"),
                                                   Qt::ElideRight, anchoCantidad));
    if (puedeMover) {
        const qreal radio = g.entrada.height() / 2.0;
        p->setFont(fuente(11, true));
        p->setPen(QPen(tema::blanco(0.7), 1.2));
        p->setBrush(g.entrada.contains(raton) ? tema::blanco(0.12) : QColor(Qt::transparent));
        // A pen is centred on its path, so the half-pixel inset keeps the outline from spilling
        // over the button's edge.
        p->drawRoundedRect(QRectF(g.entrada).adjusted(0.5, 0.5, -0.5, -0.5), radio, radio);
        p->setPen(Qt::white);
        p->drawText(g.entrada, Qt::AlignCenter, m_textoEntrada);
        p->setPen(Qt::NoPen);
        p->setBrush(g.salida.contains(raton) ? tema::rojo.lighter(112) : tema::rojo);
        p->drawRoundedRect(g.salida, radio, radio);
        p->setPen(Qt::white);
        p->drawText(g.salida, Qt::AlignCenter, m_textoSalida);
    }
    p->restore();
}

// visualRect() gives the cell in viewport coordinates, the same ones that mouse events carry, so
// the result can be compared with an event's position directly.
QRect TarjetaMaterial::rectBoton(const QModelIndex& indice, Boton boton) const {
    if (!m_vista || !indice.isValid() || !puedeMover) return {};
    const Geometria g = geometria(m_vista->visualRect(indice));
    return boton == Boton::Entrada ? g.entrada : boton == Boton::Salida ? g.salida : QRect();
}

TarjetaMaterial::Boton TarjetaMaterial::botonEn(const QModelIndex& indice, const QPoint& punto) const {
    if (rectBoton(indice, Boton::Entrada).contains(punto)) return Boton::Entrada;
    if (rectBoton(indice, Boton::Salida).contains(punto)) return Boton::Salida;
    return Boton::Ninguno;
}

void TarjetaMaterial::mover(const QModelIndex& indice, Boton boton) const {
    std::shared_ptr<MaterialDravont> m = m_materialDe ? m_materialDe(indice) : nullptr;
    if (!m) return;
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. The shared pointer handed over keeps this record alive even if the row goes away
    // meanwhile.
    moverStock(boton == Boton::Entrada, std::move(m), usuario, m_alMover);
}

bool TarjetaMaterial::eventFilter(QObject* o, QEvent* e) {
    // Only mouse events of the viewport; nothing else is looked at (the view may be going away).
    const QEvent::Type tipo = e->type();
    const bool raton = tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonDblClick ||
                       tipo == QEvent::MouseMove || tipo == QEvent::MouseButtonRelease;
    // m_viewport is a QPointer and turns null when the viewport is destroyed, so this test ends
    // the call before m_vista is used below.
    if (!raton || !puedeMover || !m_viewport || o != m_viewport)
        return QStyledItemDelegate::eventFilter(o, e);
    switch (tipo) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it is handled as a press; otherwise
    // a fast second click on a button would reach the view.
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint punto = me->position().toPoint();
        const QModelIndex i = m_vista->indexAt(punto);
        const Boton b = botonEn(i, punto);
        if (b == Boton::Ninguno) break;
        // Only the left button arms a click. Other mouse buttons are swallowed here too, but start
        // nothing.
        if (me->button() == Qt::LeftButton) {
            // A persistent index follows its row when the model inserts or removes others between
            // press and release.
            m_pulsado = i;
            m_botonPulsado = b;
        }
        return true; // a button is no tap on the card
    }
    case QEvent::MouseMove:
        // While a button is held the view sees no moves, so it cannot take the gesture for a drag
        // or a selection.
        if (m_botonPulsado != Boton::Ninguno) return true;
        // Hover over a button repaints the card.
        if (const QModelIndex i = m_vista->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            i.isValid())
            m_vista->viewport()->update(m_vista->visualRect(i));
        break;
    case QEvent::MouseButtonRelease: {
        if (m_botonPulsado == Boton::Ninguno) break;
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return true;
        const QPoint punto = me->position().toPoint();
        const QModelIndex i = m_vista->indexAt(punto);
        const Boton b = m_botonPulsado;
        // The click counts only if the release falls on the same button of the same card; sliding
        // off before letting go cancels it.
        const bool mismo = i.isValid() && QPersistentModelIndex(i) == m_pulsado && botonEn(i, punto) == b;
        // The state is cleared before mover(), which starts opening a dialog within the call, so
        // events arriving from then on find no button held.
        m_pulsado = QPersistentModelIndex();
        m_botonPulsado = Boton::Ninguno;
        if (mismo) mover(i, b);
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(o, e);
}
