/*
 * Lays out production figures as tiles, a progress bar and shift lines, and supplies the boxes,
 * labels and rows they are built from. seccionProduccion fills the caller's column from top to
 * bottom out of a Produccion whose values are already worked out, except the remaining pounds,
 * which it subtracts itself. Its labels come from detalle::texto, which sets font, colour and
 * height policy in one place. Object names and the "tile" property tell apart widgets of the same
 * kind.
 */
#include "panelproduccion.h"

#include <model/formato.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kVerde = QColor::fromRgba(0xFF4CAF50);
const QColor kVerdeBrillante = QColor::fromRgba(0xFF69F0AE);
const QColor kAmbar = QColor::fromRgba(0xFFFFC107);

// There is no default case, so a compiler can warn when a new enumerator is left out. The return
// after the switch serves green and any unlisted value.
QColor colorDe(ColorRestante c) {
    switch (c) {
    case ColorRestante::Tenue:
        return tema::blanco(0.38);
    case ColorRestante::Rojo:
        return tema::rojo;
    case ColorRestante::Ambar:
        return kAmbar;
    case ColorRestante::Verde:
        break;
    }
    return kVerdeBrillante;
}

} // namespace

QWidget* _tileProd(const QString& valor, const QString& caption, const QColor& colorValor) {
    // The default QColor is invalid, which Caja::paintEvent takes as "no border".
    auto* f = new detalle::Caja("tileProd", tema::blanco(0.07), QColor(), 10);
    f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(2);
    QLabel* v = detalle::texto("valorTile", valor, 19, true, colorValor);
    // texto turns wrapping on; it is switched off here so that a figure and its unit stay on one
    // line.
    v->setWordWrap(false);
    l->addWidget(v);
    QLabel* c = detalle::texto("captionTile", caption, 10, false, tema::blanco(0.54));
    QFont fc = c->font();
    fc.setWeight(QFont::DemiBold);
    c->setFont(fc);
    l->addWidget(c);
    return f;
}

QWidget* tileRestante(double entregado, double restante, double requerido) {
    QWidget* t =
        _tileProd(valorRestante(entregado, restante), textoIdioma("STILL AT MACHINE", "AÚN EN LA MÁQUINA"),
                  colorDe(colorRestante(entregado, restante, requerido)));
    t->setProperty("tile", QStringLiteral("restante"));
    return t;
}

namespace detalle {

void sinCrecer(QWidget* w) {
    // The current policy is changed instead of replaced, which keeps the horizontal policy and the
    // height-for-width flag that a wrapping label relies on.
    QSizePolicy sp = w->sizePolicy();
    sp.setVerticalPolicy(QSizePolicy::Fixed);
    w->setSizePolicy(sp);
}

QLabel* texto(const char* nombre, const QString& t, int puntos, bool negrita, const QColor& color) {
    auto* l = new EtiquetaAjustable(t);
    l->setObjectName(QString::fromLatin1(nombre));
    // The texts can carry stored data, so they are shown literally and never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    sinCrecer(l);
    return l;
}

Caja::Caja(const char* nombre, const QColor& fondo, const QColor& borde, qreal radio)
    : m_fondo(fondo)
    , m_borde(borde)
    , m_radio(radio) {
    setObjectName(QString::fromLatin1(nombre));
}

void Caja::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_borde.isValid() ? QPen(m_borde, 1) : QPen(Qt::NoPen));
    p.setBrush(m_fondo);
    // A one-pixel pen is centred on its path. In a box 100 wide the path runs from 0.5 to 99.5, so
    // the stroke covers 0 to 100 and is not cut in half at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radio, m_radio);
}

Caja* caja(const char* nombre, const QColor& color) {
    QColor tinte = color;
    // Only the copy used for the fill becomes faint; the border keeps the colour as given.
    tinte.setAlphaF(0.10);
    return new Caja(nombre, tinte, color, 12);
}

FilaPulsable::FilaPulsable(std::function<void()> alPulsar)
    : m_alPulsar(std::move(alPulsar)) {
    setCursor(Qt::PointingHandCursor);
}

void FilaPulsable::mouseReleaseEvent(QMouseEvent* e) {
    // Acting on release inside the row lets the user back out by dragging away before letting go.
    // The function is tested because calling an empty std::function throws.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_alPulsar) m_alPulsar();
}

QWidget* filaDatos(QVBoxLayout* col, const QString& etiqueta, const QString& valor) {
    // Callers that use the returned row must allow for null here.
    if (valor.isEmpty()) return nullptr;
    QWidget* f = partes::_fila(etiqueta, valor);
    sinCrecer(f);
    col->addWidget(f);
    return f;
}

QWidget* filaEnlace(QVBoxLayout* col, const char* nombre, const QString& etiqueta, const QString& valor,
                    std::function<void()> alPulsar) {
    if (valor.isEmpty()) return nullptr;
    QWidget* f = partes::_fila(etiqueta, valor);
    // Without an action the row is plain: no icon, no hand cursor and nothing to press, though it
    // keeps the same object name.
    if (!alPulsar) {
        f->setObjectName(QString::fromLatin1(nombre));
        col->addWidget(f);
        return f;
    }
    auto* fila = new FilaPulsable(std::move(alPulsar));
    fila->setObjectName(QString::fromLatin1(nombre));
    auto* l = new QHBoxLayout(fila);
    l->setContentsMargins(0, 0, 0, 0);
    // The inner row and the icon let the mouse through, so clicks land on the outer row, whose own
    // rectangle the release handler tests.
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(f, 1);
    QLabel* icono = tema::etiquetaIcono(QStringLiteral("open_in_new"), 18, tema::blanco(0.7));
    icono->setObjectName(QStringLiteral("iconoEnlace"));
    icono->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(icono, 0, Qt::AlignVCenter);
    col->addWidget(fila);
    return fila;
}

void seccionProduccion(
    QVBoxLayout* pc, const Produccion& p,
    const std::function<std::function<void()>(std::shared_ptr<RegistroProduccion>)>& accionEditar) {
    auto* par1 = new QHBoxLayout;
    par1->setSpacing(8);
    QWidget* entregado = _tileProd(fmtLb(p.entregado) + QStringLiteral(" lb"),
                                   textoIdioma("DELIVERED TO MACHINE", "ENTREGADO A LA MÁQUINA"));
    entregado->setProperty("tile", QStringLiteral("entregado"));
    QWidget* usado = _tileProd(fmtLb(p.consumido) + QStringLiteral(" lb"),
                               textoIdioma("USED SO FAR", "USADO HASTA AHORA"));
    usado->setProperty("tile", QStringLiteral("usado"));
    par1->addWidget(entregado, 1);
    par1->addWidget(usado, 1);
    pc->addLayout(par1);
    auto* par2 = new QHBoxLayout;
    par2->setSpacing(8);
    // With 500 lb delivered and 320 lb used, the tile gets 180 lb remaining.
    par2->addWidget(tileRestante(p.entregado, p.entregado - p.consumido, p.requerido), 1);
    QWidget* piezas = _tileProd(p.piezasHechas, textoIdioma("PIECES MADE", "PIEZAS HECHAS"));
    piezas->setProperty("tile", QStringLiteral("piezas"));
    par2->addWidget(piezas, 1);
    pc->addLayout(par2);

    // Written as a negation so that a NaN shows the note too, along with zero and negative values.
    if (!(p.entregado > 0))
        pc->addWidget(
            texto("lineaSinEntrega",
                  QStringLiteral("⚠ No delivery registered for this order: the material at this machine "
                                 "is not tracked yet."),
                  10, false, kAmbar));
    if (p.fraccion) {
        auto* barra = new QProgressBar;
        barra->setObjectName(QStringLiteral("barraProgreso"));
        barra->setRange(0, 1000);
        // The bar works in thousandths: 0.4567 becomes 456.7 and is rounded to 457. QProgressBar
        // ignores a value outside its range, so the fraction has to stay between 0 and 1.
        barra->setValue(int(std::lround(*p.fraccion * 1000)));
        barra->setTextVisible(false);
        barra->setFixedHeight(9);
        barra->setStyleSheet(
            QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                           "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                .arg(tema::css(tema::blanco(0.12)), tema::css(kVerde)));
        pc->addSpacing(4);
        pc->addWidget(barra);
        pc->addWidget(texto("textoProgreso", p.textoProgreso, 10, false, tema::blanco(0.8)));
    }
    pc->addWidget(texto("textoShots", textoShots(p.shots), 10, false, tema::blanco(0.8)));
    if (p.alertas > 0) pc->addWidget(texto("lineaAlertas", textoAlertas(p.alertas), 10, true, tema::rojo));

    // From here on everything belongs to the production sheet; a part that must show without shift
    // lines has to be added above.
    if (p.lineas.isEmpty()) return;
    pc->addSpacing(4);
    pc->addWidget(
        texto("tituloHoja", textoIdioma("Production sheet", "Hoja de producción"), 11, true, Qt::white));
    for (const LineaTurno& l : p.lineas) {
        QLabel* t = texto("lineaTurno", l.texto, 9, false, l.noCuadra ? tema::rojo : tema::blanco(0.7));
        // Both are needed for an edit icon: the permission in the data and a caller able to supply
        // the action. Otherwise the label goes straight into the column.
        if (!p.editarTurnos || !accionEditar) {
            pc->addWidget(t);
            continue;
        }
        auto* fila = new QHBoxLayout;
        fila->addWidget(t, 1);
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("editarTurno"));
        b->setIcon(tema::icono(QStringLiteral("edit"), 16, tema::blanco(0.7)));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setToolTip(textoIdioma("Edit shift", "Editar turno"));
        // accionEditar is called now, once per line, and the function it returns is what the click
        // runs. That function therefore has to hold on to the record itself.
        QObject::connect(b, &QToolButton::clicked, b, accionEditar(l.registro));
        fila->addWidget(b, 0, Qt::AlignTop);
        pc->addLayout(fila);
    }
}

} // namespace detalle
