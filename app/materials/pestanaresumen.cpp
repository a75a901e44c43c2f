/*
 * Shows six stock figures in a two-column grid above a list of low-stock cards, and refills both
 * from one CifrasResumen. The constructor builds the widgets with empty values; later refrescar or
 * seguirCambios gets figures from the shared m_vivo and passes them to mostrar, which writes the
 * labels and hands the low materials to the model. The delegate reads each record through the
 * model while painting, so a repaint is enough to show edited data. The list has no scrolling of
 * its own: mostrar sets its full height, and the outer scroll area moves boxes and cards together.
 */
#include "pestanaresumen.h"

#include "resumen.h"

#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <model/formato.h>
#include <model/listas.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// The low materials under the boxes, one card each.
class ModeloStockBajo : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Lists compare by pointer and order, not by content. A record edited in place therefore
    // counts as unchanged and costs a repaint, while a new order or another object for the same
    // material resets the model.
    void fijar(QList<std::shared_ptr<MaterialDravont>> lista) {
        if (lista == m_lista) { // the same cards: repainted from their records
            // With no rows there is no valid index to report, so an empty list that stays empty
            // emits nothing.
            if (!m_lista.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_lista.size()) - 1));
            return;
        }
        beginResetModel();
        m_lista = std::move(lista);
        endResetModel();
    }
    // A row outside the list gives a null pointer, which paint tests for before drawing.
    std::shared_ptr<MaterialDravont> material(int fila) const { return m_lista.value(fila); }
    int rowCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : int(m_lista.size());
    }
    // The tooltip carries the whole stock line, which the card may cut short with an ellipsis.
    QVariant data(const QModelIndex& i, int rol) const override {
        const auto m = m_lista.value(i.row());
        if (!m) return {};
        if (rol == Qt::DisplayRole) return m->nombreCompleto();
        if (rol == Qt::ToolTipRole) return lineaStockBajo(*m);
        return {};
    }

private:
    QList<std::shared_ptr<MaterialDravont>> m_lista;
};

namespace {

QFont fuente(int puntos, bool negrita) {
    QFont f = QApplication::font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// A low material: a red warning icon, the full name, and the stock against the minimum.
class TarjetaStockBajo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The 30 covers the 4 px gap and 8 px padding that paint takes off above and below (24 in
    // all), plus 6 px between the two lines. With text heights of 20 and 16 a card is 66 px tall,
    // and its text area is 42. Changing the insets in paint means changing this sum.
    static int alto() {
        return QFontMetrics(fuente(12, true)).height() + QFontMetrics(fuente(10, false)).height() + 30;
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(200, alto());
    }
    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const override {
        // The cast holds while the view shows ModeloStockBajo directly; a proxy model in between
        // would break it.
        const auto* modelo = static_cast<const ModeloStockBajo*>(i.model());
        const std::shared_ptr<MaterialDravont> m = modelo->material(i.row());
        if (!m) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = op.rect.adjusted(0, 4, 0, -4);
        p->setPen(Qt::NoPen);
        p->setBrush(tema::tarjeta);
        p->drawRoundedRect(r, 10, 10);
        const QRect icono(r.left() + 12, r.top(), 28, r.height());
        p->setFont(tema::fuenteIconos(24));
        p->setPen(tema::rojo);
        p->drawText(icono, Qt::AlignCenter, QStringLiteral("warning"));
        // Text starts at 52: the icon's 12 px margin, its 28 px width and another 12 px gap. Both
        // lines share this rectangle, one aligned to its top and the other to its bottom.
        const QRect texto = r.adjusted(52, 8, -12, -8);
        const QFont ft = fuente(12, true), fl = fuente(10, false);
        p->setFont(ft);
        p->setPen(Qt::white);
        p->drawText(texto, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(ft).elidedText(m->nombreCompleto(), Qt::ElideRight, texto.width()));
        p->setFont(fl);
        p->setPen(tema::blanco(0.7));
        p->drawText(texto, Qt::AlignLeft | Qt::AlignBottom,
                    QFontMetrics(fl).elidedText(lineaStockBajo(*m), Qt::ElideRight, texto.width()));
        p->restore();
    }
};

} // namespace

// The box comes back without a parent, so the caller must put it in a layout or otherwise own it.
QWidget* PestanaResumen::_caja(const QString& titulo, const QString& valor, const QColor& color) {
    auto* caja = new QFrame;
    caja->setObjectName(QStringLiteral("cajaResumen"));
    // The id selector keeps the background and rounded corners on the frame; a bare rule would
    // also reach the labels inside.
    caja->setStyleSheet(QStringLiteral("#cajaResumen { background: %1; border-radius: 12px; }")
                            .arg(tema::tarjeta.name(QColor::HexArgb)));
    auto* col = new QVBoxLayout(caja);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    QLabel* t = partes::etiqueta(titulo, 13, false, tema::blanco(0.7));
    t->setObjectName(QStringLiteral("tituloCaja"));
    QLabel* v = partes::etiqueta(valor, 24, true, color.isValid() ? color : QColor(Qt::white));
    v->setObjectName(QStringLiteral("valorCaja"));
    col->addWidget(t);
    col->addWidget(v);
    return caja;
}

PestanaResumen::PestanaResumen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pestanaResumen"));
    auto* exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("contenidoResumen"));
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(12);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    // Titles and figures are paired by position alone, so this order must match the cifras array
    // in mostrar.
    const QString titulos[6] = {
        textoIdioma("Materials", "Materiales"),
        textoIdioma("Total stock", "Stock total"),
        QStringLiteral("Low stock"),
        QStringLiteral("Movements today"),
        QStringLiteral("Stock in today"),
        textoIdioma("Stock out today", "Salidas de hoy"),
    };
    for (int i = 0; i < 6; ++i) {
        QWidget* caja = _caja(titulos[i], QString());
        // Filled row by row: box 3 goes to row 1, column 1.
        rejilla->addWidget(caja, i / 2, i % 2);
        // The label is found by the object name _caja gives it; renaming it there would leave null
        // pointers here, which mostrar dereferences.
        m_valores.append(caja->findChild<QLabel*>(QStringLiteral("valorCaja")));
    }
    col->addLayout(rejilla);

    m_tituloBajos = partes::etiqueta(textoIdioma("Low stock materials", "Materiales con stock bajo"), 16,
                                     true, Qt::white);
    m_tituloBajos->setObjectName(QStringLiteral("tituloStockBajo"));
    col->addSpacing(8);
    col->addWidget(m_tituloBajos);
    // The list is as tall as its cards and scrolls with the boxes; it paints only what is seen.
    m_modelo = new ModeloStockBajo(this);
    m_bajos = new QListView;
    m_bajos->setObjectName(QStringLiteral("listaStockBajo"));
    m_bajos->setModel(m_modelo);
    // A view does not own its delegate, so the list is passed as the parent that deletes it.
    m_bajos->setItemDelegate(new TarjetaStockBajo(m_bajos));
    // Holds because sizeHint gives the same size for each row; the view can then measure one item
    // for the whole list.
    m_bajos->setUniformItemSizes(true);
    m_bajos->setFrameShape(QFrame::NoFrame);
    m_bajos->setSelectionMode(QAbstractItemView::NoSelection);
    m_bajos->setFocusPolicy(Qt::NoFocus);
    m_bajos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bajos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bajos->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    col->addWidget(m_bajos);
    col->addStretch(1);
    scroll->setWidget(contenido);
    exterior->addWidget(scroll);
    partes::llenarAlMostrar(this, [this] { refrescar(); });
}

// The final true asks for a full recount instead of one based on the recorded changes.
void PestanaResumen::refrescar() {
    mostrar(m_vivo.seguir(materiales, movimientos, cambiosMateriales, cambiosMovimientos, true));
}

void PestanaResumen::seguirCambios() {
    mostrar(m_vivo.seguir(materiales, movimientos, cambiosMateriales, cambiosMovimientos));
}

// Relies on m_valores holding the six labels the constructor stored.
void PestanaResumen::mostrar(const CifrasResumen& c) {
    const auto lb = [](double v) { return fmtNum(v) + QStringLiteral(" lb"); };
    const QColor blanco(Qt::white);
    const struct {
        QString texto;
        QColor color;
    } cifras[6] = {
        {QString::number(c.materiales), blanco},
        {lb(c.stockTotal), blanco},
        {QString::number(c.bajos.size()), c.bajos.isEmpty() ? tema::navy : tema::rojo},
        {QString::number(c.movimientosHoy), blanco},
        {lb(c.entradasHoy), blanco},
        {lb(c.salidasHoy), tema::rojo},
    };
    for (int i = 0; i < 6; ++i) {
        m_valores[i]->setText(cifras[i].texto);
        const QString estilo =
            QStringLiteral("color: %1; background: transparent;").arg(tema::css(cifras[i].color));
        // Setting a style sheet restyles the label even when the text is identical, so it is
        // skipped unless the colour changed.
        if (m_valores[i]->styleSheet() != estilo) m_valores[i]->setStyleSheet(estilo);
    }
    const bool hay = !c.bajos.isEmpty();
    m_tituloBajos->setVisible(hay);
    m_bajos->setVisible(hay);
    m_modelo->fijar(c.bajos);
    // Must use the same height as sizeHint, since the scroll bars are off and a shorter list would
    // hide its last cards. Three cards of 66 px give 198.
    m_bajos->setFixedHeight(int(c.bajos.size()) * TarjetaStockBajo::alto());
}
