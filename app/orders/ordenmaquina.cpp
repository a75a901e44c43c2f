/*
 * Turns a machine's current run, with an optional mould record, into an injection work order on
 * screen and on paper. datosOrdenMaquina gathers the titles and values into one structure, and
 * both the PDF builder and the screen's constructor walk it in the same order. The PDF path
 * measures its blocks first, shortens the note if the page overflows, and passes the bytes to the
 * printing service. The screen takes its texts once, when it is built, while its print button
 * builds the PDF from the machine as it stands at the click, so the two differ if the run changed
 * in between.
 */
#include "ordenmaquina.h"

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
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr qreal kMargen = 36;
const QString kTitulo = QStringLiteral("INJECTION WORK ORDER");
const QString kPuntos = QStringLiteral("…");

// Zero and negative counts come back empty, so an unset quantity leaves a blank line on the order
// instead of "0".
QString entero(qint64 n) {
    return n < 1 ? QString() : QString::number(n);
}

// The blocks of the page, top to bottom, with the note's field built by `campoNota`.
QList<pdf::BloquePtr> bloquesOrden(const DatosOrdenMaquina& d, const pdf::BloquePtr& campoNota) {
    // Only the note's block varies between calls, which lets pdfOrdenMaquina rebuild the whole
    // page with a shorter text and measure it again.
    QList<pdf::BloquePtr> b;
    b << pdf::_bannerPdf(kTitulo) << pdf::espacio(12)
      << pdf::fila({{pdf::texto(d.fecha, pdf::fuente(11)), 1},
                    {pdf::texto(d.maquina, pdf::fuente(11, true), Qt::AlignRight), 1}})
      << pdf::espacio(8);
    for (const CampoOrden& c : d.campos)
        b << pdf::_campoPdf(c.etiqueta, c.valor);
    b << pdf::espacio(10) << pdf::texto(QStringLiteral("MATERIAL INFORMATION"), pdf::fuente(12, true))
      << pdf::espacio(4);
    for (const CampoOrden& c : d.material)
        b << pdf::_campoPdf(c.etiqueta, c.valor);
    b << pdf::espacio(10) << pdf::texto(QStringLiteral("COMMENTS"), pdf::fuente(12, true)) << pdf::espacio(4);
    b << campoNota;
    // Index 0 is the note, already placed as campoNota, so the loop starts at 1 and adds just the
    // lines after it.
    for (qsizetype i = 1; i < d.comentarios.size(); ++i)
        b << pdf::_campoPdf(d.comentarios.at(i).etiqueta, d.comentarios.at(i).valor);
    return b;
}

// Gaps count towards the height because they are blocks of their own in the list. The width must
// be the one used for drawing, since wrapped text grows taller as it gets narrower.
qreal altoTotal(const QList<pdf::BloquePtr>& bloques, qreal ancho) {
    qreal a = 0;
    for (const pdf::BloquePtr& b : bloques)
        a += b->alto(ancho);
    return a;
}

// Lets a word longer than the field's line break inside it instead of running past the edge.
QString partible(const QString& texto) {
    constexpr int kLargoPalabra = 20;
    QString r;
    int seguidas = 0;
    for (const QChar c : texto) {
        // White space restarts the count. In a 45-character word the breaks land before the 21st
        // and the 41st character, because the character after a break counts as 1 again.
        seguidas = c.isSpace() ? 0 : seguidas + 1;
        // A low surrogate is the second half of one character. Breaking before it would split the
        // pair, so the break waits for the next unit, when the count is still over the limit.
        if (seguidas > kLargoPalabra && !c.isLowSurrogate()) {
            // A zero-width space is invisible but lets the line wrap here. The result is longer
            // than the input, so it is for display and not for storing or comparing.
            r += QChar(0x200B);
            seguidas = 1;
        }
        r += c;
    }
    return r;
}

} // namespace

// Once a record is given, the run's own mould code is not consulted, even if both texts of the
// record are empty.
QString numeroMoldeOrden(const Maquina& maquina, const Molde* molde) {
    if (!molde) return maquina.usoMoldeCodigo;
    return molde->numeroMolde.isEmpty() ? molde->codigo : molde->numeroMolde;
}

// The order of the entries is the order on the page, for the screen and the PDF alike. A null
// molde is allowed.
DatosOrdenMaquina datosOrdenMaquina(const Maquina& m, const Molde* molde) {
    DatosOrdenMaquina d;
    d.fecha = QStringLiteral("DATE: ") + m.usoDesde;
    d.maquina = QStringLiteral("MACHINE: ") + m.nombre;
    d.campos = {
        {QStringLiteral("FG LOT NUMBER"), m.usoLote},
        {QStringLiteral("WORK CENTER"), m.usoWorkCenter},
        {QStringLiteral("CUSTOMER"), m.usoCliente},
        {QStringLiteral("PART NUMBER"), m.usoParteNumero},
        {QStringLiteral("PART DESCRIPTION"), m.usoParteNombre},
        {QStringLiteral("QUANTITY"), entero(m.usoPiezas)},
        {QStringLiteral("MOLD #"), numeroMoldeOrden(m, molde)},
        {QStringLiteral("CYCLE TIME"), m.usoCiclo},
        {QStringLiteral("CAVITIES"), entero(m.usoCavidades)},
        {QStringLiteral("PO #"), m.usoPO},
        {QStringLiteral("ORDER #"), m.usoOrden},
        {QStringLiteral("SHOT WT"), m.usoDisparo},
    };
    // A requirement of zero or less gives a blank value, as entero does for the counts.
    d.material = {
        {QStringLiteral("MATL GRADE & DESC"), m.usoMaterial},
        {QStringLiteral("LBS REQUIRED"), m.usoRequerido > 0 ? fmtNum(m.usoRequerido) : QString()},
    };
    // The note must stay first: pdfOrdenMaquina takes entry 0 as the text it may shorten, and
    // bloquesOrden adds the entries from 1 on as they are.
    d.comentarios = {{QString(), m.usoNota}, {QString(), QString()}, {QString(), QString()}};
    return d;
}

QByteArray pdfOrdenMaquina(const Maquina& maquina, const Molde* molde) {
    const DatosOrdenMaquina d = datosOrdenMaquina(maquina, molde);
    pdf::Documento doc(QStringLiteral("Injection work order"), QPageSize(QPageSize::Letter),
                       QMarginsF(kMargen, kMargen, kMargen, kMargen));
    const qreal ancho = doc.anchoUtil();
    // Letter is 792 pt high, so 792 - 2 * 36 leaves 720 pt for the blocks.
    const qreal alto = QPageSize(QPageSize::Letter).sizePoints().height() - 2 * kMargen;

    // The note keeps as much of itself as fits on the page; the rest gives way to "…".
    const QString nota = partible(d.comentarios.value(0).valor);
    auto con = [&](const QString& texto) { return bloquesOrden(d, pdf::_campoPdf(QString(), texto)); };
    QList<pdf::BloquePtr> bloques = con(nota);
    // A note that fits is printed whole, without the "…".
    if (altoTotal(bloques, ancho) > alto) {
        qsizetype cabe = 0;
        qsizetype no = nota.size();
        // Binary search on the note's length: cabe is the longest length accepted so far, no is
        // one known to be too long. With 100 characters it tries 50, then 75 or 25, until the two
        // are neighbours. It relies on the height not shrinking as the text grows.
        while (no - cabe > 1) {
            const qsizetype medio = (cabe + no) / 2;
            if (altoTotal(con(nota.left(medio) + kPuntos), ancho) <= alto)
                cabe = medio;
            else
                no = medio;
        }
        // A cut between the two halves of a surrogate pair would leave half a character before the
        // "…", so the first half goes too.
        if (cabe > 0 && nota.at(cabe - 1).isHighSurrogate()) --cabe;
        // Trimming keeps a space from standing before the "…". It can only shorten the text that
        // was measured.
        bloques = con(nota.left(cabe).trimmed() + kPuntos);
    }
    for (const pdf::BloquePtr& b : bloques)
        doc.agregar(b);
    return doc.terminar();
}

// Both pointers are taken by value, so the coroutine keeps the records alive while the print
// dialog is open.
QCoro::Task<void> imprimirOrdenMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Molde> molde) {
    if (!maquina) co_return;
    const QString fallo =
        textoIdioma("The work order could not be printed", "No se pudo imprimir la orden de trabajo");
    QByteArray bytes;
    try {
        bytes = pdfOrdenMaquina(*maquina, molde.get());
    } catch (const std::exception&) {
        // A failed build becomes an empty array, so the check below handles it together with a
        // missing printing service.
        bytes.clear();
    }
    services::Printing* impresion = services::registry().printing();
    if (bytes.isEmpty() || !impresion) {
        mostrarSnackBar(fallo);
        co_return;
    }
    bool fallido = false;
    // Covers both an exception thrown by the call itself and one that arrives through the await.
    try {
        // Printed or cancelled, the dialog's answer changes nothing here.
        QCoro::Task<bool> impreso =
            impresion->printPdf(bytes, QStringLiteral("work-order-") + maquina->nombre);
        co_await std::move(impreso);
    } catch (const std::exception&) {
        fallido = true;
    }
    if (fallido) mostrarSnackBar(fallo);
}

PantallaOrdenMaquina::PantallaOrdenMaquina(std::shared_ptr<Maquina> m, std::shared_ptr<Molde> mol,
                                           QWidget* parent)
    : QWidget(parent)
    , maquina(std::move(m))
    , molde(std::move(mol)) {
    setObjectName(QStringLiteral("pantallaOrdenMaquina"));
    // Without a machine the data is empty: the band and section titles still appear, but no field
    // lines.
    const DatosOrdenMaquina d = maquina ? datosOrdenMaquina(*maquina, molde.get()) : DatosOrdenMaquina{};
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra =
        new BarraSuperior(QStringLiteral("Work order - ") + (maquina ? maquina->nombre : QString()), [this] {
            // pop acts on the navigator and not on this widget, hence the check that this screen
            // is the one shown.
            if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
        });
    barra->agregarDerecha(chipUsuarioActual(usuarioActual));
    // The print task is not awaited: it holds its own pointers and reports its own failures, so it
    // does not need this screen to stay open.
    barra
        ->agregarBoton(QStringLiteral("print"), textoIdioma("Print order", "Imprimir orden"),
                       [this] { imprimirOrdenMaquina(maquina, molde); })
        ->setObjectName(QStringLiteral("botonImprimirOrden"));
    col->addWidget(barra);

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("areaOrdenMaquina"));
    // The page follows the viewport's width, so long texts wrap and scrolling is vertical only.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("paginaOrdenMaquina"));
    pagina->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white background to the page itself, while the QLabel rule reaches
    // every label inside it, including those in the band and the fields.
    pagina->setStyleSheet(
        QStringLiteral("#paginaOrdenMaquina { background: white; } QLabel { color: black; }"));
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(24, 24, 24, 24);
    l->setSpacing(0);

    auto* banda = new QWidget;
    banda->setObjectName(QStringLiteral("bandaOrdenMaquina"));
    banda->setAttribute(Qt::WA_StyledBackground);
    banda->setStyleSheet(QStringLiteral("#bandaOrdenMaquina { background: #BDBDBD; }"));
    auto* bl = new QVBoxLayout(banda);
    bl->setContentsMargins(10, 10, 10, 10);
    bl->setSpacing(2);
    auto texto = [](const QString& t, int px, bool negrita, const char* nombre) {
        auto* q = new QLabel(t);
        q->setObjectName(QString::fromLatin1(nombre));
        // Record texts may contain characters such as "<", which automatic format detection could
        // read as markup.
        q->setTextFormat(Qt::PlainText);
        q->setWordWrap(true);
        QFont f = q->font();
        f.setPixelSize(px);
        f.setBold(negrita);
        q->setFont(f);
        return q;
    };
    QLabel* empresa = texto(nombreEmpresaTitulo(), 17, true, "empresaOrdenMaquina");
    QFont fe = empresa->font();
    fe.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    empresa->setFont(fe);
    empresa->setAlignment(Qt::AlignHCenter);
    QLabel* titulo = texto(kTitulo, 15, true, "tituloOrdenMaquina");
    titulo->setAlignment(Qt::AlignHCenter);
    bl->addWidget(empresa);
    bl->addWidget(titulo);
    l->addWidget(banda);
    l->addSpacing(12);

    auto* fecha = new QHBoxLayout;
    fecha->addWidget(texto(d.fecha, 12, false, "fechaOrdenMaquina"), 1);
    QLabel* nombre = texto(d.maquina, 12, true, "maquinaOrdenMaquina");
    nombre->setAlignment(Qt::AlignRight);
    fecha->addWidget(nombre, 1);
    l->addLayout(fecha);
    l->addSpacing(8);
    // The sections below repeat the order used in bloquesOrden, so a change of layout has to be
    // made in both.
    for (const CampoOrden& c : d.campos)
        l->addWidget(_campo(c));
    l->addSpacing(10);
    l->addWidget(_seccion(QStringLiteral("MATERIAL INFORMATION")));
    l->addSpacing(4);
    for (const CampoOrden& c : d.material)
        l->addWidget(_campo(c));
    l->addSpacing(10);
    l->addWidget(_seccion(QStringLiteral("COMMENTS")));
    l->addSpacing(4);
    // The note is shown in full here, since the page can scroll and needs no cut.
    for (const CampoOrden& c : d.comentarios)
        l->addWidget(_campo(c));
    // Takes up the spare height, so the fields stay packed at the top in a tall window.
    l->addStretch(1);
    area->setWidget(pagina);
    col->addWidget(area, 1);
}

// The widget has no parent until the caller adds it to a layout, which then gives it one.
QWidget* PantallaOrdenMaquina::_campo(const CampoOrden& campo) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("campoOrdenMaquina"));
    auto* f = new QHBoxLayout(w);
    f->setContentsMargins(0, 3, 0, 3);
    f->setSpacing(0);
    auto* etiqueta = new QLabel(campo.etiqueta);
    etiqueta->setObjectName(QStringLiteral("etiquetaCampo"));
    etiqueta->setTextFormat(Qt::PlainText);
    // One fixed width makes the values of all the lines start in the same column.
    etiqueta->setFixedWidth(140);
    etiqueta->setWordWrap(true);
    etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont fe = etiqueta->font();
    fe.setPixelSize(11);
    fe.setBold(true);
    etiqueta->setFont(fe);
    auto* valor = new QLabel(partible(campo.valor));
    valor->setObjectName(QStringLiteral("valorCampo"));
    valor->setTextFormat(Qt::PlainText);
    valor->setWordWrap(true);
    valor->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // An empty value still keeps its height above the rule.
    valor->setMinimumHeight(18);
    // Ignoring the width hint stops a long value from widening the page; it gets the width left
    // beside the label and wraps there.
    valor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont fv = valor->font();
    fv.setPixelSize(13);
    valor->setFont(fv);
    // The value stands on a thin rule; the label sits on the same bottom line.
    auto* regla = new QFrame;
    regla->setObjectName(QStringLiteral("reglaCampo"));
    regla->setFixedHeight(1);
    regla->setAttribute(Qt::WA_StyledBackground);
    regla->setStyleSheet(QStringLiteral("background: #616161;"));
    auto* derecha = new QVBoxLayout;
    derecha->setSpacing(2);
    derecha->addWidget(valor);
    derecha->addWidget(regla);
    f->addWidget(etiqueta, 0, Qt::AlignBottom);
    f->addLayout(derecha, 1);
    return w;
}

QLabel* PantallaOrdenMaquina::_seccion(const QString& titulo) {
    auto* q = new QLabel(titulo);
    q->setObjectName(QStringLiteral("seccionOrdenMaquina"));
    QFont f = q->font();
    f.setPixelSize(13);
    f.setBold(true);
    q->setFont(f);
    return q;
}
