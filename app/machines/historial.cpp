/*
 * Shows a list of production runs as painted cards, or a centred notice when there are none.
 * PantallaHistorial keeps the runs, indexes the mould and material catalogues, and turns a run
 * into a Tarjeta, which is plain text plus a flag. ModeloHistorial caches those cards by row, and
 * TarjetaHistorial takes them from the model both to measure and to paint, so it draws nothing for
 * another kind of model. The run list is const, so row numbers and cached cards stay matched for
 * the life of the screen.
 */
#include "historial.h"

#include <model/busquedas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/barra.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/sesion.h>
#include <shell/tema.h>

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kVerde = QColor::fromRgba(0xFF4CAF50);

constexpr int kMargen = 14;   // around the list
constexpr int kRelleno = 14;  // inside a card
constexpr int kEntre = 10;    // between cards
constexpr int kColumna = 110; // the label column
constexpr int kAireLinea = 2; // above and below a row

// Starts from the view's own font, so the family is kept and just size and weight change.
// Measuring and painting must pass the same size and weight, or text will not fit the space
// reserved for it.
QFont fuente(const QFont& base, int puntos, QFont::Weight peso) {
    QFont f = base;
    f.setPointSize(puntos);
    f.setWeight(peso);
    return f;
}

QString claveMolde(const QString& codigo) {
    return minusculas(recortar(codigo));
}

// The chip is sized from its own text: 10 pixels of air on each side and 3 above and below. It
// sits at the right padding and is centred on the heading's height: with a heading 26 high and a
// chip 20 high it starts 3 pixels below the top padding.
QRect rectChip(const QRect& tarjeta, const QFont& base, int altoEncabezado) {
    const QFontMetrics fm(fuente(base, 9, QFont::Bold));
    const int ancho = fm.horizontalAdvance(textoIdioma("Current run", "Corrida actual")) + 20;
    const int alto = fm.height() + 6;
    return QRect(tarjeta.right() - kRelleno - ancho, tarjeta.top() + kRelleno + (altoEncabezado - alto) / 2,
                 ancho, alto);
}

} // namespace

QString fmtFechaDia(const FechaHora& fecha) {
    const CamposFecha c = camposDe(fecha);
    return QString::number(c.mes) + u'/' + QString::number(c.dia) + u'/' + QString::number(c.anio);
}

PantallaHistorial::PantallaHistorial(QString t, QList<CorridaHistorial> c, bool pm, QString maq,
                                     QString orden, QWidget* parent)
    : QWidget(parent)
    , titulo(std::move(t))
    , corridas(std::move(c))
    , porMolde(pm)
    , maquina(std::move(maq))
    , ordenActual(std::move(orden)) {
    setObjectName(QStringLiteral("pantallaHistorial"));
    setAutoFillBackground(true);
    // The contains test keeps the first mould of a key, because insert would replace it with a
    // later one. Codes that differ just in case or outer spaces share a key, so lookups must go
    // through claveMolde as well.
    for (const auto& m : std::as_const(listaMoldes))
        if (!m_moldes.contains(claveMolde(m->codigo))) m_moldes.insert(claveMolde(m->codigo), m);
    for (const auto& m : std::as_const(materiales))
        if (!m_materiales.contains(m->codigo)) m_materiales.insert(m->codigo, m);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(titulo, [this] {
        // pop takes no page argument, so the button acts only while this screen is the one shown;
        // otherwise a late click could close another page.
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuarioActual));
    col->addWidget(barra);
    // With no runs the constructor ends here and m_lista stays null, so callers of lista() must
    // allow for that.
    if (corridas.isEmpty()) {
        auto* vacio = new QLabel(
            porMolde ? textoIdioma("This mold has not run yet", "Este molde aún no ha corrido")
                     : textoIdioma("No production recorded yet", "Aún no hay producción registrada"));
        vacio->setObjectName(QStringLiteral("sinCorridas"));
        vacio->setAlignment(Qt::AlignCenter);
        vacio->setWordWrap(true);
        col->addWidget(vacio, 1);
        return;
    }
    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaCorridas"));
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setResizeMode(QListView::Adjust);
    // Rows are laid out in batches with events handled in between, so a long history does not have
    // to build all its cards before the screen responds.
    m_lista->setLayoutMode(QListView::Batched);
    m_lista->viewport()->setAutoFillBackground(false);
    // A view takes no ownership of its model or delegate, so both get the list as parent and are
    // deleted with it.
    m_lista->setModel(new ModeloHistorial(this, m_lista));
    m_lista->setItemDelegate(new TarjetaHistorial(m_lista));
    auto* marco = new QVBoxLayout;
    marco->setContentsMargins(kMargen, kMargen, kMargen, 0);
    marco->addWidget(m_lista);
    col->addLayout(marco, 1);
}

std::optional<PantallaHistorial::Linea> PantallaHistorial::_linea(const QString& etiqueta,
                                                                  const QString& valor) {
    if (valor.isEmpty()) return std::nullopt;
    return Linea{etiqueta, valor};
}

bool PantallaHistorial::_esActual(const CorridaHistorial& c) const {
    // The empty test comes first because a run recorded without an order would otherwise equal an
    // empty ordenActual and be marked as current.
    if (ordenActual.isEmpty() || c.orden != ordenActual) return false;
    return !porMolde || c.maquina == maquina;
}

PantallaHistorial::Tarjeta PantallaHistorial::tarjeta(const CorridaHistorial& c) const {
    Tarjeta t;
    // The heading carries what varies between cards: the machine in a mould's history, the order
    // in a machine's. That is why the order gets a row of its own below only for a mould.
    t.encabezado = porMolde ? c.maquina : textoIdioma("Order", "Orden") + u' ' + c.orden;
    t.actual = _esActual(c);
    const auto agregar = [&t](std::optional<Linea> l) {
        if (l) t.lineas << *l;
    };
    const QString inicio = fmtFechaDia(c.inicio);
    const QString fin = fmtFechaDia(c.fin);
    const CamposFecha a = camposDe(c.inicio);
    const CamposFecha b = camposDe(c.fin);
    // Compares calendar fields, not instants, so a run from 6:00 to 22:00 on one day shows
    // 3/7/2025, while one ending the next day shows 3/7/2025 - 3/8/2025.
    const bool mismoDia = a.anio == b.anio && a.mes == b.mes && a.dia == b.dia;
    agregar(_linea(textoIdioma("Dates", "Fechas"), mismoDia ? inicio : inicio + QStringLiteral(" - ") + fin));
    if (porMolde) agregar(_linea(textoIdioma("Order", "Orden"), c.orden));
    QString molde = c.moldeCodigo;
    if (!molde.isEmpty()) {
        // A code that is not in the catalogue gives a null mould and is shown as recorded. Code
        // M-12 with number 4471 becomes M-12 (4471); a number equal to the code is not repeated.
        const std::shared_ptr<Molde> m = m_moldes.value(claveMolde(molde));
        if (m && !m->numeroMolde.isEmpty() && m->numeroMolde != c.moldeCodigo)
            molde += QStringLiteral(" (") + m->numeroMolde + u')';
    }
    agregar(_linea(textoIdioma("Mold", "Molde"), molde));
    QString material = c.materialCodigo;
    // The code must be non-empty as well as found, or a catalogue entry without a code would yield
    // a row starting with a bare dash.
    if (const std::shared_ptr<MaterialDravont> m = m_materiales.value(c.materialCodigo);
        m && !material.isEmpty())
        material += QStringLiteral(" - ") + m->nombreCompleto();
    agregar(_linea(QStringLiteral("Material"), material));
    agregar(_linea(textoIdioma("Shifts", "Turnos"), QString::number(c.registros)));
    agregar(_linea(textoIdioma("Pieces", "Piezas"), fmtNum(c.piezas)));
    agregar(_linea(QStringLiteral("Scrap"), fmtNum(c.scrap)));
    return t;
}

// ---- model and card

ModeloHistorial::ModeloHistorial(const PantallaHistorial* pantalla, QObject* padre)
    : QAbstractListModel(padre)
    , m_pantalla(pantalla)
    , m_tarjetas(pantalla->corridas.size()) {}

int ModeloHistorial::rowCount(const QModelIndex& padre) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return padre.isValid() ? 0 : int(m_pantalla->corridas.size());
}

// Builds the card on first request and returns a reference into the cache. The cache gets its full
// size in the constructor and is not resized, so the reference stays valid. The row must lie
// within the run list, as it is not checked here.
const PantallaHistorial::Tarjeta& ModeloHistorial::tarjeta(int fila) const {
    std::optional<PantallaHistorial::Tarjeta>& t = m_tarjetas[fila];
    if (!t) t = m_pantalla->tarjeta(m_pantalla->corridas.at(fila));
    return *t;
}

QVariant ModeloHistorial::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    // Cards are painted from tarjeta(), so this text serves screen readers and other users of the
    // model: the heading, the current mark if set, then one "label: value" line per row.
    if (rol == Qt::DisplayRole || rol == Qt::AccessibleTextRole) {
        const PantallaHistorial::Tarjeta& t = tarjeta(i.row());
        QStringList partes{t.encabezado};
        if (t.actual) partes << textoIdioma("Current run", "Corrida actual");
        for (const auto& l : t.lineas)
            partes << l.etiqueta + QStringLiteral(": ") + l.valor;
        return partes.join(u'\n');
    }
    return {};
}

QSize TarjetaHistorial::sizeHint(const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloHistorial*>(i.model());
    if (!modelo) return {};
    const PantallaHistorial::Tarjeta& t = modelo->tarjeta(i.row());
    const QFontMetrics fmT(fuente(op.font, 16, QFont::Bold));
    const QFontMetrics fmL(fuente(op.font, 10, QFont::Normal));
    // Must add up to the same steps paint takes. With a heading 26 high, a line spacing of 17 and
    // 6 rows: 14 + 26 + 6 + 6 * 21 + 14 + 10 = 196, of which the last 10 are the gap under the
    // card.
    const int alto = kRelleno + fmT.height() + 6 +
                     int(t.lineas.size()) * (fmL.lineSpacing() + 2 * kAireLinea) + kRelleno + kEntre;
    return QSize(op.rect.width(), alto);
}

void TarjetaHistorial::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloHistorial*>(i.model());
    if (!modelo) return;
    const PantallaHistorial::Tarjeta& t = modelo->tarjeta(i.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Takes off the gap that sizeHint added, so neighbouring cards do not touch.
    const QRect tarjeta = op.rect.adjusted(0, 0, 0, -kEntre);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(tarjeta), 12, 12);
    p->fillPath(forma, tema::tarjeta);

    const QFont fTitulo = fuente(op.font, 16, QFont::Bold);
    const QFontMetrics fmT(fTitulo);
    int izquierda = tarjeta.left() + kRelleno;
    int derecha = tarjeta.right() - kRelleno;
    // The chip is placed before the heading is drawn, because its left edge, less 8 pixels,
    // becomes the limit at which the heading is elided.
    if (t.actual) {
        const QRect chip = rectChip(tarjeta, op.font, fmT.height());
        p->setPen(Qt::NoPen);
        p->setBrush(kVerde);
        p->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
        p->setPen(Qt::white);
        p->setFont(fuente(op.font, 9, QFont::Bold));
        p->drawText(chip, Qt::AlignCenter, textoIdioma("Current run", "Corrida actual"));
        derecha = chip.left() - 8;
    }
    int y = tarjeta.top() + kRelleno;
    p->setFont(fTitulo);
    p->setPen(Qt::white);
    p->drawText(QRect(izquierda, y, qMax(0, derecha - izquierda), fmT.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                fmT.elidedText(t.encabezado, Qt::ElideRight, qMax(0, derecha - izquierda)));
    y += fmT.height() + 6;

    const QFont fEtiqueta = fuente(op.font, 10, QFont::DemiBold);
    const QFont fValor = fuente(op.font, 10, QFont::Normal);
    const QFontMetrics fmL(fValor);
    // A card 400 wide starting at 0 has right() 399, which leaves 399 - 14 - 124 = 261 for values.
    // The floor of 0 keeps a very narrow card from giving a negative width.
    const int anchoValor = qMax(0, tarjeta.right() - kRelleno - (izquierda + kColumna));
    for (const auto& l : t.lineas) {
        y += kAireLinea;
        p->setFont(fEtiqueta);
        p->setPen(tema::blanco(0.6));
        // Labels are elided 4 pixels short of their column, so a long one never touches its value.
        p->drawText(QRect(izquierda, y, kColumna, fmL.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(fEtiqueta).elidedText(l.etiqueta, Qt::ElideRight, kColumna - 4));
        p->setFont(fValor);
        p->setPen(Qt::white);
        p->drawText(QRect(izquierda + kColumna, y, anchoValor, fmL.lineSpacing()),
                    Qt::AlignLeft | Qt::AlignVCenter, fmL.elidedText(l.valor, Qt::ElideRight, anchoValor));
        y += fmL.lineSpacing() + kAireLinea;
    }
    p->restore();
}
