/*
 * Builds the widgets and painting helpers that list and detail screens share. Labels adjust how
 * text is cut or measured; the list helpers assemble the search field, filter chips and card view
 * and pass user input to the owner's callbacks. Detail bodies are rebuilt inside a lasting scroll
 * area, and hidden pages can put off their filling until first shown. Card painting goes through a
 * shared cache of cropped photos, so scrolling need not decode them again. Many helpers return
 * widgets without a parent, which the caller must place in a layout or parent.
 */
#include "partes.h"

#include "idioma.h"
#include "imagen.h"
#include "tema.h"

#include <QCache>
#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

EtiquetaRecortada::EtiquetaRecortada(const QString& texto, QWidget* parent)
    : QLabel(texto, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize EtiquetaRecortada::minimumSizeHint() const {
    // A minimum width of zero lets a layout squeeze the label below its text's width; the ellipsis
    // takes up the loss.
    return {0, QLabel::minimumSizeHint().height()};
}

void EtiquetaRecortada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    // Elides at paint time against the current width, so text() still returns the whole text.
    p.drawText(r, int(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

EtiquetaAjustable::EtiquetaAjustable(const QString& texto, QWidget* parent)
    : QLabel(texto, parent) {
    setWordWrap(true);
}

int EtiquetaAjustable::heightForWidth(int ancho) const {
    // Heights hold for one text and one font; a change of either empties the list. The fields are
    // mutable because layouts ask through a const method.
    if (text() != m_texto || font() != m_fuente) {
        m_medidas.clear();
        m_texto = text();
        m_fuente = font();
    }
    for (const Medida& m : std::as_const(m_medidas))
        if (m.ancho == ancho) return m.alto;
    const int alto = QLabel::heightForWidth(ancho);
    // Keeps four widths and drops the oldest: after 300, 310, 320 and 330, asking for 340 forgets
    // 300.
    if (m_medidas.size() >= 4) m_medidas.removeFirst();
    m_medidas.append({ancho, alto});
    return alto;
}

namespace partes {

QLabel* etiqueta(const QString& texto, int puntos, bool negrita, const QColor& color) {
    auto* l = new EtiquetaAjustable(texto);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tema::css(color)));
    return l;
}

QWidget* _fila(const QString& etiqueta, const QString& valor) {
    auto* fila = new QWidget;
    if (valor.isEmpty()) {
        // Still returns a widget, so callers can add the row without checking for null.
        fila->setFixedSize(0, 0);
        return fila;
    }
    auto* l = new QHBoxLayout(fila);
    l->setContentsMargins(0, 5, 0, 5);
    l->setSpacing(0);
    auto* e = new EtiquetaAjustable(etiqueta);
    e->setObjectName(QStringLiteral("etiquetaFila"));
    // A fixed width lines up the values of successive rows in one column.
    e->setFixedWidth(130);
    e->setWordWrap(true);
    QFont f = e->font();
    f.setWeight(QFont::DemiBold);
    e->setFont(f);
    QPalette pe = e->palette();
    pe.setColor(QPalette::WindowText, tema::blanco(0.6));
    e->setPalette(pe);
    auto* v = new EtiquetaAjustable(valor);
    v->setObjectName(QStringLiteral("valorFila"));
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Top alignment keeps the label beside the first line when the value wraps.
    l->addWidget(e, 0, Qt::AlignTop);
    l->addWidget(v, 1, Qt::AlignTop);
    return fila;
}

} // namespace partes

namespace {

// The amber pill behind the chip: corners of radius 20, made smaller together where the chip
// is lower than 40, so that it stays a pill.
class Pildora final : public QFrame {
public:
    static constexpr qreal kRadio = 20;
    // The property carries the nominal 20, not the smaller radius that painting may use.
    Pildora() { setProperty("radioEsquinas", kRadio); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tema::ambar);
        const QRectF r = QRectF(rect());
        // A chip 26 high gets a radius of 13, half its height.
        const qreal radio = qMin(kRadio, qMin(r.width(), r.height()) / 2);
        p.drawRoundedRect(r, radio, radio);
    }
};

} // namespace

QWidget* chipUsuarioActual(const QString& nombre) {
    auto* chip = new Pildora;
    chip->setObjectName(QStringLiteral("chipUsuario"));
    // The chip never grows past its size hint but may shrink in width; the name label then cuts a
    // long name.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* l = new QHBoxLayout(chip);
    l->setContentsMargins(8, 3, 8, 3);
    l->setSpacing(5);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("person"), 16, tema::casiNegro));
    auto* n = new EtiquetaRecortada(nombre);
    n->setObjectName(QStringLiteral("nombreChip"));
    QFont f = n->font();
    f.setPointSize(14);
    f.setBold(true);
    n->setFont(f);
    n->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tema::casiNegro.name()));
    l->addWidget(n);
    return chip;
}

CampoBusqueda::CampoBusqueda(const QString& nombreObjeto, const QString& indicacion, QWidget* parent)
    : QLineEdit(parent) {
    setObjectName(nombreObjeto);
    setPlaceholderText(indicacion);
    addAction(tema::icono(QStringLiteral("search"), 18, tema::blanco(0.7)), QLineEdit::LeadingPosition);
    m_borrar = new QToolButton(this);
    m_borrar->setObjectName(QStringLiteral("borrarBusqueda"));
    m_borrar->setIcon(tema::icono(QStringLiteral("clear"), 18, tema::blanco(0.7)));
    m_borrar->setToolTip(textoIdioma("Clear search", "Borrar búsqueda"));
    m_borrar->setAutoRaise(true);
    // Without this the button would inherit the text cursor of the field it sits in.
    m_borrar->setCursor(Qt::ArrowCursor);
    m_borrar->hide();
    // The clear button sits at the field's right end.
    auto* dentro = new QHBoxLayout(this);
    dentro->setContentsMargins(0, 0, 4, 0);
    dentro->addStretch(1);
    dentro->addWidget(m_borrar);
    // With the button as context the connection ends when the button is destroyed, so the function
    // cannot reach a deleted one.
    connect(this, &QLineEdit::textChanged, m_borrar,
            [this](const QString& t) { m_borrar->setVisible(!t.isEmpty()); });
    // Clearing emits textChanged, which hides the button and tells whoever listens to the search
    // text.
    connect(m_borrar, &QToolButton::clicked, this, &QLineEdit::clear);
}

FilaChips::FilaChips(const QString& nombreObjeto, const QStringList& filtros, QWidget* parent)
    : QScrollArea(parent)
    , m_filtros(filtros) {
    auto* fila = new QWidget;
    fila->setObjectName(nombreObjeto);
    fila->setStyleSheet(QStringLiteral("QPushButton { border-radius: 14px; padding: 5px 14px; }"
                                       "QPushButton:checked { background: %1; color: %2; border-color: %1; }")
                            .arg(tema::css(tema::primario), tema::css(tema::navy)));
    auto* caja = new QHBoxLayout(fila);
    caja->setContentsMargins(12, 0, 12, 0);
    caja->setSpacing(8);
    for (const QString& f : filtros) {
        auto* b = new QPushButton(f);
        b->setObjectName(QStringLiteral("chipFiltro"));
        // Keeps the bare filter, since the visible text may gain a count.
        b->setProperty("filtro", f);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, f] { Q_EMIT elegido(f); });
        caja->addWidget(b);
        m_chips.append(b);
    }
    caja->addStretch(1);
    setWidget(fila);
    // Lets the row fill a wide area, where the stretch keeps the chips at the left; in a narrow
    // one the row keeps its minimum width and scrolls.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured after the chips are added, because their height decides the hint.
    setFixedHeight(fila->sizeHint().height() + 4);
}

void FilaChips::mostrar(const QString& elegido, const QList<int>& cuentas) {
    // A click toggles a checkable chip by itself before the owner hears of it, so this pass
    // restores the single checked one, even after a click on the chip already chosen. setChecked
    // does not emit clicked, so no new choice is reported.
    for (int i = 0; i < m_chips.size(); ++i) {
        const QString& f = m_filtros.at(i);
        // With no counts the texts are left untouched. A list shorter than the filters gives 0 for
        // the missing ones.
        if (!cuentas.isEmpty())
            m_chips[i]->setText(f + QStringLiteral(" (") + QString::number(cuentas.value(i)) + u')');
        m_chips[i]->setChecked(f == elegido);
    }
}

QScrollArea* partes::cuerpoDesplazable(const QString& nombreObjeto) {
    auto* desliza = new QScrollArea;
    desliza->setObjectName(nombreObjeto);
    desliza->setWidgetResizable(true);
    desliza->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, the content has to wrap or shrink to the width.
    desliza->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content goes straight into this frame: setting a new scroll widget would move (and
    // restyle) the whole tree once more on every redraw.
    auto* marco = new QWidget;
    auto* col = new QVBoxLayout(marco);
    col->setContentsMargins(0, 0, 0, 0);
    desliza->setWidget(marco);
    return desliza;
}

void partes::reemplazarContenido(QScrollArea* cuerpo, QPointer<QWidget>& contenido,
                                 const std::function<QWidget*(QWidget* marco)>& construir) {
    QWidget* marco = cuerpo->widget();
    // Read before the old content goes, because a shorter frame would pull the scroll position
    // back.
    const int y = cuerpo->verticalScrollBar()->value();
    // Null on the first call, or when the content was deleted elsewhere; then there is nothing to
    // take out.
    if (QWidget* viejo = contenido) {
        marco->layout()->removeWidget(viejo);
        viejo->hide();
        // Detached at once, so a search by object name inside the frame cannot find the old
        // widgets while their deletion is pending.
        viejo->setParent(nullptr);
        viejo->deleteLater();
    }
    // The caller's guarded pointer is updated here; the next call uses it to find what to replace.
    contenido = construir(marco);
    marco->layout()->addWidget(contenido);
    cuerpo->verticalScrollBar()->setValue(y);
}

namespace {

// Runs its function at the first Show of the widget it watches, then goes.
class AlPrimerMostrar : public QObject {
public:
    AlPrimerMostrar(QWidget* w, std::function<void()> f)
        : QObject(w)
        , m_f(std::move(f)) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o == parent()) {
            // Removed before the function runs, so that a further Show caused by it cannot start
            // it again.
            o->removeEventFilter(this);
            // Moved to a local, so the function stays alive even if it deletes the page and this
            // watcher with it.
            const std::function<void()> f = std::move(m_f);
            deleteLater();
            if (f) f();
        }
        // The event goes on to the page, which is already filled when it handles its own Show.
        return false;
    }

private:
    std::function<void()> m_f;
};

} // namespace

void partes::llenarAlMostrar(QWidget* pagina, std::function<void()> llenar) {
    // A page that is already visible is not filled now but at its next Show event.
    new AlPrimerMostrar(pagina, std::move(llenar));
}

QHBoxLayout* partes::conMargenLateral(QWidget* w) {
    // The layout has no parent yet; the widget gets its own once the row is put into a layout that
    // belongs to a widget.
    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(12, 0, 12, 0);
    fila->addWidget(w);
    return fila;
}

QListView* partes::listaTarjetas(const QString& nombreObjeto, QAbstractItemModel* modelo) {
    auto* v = new QListView;
    v->setObjectName(nombreObjeto);
    // The view does not take ownership of the model, which must be kept alive elsewhere.
    v->setModel(modelo);
    v->setFrameShape(QFrame::NoFrame);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    // Reports the mouse without a pressed button, so the card under it can be painted lighter.
    v->setMouseTracking(true);
    v->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    v->viewport()->setAutoFillBackground(false);
    return v;
}

partes::CabeceraLista partes::cabeceraLista(QVBoxLayout* col, QWidget* dueno, const QString& nombreBusqueda,
                                            const QString& indicacion, const QString& nombreChips,
                                            const QStringList& filtros,
                                            std::function<void(const QString&)> alBuscar,
                                            std::function<void(const QString&)> alElegir) {
    CabeceraLista r;
    r.busqueda = new CampoBusqueda(nombreBusqueda, indicacion, dueno);
    col->addLayout(conMargenLateral(r.busqueda));
    // The owner is the context of both connections, so the callbacks may use it: they stop when it
    // is destroyed.
    QObject::connect(r.busqueda, &QLineEdit::textChanged, dueno, std::move(alBuscar));
    r.chips = new FilaChips(nombreChips, filtros);
    QObject::connect(r.chips, &FilaChips::elegido, dueno, std::move(alElegir));
    col->addWidget(r.chips);
    return r;
}

partes::CuerpoLista partes::cuerpoLista(QListView* lista, const QString& nombreVacio) {
    CuerpoLista r;
    r.cuerpo = new QStackedWidget;
    r.vacio = new QLabel;
    r.vacio->setObjectName(nombreVacio);
    r.vacio->setAlignment(Qt::AlignCenter);
    r.vacio->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.5))));
    // The first page added becomes the current one, so the list shows until the owner switches.
    r.cuerpo->addWidget(lista);
    r.cuerpo->addWidget(r.vacio);
    return r;
}

QPushButton* partes::botonNuevo(const QString& texto, const char* marca) {
    auto* b = new QPushButton(tema::icono(QStringLiteral("add"), 20, Qt::white), texto);
    b->setObjectName(QStringLiteral("botonPrincipal"));
    // The mark is the property's name, not its value, so each kind of button can carry its own.
    b->setProperty(marca, true);
    return b;
}

QRect partes::pintarTarjeta(QPainter* p, const QStyleOptionViewItem& opcion) {
    // A row of 400x100 gives a card of 376x92, and cards in adjacent rows stand 8 pixels apart.
    const QRect tarjeta = opcion.rect.adjusted(12, 4, -12, -4);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(tarjeta), 12, 12);
    p->fillPath(forma, (opcion.state & QStyle::State_MouseOver) ? tema::tarjeta.lighter(115) : tema::tarjeta);
    return tarjeta;
}

namespace {

// A photo cropped for a card, made once per photo bytes and size: the entry keeps the bytes it
// was made from, so an address reused by other bytes is not taken for them.
QPixmap fotoRecortada(const QByteArray& bytes, QSize tam) {
    struct Entrada {
        QByteArray bytes;
        QSize tam;
        QPixmap imagen;
    };
    // Each entry costs 1, so up to 300 photos stay; beyond that the least recently used go first.
    static QCache<quintptr, Entrada> cache(300);
    // Copies of a byte array share their data, so the address finds the same photo without hashing
    // its contents.
    const auto clave = reinterpret_cast<quintptr>(bytes.constData());
    Entrada* e = cache.object(clave);
    // One size is kept per photo: asking for another replaces the entry.
    if (!e || e->tam != tam || e->bytes != bytes) {
        // A picture that cannot be decoded is stored as a null pixmap, so the attempt is not
        // repeated at each repaint.
        e = new Entrada{bytes, tam, imagen::cubrir(imagen::decodificar(bytes), tam, 10)};
        // The cache takes ownership and deletes an older entry under the same key. A cost of 1 is
        // far below the limit, so the new entry is kept and can still be read below.
        cache.insert(clave, e);
    }
    return e->imagen;
}

} // namespace

void partes::pintarFotoTarjeta(QPainter* p, const QRect& r, const QByteArray* foto, const QString& icono) {
    const QPixmap imagen = foto ? fotoRecortada(*foto, r.size()) : QPixmap();
    // Covers both a missing photo and one that could not be decoded; the tile is drawn for either.
    if (!imagen.isNull()) {
        p->drawPixmap(r, imagen);
        return;
    }
    // The pen, brush and font set from here on stay on the painter, so a caller that needs its own
    // must save or set them again.
    p->setPen(Qt::NoPen);
    p->setBrush(tema::blanco(0.1));
    // The same radius of 10 as the cropped photos, so both kinds of square match in a list.
    p->drawRoundedRect(r, 10, 10);
    p->setFont(tema::fuenteIconos(28));
    p->setPen(tema::primario);
    p->drawText(r, Qt::AlignCenter, icono);
}
