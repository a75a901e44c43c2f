/*
 * Lays out the production sheet twice from the same ModeloHoja: as Qt widgets on a white page and
 * as a sequence of PDF blocks. The two layouts share the column list and the model's texts but no
 * drawing code, so a change to the look of the sheet has to be made in both. Both read the header
 * values by position and therefore depend on the order in which modeloHoja appends them. The
 * screen builds its page once, in its constructor, while printing builds a new model each time, so
 * a print can hold records that the open screen does not show.
 */
#include "hojaproduccion.h"

#include <model/formato.h>
#include <shell/barra.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/pdf.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>

#include <services/printing.h>
#include <services/registry.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// ---- Paper

// US Letter turned to landscape, in points.
constexpr qreal kAnchoPdf = 792;
constexpr qreal kAltoPdf = 612;
// Applied on all four sides, which leaves 792 - 56 = 736 pt by 612 - 56 = 556 pt for the blocks.
constexpr qreal kMargenPdf = 28;

// The screen's style sheets spell out these same four greys as hex text, so a change here has to
// be repeated there to keep page and print alike.
const QColor kGrisBanda(0xE0, 0xE0, 0xE0);
const QColor kGrisRegla(0xBD, 0xBD, 0xBD);
const QColor kGrisOscuro(0x61, 0x61, 0x61);
const QColor kGrisPie(0x75, 0x75, 0x75);

QFont italica(qreal pt) {
    QFont f = pdf::fuente(pt);
    f.setItalic(true);
    return f;
}

// A block moved in from the left of its cell.
class Sangria final : public pdf::Bloque {
public:
    Sangria(pdf::BloquePtr b, qreal x) : m_bloque(std::move(b)), m_x(x) {}
    // The height is asked for the narrowed width, the same width pintar hands to the inner block.
    // If the two differed, wrapped text could need more lines than the height reserved for it.
    qreal alto(qreal ancho) const override { return m_bloque->alto(ancho - m_x); }
    void pintar(QPainter& p, const QRectF& r) const override { m_bloque->pintar(p, r.adjusted(m_x, 0, 0, 0)); }

private:
    pdf::BloquePtr m_bloque;
    qreal m_x;
};

// The gap that keeps a left-aligned cell off the right-aligned figures before it.
constexpr qreal kSangria = 6;

// Cells side by side by the columns' flexes, right-aligned where the column is.
pdf::BloquePtr filaCeldas(const QStringList& celdas, const QFont& fuente) {
    QList<std::pair<pdf::BloquePtr, int>> c;
    const QList<ColumnaHoja>& cols = columnasHoja();
    for (int i = 0; i < cols.size(); ++i) {
        // value(i) yields an empty text for a missing cell, so a short list still fills every
        // column and the later ones keep their place.
        pdf::BloquePtr b =
            pdf::texto(celdas.value(i), fuente, cols.at(i).derecha ? Qt::AlignRight : Qt::AlignLeft);
        // Among the present columns only OPERATOR qualifies, as it is left-aligned and follows the
        // right-aligned BALANCE. Without the indent its text would start right where the figures
        // end.
        if (!cols.at(i).derecha && i > 0 && cols.at(i - 1).derecha) b = std::make_shared<Sangria>(b, kSangria);
        c.append({b, cols.at(i).flex});
    }
    return pdf::fila(c);
}

// A full-width block: its rows with space above and below, an optional fill and a 1 pt rule
// along its top or bottom edge.
class Franja final : public pdf::Bloque {
public:
    enum class Regla { Ninguna, Arriba, Abajo };
    Franja(QList<pdf::BloquePtr> filas, qreal relleno, QColor fondo, Regla regla, QColor colorRegla)
        : m_filas(std::move(filas)), m_relleno(relleno), m_fondo(std::move(fondo)), m_regla(regla),
          m_colorRegla(std::move(colorRegla)) {}
    // The rule is not counted: it is drawn inside the padding, so a block with a rule needs a
    // padding of at least 1 pt to keep it off the text. A shift row with padding 3 takes 6 pt plus
    // the heights of its cells and of any note.
    qreal alto(qreal ancho) const override {
        qreal a = 2 * m_relleno;
        for (const auto& f : m_filas) a += f->alto(ancho);
        return a;
    }
    void pintar(QPainter& p, const QRectF& r) const override {
        // An invalid colour, as a default QColor() is, means no fill. The fill comes before the
        // rule, which it would otherwise cover.
        if (m_fondo.isValid()) p.fillRect(r, m_fondo);
        if (m_regla == Regla::Arriba) p.fillRect(QRectF(r.x(), r.y(), r.width(), 1), m_colorRegla);
        if (m_regla == Regla::Abajo) p.fillRect(QRectF(r.x(), r.bottom() - 1, r.width(), 1), m_colorRegla);
        qreal y = r.y() + m_relleno;
        for (const auto& f : m_filas) {
            // Measured with the same width that alto received, so the stacked rows end exactly at
            // the lower padding.
            const qreal a = f->alto(r.width());
            f->pintar(p, QRectF(r.x(), y, r.width(), a));
            y += a;
        }
    }

private:
    QList<pdf::BloquePtr> m_filas;
    qreal m_relleno;
    QColor m_fondo;
    Regla m_regla;
    QColor m_colorRegla;
};

QStringList nombresColumnas() {
    QStringList n;
    for (const ColumnaHoja& c : columnasHoja()) n << c.nombre;
    return n;
}

// The title cell spans the first four columns, 22 + 10 + 11 + 11 = 54, and the other five add 11 +
// 11 + 13 + 14 + 17 = 66. The sum is again 120, so each figure stands under its own column. The
// empty last cell holds OPERATOR's share; dropping it would change the sum and shift the figures.
pdf::BloquePtr totalesPdf(const ModeloHoja& h) {
    const QStringList t = h.celdasTotales();
    const QFont negrita = pdf::fuente(9.5, true);
    const auto derecha = [&](const QString& s) { return pdf::texto(s, negrita, Qt::AlignRight); };
    const QList<ColumnaHoja>& cols = columnasHoja();
    const pdf::BloquePtr fila = pdf::fila({{pdf::texto(QStringLiteral("TOTALS"), negrita), 54},
                                           {derecha(t.at(0)), cols.at(4).flex},
                                           {derecha(t.at(1)), cols.at(5).flex},
                                           {derecha(t.at(2)), cols.at(6).flex},
                                           {derecha(t.at(3)), cols.at(7).flex},
                                           {pdf::texto(QString(), pdf::fuente(9.5)), cols.at(8).flex}});
    return std::make_shared<Franja>(QList<pdf::BloquePtr>{fila}, 5, QColor(), Franja::Regla::Arriba, kGrisOscuro);
}

// ---- Screen

QLabel* etiqueta(const QString& texto, qreal px, bool negrita = false, bool italica = false,
                 Qt::Alignment a = Qt::AlignLeft) {
    auto* l = new QLabel(texto);
    // Plain text keeps Qt from reading a record's text as markup, so a name containing angle
    // brackets is shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(a | Qt::AlignVCenter);
    QFont f = l->font();
    // Sizes are given in pixels and turned into points at 96 dpi: 12 px becomes 9 pt.
    f.setPointSizeF(px * 0.75);
    f.setBold(negrita);
    f.setItalic(italica);
    l->setFont(f);
    // Callers that set another style sheet on the label replace this one whole, so they have to
    // repeat the text colour and the transparent background.
    l->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return l;
}

// A table cell: its text with the column's flex.
void _celda(QHBoxLayout* fila, const QString& texto, int flex, bool bold = false, bool derecha = false) {
    QLabel* l = etiqueta(texto, 10.5, bold, false, derecha ? Qt::AlignRight : Qt::AlignLeft);
    l->setMinimumWidth(0);
    l->setContentsMargins(3, 0, 3, 0);
    // Ignored makes the layout disregard the text's own width, so the stretch factors alone divide
    // the row. Each table row is a separate layout, and this is what lines their columns up; a
    // long text is cut off instead of widening its column.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fila->addWidget(l, flex);
}

// A header field: the label in its box and the value over a thin rule.
QWidget* _campo(const QString& etiquetaTexto, const QString& valor, int ancho = 140) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(0);
    QLabel* e = etiqueta(etiquetaTexto, 11, true);
    e->setFixedWidth(ancho);
    l->addWidget(e);
    QLabel* v = etiqueta(valor, 13);
    v->setObjectName(QStringLiteral("valorCampoHoja"));
    v->setStyleSheet(QStringLiteral("color: black; background: transparent; border-bottom: 1px solid #616161;"));
    // As in the table cells, a long value may not claim width, so it cannot push the page wider
    // than the scroll area, whose horizontal bar is off.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(v, 1);
    return w;
}

QWidget* banda(const QString& color, QLayout* contenido) {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_StyledBackground);
    // Without a selector the rule also reaches the child widgets. The labels inside stay clear of
    // it through their own transparent background. The layout passed in, and the widgets it holds,
    // become the property of the new widget.
    w->setStyleSheet(QStringLiteral("background: %1;").arg(color));
    w->setLayout(contenido);
    return w;
}

QWidget* paginaHoja(const ModeloHoja& h) {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("paginaHoja"));
    pagina->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the white background to the page itself, so bands and rows inside it
    // keep their own styles.
    pagina->setStyleSheet(QStringLiteral("QWidget#paginaHoja { background: white; }"));
    auto* col = new QVBoxLayout(pagina);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(4);

    auto* cabecera = new QVBoxLayout;
    cabecera->setContentsMargins(10, 10, 10, 10);
    QLabel* empresa = etiqueta(nombreEmpresaTitulo(), 17, true, false, Qt::AlignHCenter);
    QFont fe = empresa->font();
    fe.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    empresa->setFont(fe);
    cabecera->addWidget(empresa);
    QLabel* titulo = etiqueta(QStringLiteral("PRODUCTION SHEET \u00B7 F0005"), 12, false, false, Qt::AlignHCenter);
    QFont ft = titulo->font();
    ft.setWeight(QFont::DemiBold);
    titulo->setFont(ft);
    cabecera->addWidget(titulo);
    col->addWidget(banda(QStringLiteral("#BDBDBD"), cabecera));

    // The first nine values, MACHINE to MATERIAL, take a line each; the other six go in two lines
    // of three. With linea 1 and j 2 the index is 9 + 3 + 2 = 14, WORK CENTER. at() does not
    // tolerate a missing entry, so the model must hold fifteen, which modeloHoja appends on both
    // of its branches.
    for (int i = 0; i < 9; ++i) col->addWidget(_campo(h.campos.at(i).first, h.campos.at(i).second));
    const int anchos[3] = {82, 52, 66};
    for (int linea = 0; linea < 2; ++linea) {
        auto* fila = new QHBoxLayout;
        for (int j = 0; j < 3; ++j) {
            const auto& c = h.campos.at(9 + linea * 3 + j);
            fila->addWidget(_campo(c.first, c.second, anchos[j]), 1);
        }
        col->addLayout(fila);
    }
    col->addSpacing(8);

    auto* encabezado = new QHBoxLayout;
    encabezado->setContentsMargins(4, 4, 4, 4);
    encabezado->setSpacing(0);
    for (const ColumnaHoja& c : columnasHoja()) _celda(encabezado, c.nombre, c.flex, true, c.derecha);
    col->addWidget(banda(QStringLiteral("#E0E0E0"), encabezado));

    for (const FilaHoja& f : h.filas) {
        auto* bloque = new QFrame;
        bloque->setObjectName(QStringLiteral("filaHoja"));
        // The selector keeps the bottom line on the frame. Without it the labels inside, which are
        // QFrames too, would each be given a border.
        bloque->setStyleSheet(QStringLiteral("QFrame#filaHoja { border: none; border-bottom: 1px solid #BDBDBD; }"));
        auto* bl = new QVBoxLayout(bloque);
        bl->setContentsMargins(4, 3, 4, 3);
        bl->setSpacing(1);
        auto* celdas = new QHBoxLayout;
        celdas->setSpacing(0);
        for (int i = 0; i < columnasHoja().size(); ++i)
            _celda(celdas, f.celdas.value(i), columnasHoja().at(i).flex, false, columnasHoja().at(i).derecha);
        bl->addLayout(celdas);
        // The screen asks for the form with the warning sign, the PDF for the one without. An
        // empty note adds no line, so such a record takes up a single row.
        const QString nota = f.nota(true);
        if (!nota.isEmpty()) {
            QLabel* l = etiqueta(nota, 9.5, false, true);
            l->setContentsMargins(3, 0, 3, 0);
            bl->addWidget(l);
        }
        col->addWidget(bloque);
    }
    if (h.filas.isEmpty()) {
        QLabel* vacio = etiqueta(textoIdioma("No shifts registered yet for this order.",
                                             "Aún no hay turnos registrados para esta orden."),
                                 11);
        vacio->setObjectName(QStringLiteral("sinTurnosHoja"));
        vacio->setContentsMargins(4, 8, 4, 8);
        col->addWidget(vacio);
    }

    auto* totales = new QFrame;
    totales->setObjectName(QStringLiteral("totalesHoja"));
    totales->setStyleSheet(QStringLiteral("QFrame#totalesHoja { border: none; border-top: 1px solid #616161; }"));
    auto* tl = new QHBoxLayout(totales);
    // The side margins of 4 match those of the header band and the shift rows; the columns only
    // line up while all three agree.
    tl->setContentsMargins(4, 5, 4, 5);
    tl->setSpacing(0);
    const QStringList t = h.celdasTotales();
    _celda(tl, QStringLiteral("TOTALS"), 54, true);
    // Index 4 + i runs from SHOTS to BALANCE, the order in which celdasTotales returns its four
    // texts. The 54 before them covers the four columns to their left.
    for (int i = 0; i < 4; ++i) _celda(tl, t.at(i), columnasHoja().at(4 + i).flex, true, true);
    _celda(tl, QString(), columnasHoja().at(8).flex, true);
    col->addWidget(totales);

    col->addWidget(etiqueta(QStringLiteral("Total material used: ") + fmtLb(h.materialLb) + QStringLiteral(" lb"), 12,
                            true));
    // This is the time at which the page was built, and it stays fixed while the screen is open.
    QLabel* pie = etiqueta(QStringLiteral("Generated from the warehouse system \u00B7 ") + fmtFechaHora(FechaHora::ahora()),
                           10);
    pie->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
    col->addWidget(pie);
    // Takes up the spare height when the sheet is shorter than the scroll area, so the rows are
    // not stretched apart.
    col->addStretch(1);
    return pagina;
}

} // namespace

// A null machine is replaced by an empty one, so the member can be dereferenced everywhere in this
// class. A null order is kept, since it tells modeloHoja to use the machine's current run.
PantallaHojaProduccion::PantallaHojaProduccion(std::shared_ptr<Maquina> m, std::shared_ptr<OrdenProduccion> o,
                                               QWidget* parent)
    : QWidget(parent), maquina(m ? std::move(m) : std::make_shared<Maquina>()), orden(std::move(o)) {
    setObjectName(QStringLiteral("pantallaHojaProduccion"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(QStringLiteral("Production sheet - ") + maquina->nombre, [this] {
        // Pops only while this screen is the one shown, so a late press does not take another
        // screen off the navigator.
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuarioActual));
    barra->agregarBoton(QStringLiteral("print"), textoIdioma("Print sheet", "Imprimir hoja"), [this] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. The coroutine holds its own copies of both shared pointers, so it does not
        // depend on this screen staying open.
        imprimirHojaProduccion(maquina, orden);
    })->setObjectName(QStringLiteral("botonImprimirHoja"));
    col->addWidget(barra);

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("areaHoja"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(paginaHoja(modeloHoja(*maquina, orden.get())));
    col->addWidget(area, 1);
}

// Adds the blocks from top to bottom in reading order. The generation time comes in as an
// argument, so this function reads neither the clock nor the record lists, and the caller decides
// what moment the sheet speaks for.
QByteArray pdfHojaProduccion(const ModeloHoja& h, const FechaHora& generado) {
    // The size is already wider than tall, and ExactMatch keeps Qt from swapping it for a standard
    // size that is merely close.
    pdf::Documento doc(QStringLiteral("Production sheet"), QPageSize(QSizeF(kAnchoPdf, kAltoPdf), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QMarginsF(kMargenPdf, kMargenPdf, kMargenPdf, kMargenPdf));
    doc.agregar(pdf::_bannerPdf(QStringLiteral("PRODUCTION SHEET - F0005")));
    doc.agregar(pdf::espacio(10));
    for (int i = 0; i < 14; ++i) doc.agregar(pdf::_campoPdf(h.campos.at(i).first, h.campos.at(i).second));
    doc.agregar(pdf::espacio(12));
    doc.agregar(std::make_shared<Franja>(QList<pdf::BloquePtr>{filaCeldas(nombresColumnas(), pdf::fuente(9.5, true))},
                                         4, kGrisBanda, Franja::Regla::Ninguna, QColor()));
    for (const FilaHoja& f : h.filas) {
        // The cells and their note go into one block. Pages break between blocks, so a note is not
        // parted from its row.
        QList<pdf::BloquePtr> filas{filaCeldas(f.celdas, pdf::fuente(9.5))};
        const QString nota = f.nota(false);
        if (!nota.isEmpty()) {
            filas << pdf::espacio(1);
            filas << pdf::texto(nota, italica(8.5));
        }
        doc.agregar(std::make_shared<Franja>(filas, 3, QColor(), Franja::Regla::Abajo, kGrisRegla));
    }
    if (h.filas.isEmpty())
        doc.agregar(std::make_shared<Franja>(
            QList<pdf::BloquePtr>{pdf::texto(QStringLiteral("No shifts registered yet for this order."),
                                             pdf::fuente(10), Qt::AlignLeft, kGrisOscuro)},
            8, QColor(), Franja::Regla::Ninguna, QColor()));
    doc.agregar(totalesPdf(h));
    doc.agregar(pdf::texto(QStringLiteral("Total material used: ") + fmtLb(h.materialLb) + QStringLiteral(" lb"),
                           pdf::fuente(9.5, true)));
    doc.agregar(pdf::espacio(6));
    doc.agregar(pdf::texto(QStringLiteral("Generated from the warehouse system - ") + fmtFechaHora(generado),
                           pdf::fuente(8.5), Qt::AlignLeft, kGrisPie));
    return doc.terminar();
}

// Works in two stages, building and then printing, each with its own message. Both catch
// std::exception, so such a failure ends the coroutine normally, which matters because the
// screen's button does not keep the task to look at.
QCoro::Task<void> imprimirHojaProduccion(std::shared_ptr<Maquina> maquina, std::shared_ptr<OrdenProduccion> orden) {
    if (!maquina) co_return;
    QByteArray bytes;
    try {
        bytes = pdfHojaProduccion(modeloHoja(*maquina, orden.get()), FechaHora::ahora());
    } catch (const std::exception&) {
        bytes.clear();
    }
    services::Printing* impresion = services::registry().printing();
    // Empty bytes stand for a failed build, whether it threw or returned nothing. A missing print
    // service is told with the same message.
    if (bytes.isEmpty() || !impresion) {
        mostrarSnackBar(textoIdioma("Could not build the production sheet", "No se pudo generar la hoja de producción"));
        co_return;
    }
    bool fallo = false;
    try {
        // The dialog's answer (printed or cancelled) is not looked at.
        QCoro::Task<bool> impreso = impresion->printPdf(bytes, QStringLiteral("production-sheet-") + maquina->nombre);
        co_await std::move(impreso);
    } catch (const std::exception&) {
        fallo = true;
    }
    if (fallo) mostrarSnackBar(textoIdioma("Could not print the production sheet", "No se pudo imprimir la hoja de producción"));
}
