/*
 * Draws the user manuals from the same ManualM data in two forms: widgets on a screen and a PDF
 * for the printer. The screen opens on the manual that claveManualDeRol gives for the user's role.
 * The chosen key lives in m_estado; picking a chip stores a new key and rebuilds both the chip
 * strip and the body from it. Printing takes the manual chosen at that moment, lays it out block
 * by block and hands the bytes to the printing service. Titles, steps and lists pass through
 * textoIdioma as they are drawn, so both forms take their language at that point.
 */
#include "ayuda.h"

#include <shell/barra.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/pdf.h>
#include <shell/sesion.h>
#include <shell/tema.h>

#include <services/printing.h>
#include <services/registry.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString texto(const PasoM& p) { return textoIdioma(p.en, p.es); }

using partes::etiqueta;

// A numbered step: the number in a small accent circle, the text beside it.
QWidget* filaPaso(int numero, const QString& t) {
    auto* fila = new QWidget;
    auto* l = new QHBoxLayout(fila);
    l->setContentsMargins(0, 3, 0, 3);
    l->setSpacing(10);
    auto* n = new QLabel(QString::number(numero));
    n->setObjectName(QStringLiteral("numeroPaso"));
    n->setFixedSize(24, 24);
    n->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 24 pixel side, which turns the square label into a circle;
    // change the two together.
    n->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; font-weight: 700;")
                         .arg(tema::rojo.name()));
    l->addWidget(n, 0, Qt::AlignTop);
    auto* tx = etiqueta(t, 11, false);
    tx->setObjectName(QStringLiteral("textoPaso"));
    l->addWidget(tx, 1);
    return fila;
}

// The "You can" / "You cannot" box in its colour.
QWidget* caja(const QString& titulo, const QList<PasoM>& items, const QColor& color, const QString& nombre) {
    auto* c = new QFrame;
    // The style rule below selects the frame by this name. QLabel is itself a QFrame, so a rule
    // without the name would put the border around each label inside the box as well.
    c->setObjectName(nombre);
    c->setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid %2; border-radius: 12px; }").arg(nombre, color.name()));
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(14, 12, 14, 12);
    l->addWidget(etiqueta(titulo, 13, true, color));
    for (const PasoM& p : items) l->addWidget(etiqueta(QStringLiteral("- ") + texto(p), 11, false));
    return c;
}

const QColor kVerde = QColor(0x4C, 0xAF, 0x50);

// A block moved in from the left.
class Sangrado final : public pdf::Bloque {
public:
    Sangrado(pdf::BloquePtr b, qreal sangria) : m_bloque(std::move(b)), m_sangria(sangria) {}
    // Measures at the narrowed width, the same one pintar leaves to the inner block: with 500
    // available and an indent of 8, both use 492. If the two differed, wrapped text could need
    // more lines than the height set aside for it.
    qreal alto(qreal ancho) const override { return m_bloque->alto(ancho - m_sangria); }
    void pintar(QPainter& p, const QRectF& r) const override {
        m_bloque->pintar(p, r.adjusted(m_sangria, 0, 0, 0));
    }

private:
    pdf::BloquePtr m_bloque;
    // In the same unit as the widths that alto and pintar receive.
    qreal m_sangria;
};

// A heading and its lines: each line indented 8 pt with 3 pt under it, 8 pt after the group.
void grupoPdf(pdf::Documento& doc, const QString& titulo, const QStringList& lineas) {
    // Gaps are blocks of their own, so two lines add 4 + 3 + 3 + 8 = 18 pt to the height of the
    // texts. An empty list still prints the heading with its 4 and 8 pt.
    doc.agregar(pdf::texto(titulo, pdf::fuente(13, true)));
    doc.agregar(pdf::espacio(4));
    for (const QString& l : lineas) {
        doc.agregar(std::make_shared<Sangrado>(pdf::texto(l, pdf::fuente(11)), 8));
        doc.agregar(pdf::espacio(3));
    }
    doc.agregar(pdf::espacio(8));
}

// Gives one line per item in the same order, with the dash that caja uses on screen; no items give
// an empty list.
QStringList conGuion(const QList<PasoM>& items) {
    QStringList r;
    for (const PasoM& p : items) r << QStringLiteral("- ") + texto(p);
    return r;
}

} // namespace

PantallaAyuda::PantallaAyuda(std::shared_ptr<Usuario> u, QWidget* parent) : QWidget(parent), usuario(std::move(u)) {
    setObjectName(QStringLiteral("pantallaAyuda"));
    setAutoFillBackground(true);
    // Set before refrescar runs at the end, since that draws whichever manual the key leads to.
    // Without a user the role is passed as an empty text.
    m_estado.clave = claveManualDeRol(usuario ? usuario->rol : QString());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(textoIdioma("Help - User manuals", "Ayuda - Manuales de usuario"), [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    // Without a user object the chip falls back to the name of the signed-in user.
    barra->agregarDerecha(chipUsuarioActual(usuario ? usuario->nombre : usuarioActual));
    // The task that imprimir returns is dropped here: a QCoro task starts running when called and
    // goes on without its handle.
    auto* imprimirBtn = barra->agregarBoton(QStringLiteral("print"),
                                            textoIdioma("Print / Save as PDF", "Imprimir / Guardar como PDF"),
                                            [this] { imprimir(); });
    imprimirBtn->setObjectName(QStringLiteral("botonImprimir"));
    col->addWidget(barra);

    auto* tira = new QScrollArea;
    tira->setObjectName(QStringLiteral("tiraChips"));
    tira->setWidgetResizable(true);
    tira->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tira->setFixedHeight(58);
    auto* chips = new QWidget;
    m_chips = new QHBoxLayout(chips);
    m_chips->setContentsMargins(12, 8, 12, 8);
    m_chips->setSpacing(8);
    tira->setWidget(chips);
    col->addWidget(tira);

    m_contenido = new QScrollArea;
    m_contenido->setObjectName(QStringLiteral("contenidoManual"));
    m_contenido->setWidgetResizable(true);
    col->addWidget(m_contenido, 1);
    // Has to come last: it fills m_chips and m_contenido, which must exist by then.
    refrescar();
}

void PantallaAyuda::elegir(const QString& clave) {
    // The key is stored first because refrescar reads it to find the manual to draw.
    m_estado.clave = clave;
    refrescar();
}

void PantallaAyuda::refrescar() {
    while (QLayoutItem* it = m_chips->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    const ManualM& mostrado = m_estado.manual();
    for (const ManualM& m : manualesAyuda()) {
        const QString tituloChip = textoIdioma(m.tituloEn, m.tituloEs);
        // "&" is a shortcut marker on a button: doubled, it shows as itself.
        auto* chip = new QPushButton(QString(tituloChip).replace(u'&', QStringLiteral("&&")));
        chip->setObjectName(QStringLiteral("chipManual"));
        chip->setProperty("clave", m.clave);
        // Keeps the title as written, because the text of the button has its ampersands doubled:
        // "A & B" is set there as "A && B".
        chip->setProperty("titulo", tituloChip);
        chip->setCheckable(true);
        // Compares addresses, not contents: an equal copy of the manual shown would not count as
        // the chosen one.
        const bool elegido = &m == &mostrado;
        // The check mark is set from m_estado at each rebuild, so at most one chip is checked
        // although each can be toggled by itself.
        chip->setChecked(elegido);
        // The bold of the chosen chip is its own font, so its size is measured in bold too.
        QFont fc = chip->font();
        fc.setBold(elegido);
        chip->setFont(fc);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2;"
                                           " border-radius: 14px; padding: 6px 14px; }"
                                           "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
                                .arg(tema::tarjeta.name(), tema::css(tema::blanco(0.24)), tema::primario.name(),
                                     tema::navy.name()));
        // The handler captures its own copy of the key and so does not depend on the loop's
        // reference when the click comes.
        const QString clave = m.clave;
        connect(chip, &QPushButton::clicked, this, [this, clave] { elegir(clave); });
        m_chips->addWidget(chip);
    }
    // Takes up the spare width, so that the chips keep their fixed size and sit together at the
    // left.
    m_chips->addStretch(1);

    auto* cuerpo = new QWidget;
    auto* l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(20, 16, 20, 24);
    l->setSpacing(6);
    auto* titulo = etiqueta(textoIdioma(mostrado.tituloEn, mostrado.tituloEs), 20, true);
    titulo->setObjectName(QStringLiteral("tituloManual"));
    l->addWidget(titulo);
    l->addWidget(etiqueta(textoIdioma("This manual follows the language of the app (EN | ES switch).",
                                      "Este manual sigue el idioma de la app (interruptor EN | ES)."),
                          10, false, tema::blanco(0.55)));
    for (const SeccionM& s : mostrado.secciones) {
        l->addSpacing(10);
        auto* ts = etiqueta(textoIdioma(s.tituloEn, s.tituloEs), 14, true);
        ts->setObjectName(QStringLiteral("tituloSeccion"));
        l->addWidget(ts);
        // Numbering starts again at 1 in each section, as it does in the PDF.
        for (int i = 0; i < s.pasos.size(); ++i) l->addWidget(filaPaso(i + 1, texto(s.pasos.at(i))));
    }
    l->addSpacing(12);
    // Both boxes are drawn even when their lists are empty; then only the title shows inside the
    // border.
    l->addWidget(caja(textoIdioma("You can", "Sí puedes"), mostrado.puede, kVerde, QStringLiteral("cajaPuede")));
    l->addSpacing(8);
    l->addWidget(caja(textoIdioma("You cannot", "No puedes"), mostrado.noPuede, tema::rojo,
                      QStringLiteral("cajaNoPuede")));
    l->addStretch(1);
    m_contenido->setWidget(cuerpo); // deletes the previous one
}

// The manual is read at the click and handed over by value, so choosing another chip while the
// dialog is open does not change what is printed. Nothing after the wait uses the screen's
// members.
QCoro::Task<void> PantallaAyuda::imprimir() {
    QCoro::Task<void> impresion = imprimirManualAyuda(m_estado.manual());
    co_await std::move(impresion);
}

// The title serves twice, as the title given to the document and as the heading on the page. Needs
// no widget, only the manual and the current language.
QByteArray pdfManualAyuda(const ManualM& manual) {
    pdf::Documento doc(textoIdioma(manual.tituloEn, manual.tituloEs));
    doc.agregar(pdf::_bannerPdf(QStringLiteral("USER MANUAL")));
    doc.agregar(pdf::espacio(12));
    doc.agregar(pdf::texto(textoIdioma(manual.tituloEn, manual.tituloEs), pdf::fuente(18, true)));
    doc.agregar(pdf::espacio(10));
    for (const SeccionM& s : manual.secciones) {
        QStringList pasos;
        // The number is part of the text, so a wrapped step goes on under its number: i = 0 gives
        // "1. " and the step.
        for (int i = 0; i < s.pasos.size(); ++i) pasos << QString::number(i + 1) + QStringLiteral(". ") + texto(s.pasos.at(i));
        grupoPdf(doc, textoIdioma(s.tituloEn, s.tituloEs), pasos);
    }
    grupoPdf(doc, textoIdioma("You can", "Sí puedes"), conGuion(manual.puede));
    grupoPdf(doc, textoIdioma("You cannot", "No puedes"), conGuion(manual.noPuede));
    return doc.terminar();
}

// The manual is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could be left dangling across the wait.
QCoro::Task<void> imprimirManualAyuda(ManualM manual) {
    const QByteArray bytes = pdfManualAyuda(manual);
    services::Printing* impresion = services::registry().printing();
    // Without a printing service it ends quietly, with the PDF already built and no message shown.
    if (!impresion) co_return;
    // Whatever the dialog answers, nothing more is done or told.
    QCoro::Task<bool> impreso = impresion->printPdf(bytes, textoIdioma(manual.tituloEn, manual.tituloEs));
    // The task is a named local, awaited afterwards, in keeping with the g++ 12 rule for
    // temporaries in co_await expressions. The bytes are a local too and last until the wait is
    // over.
    co_await std::move(impreso);
}
