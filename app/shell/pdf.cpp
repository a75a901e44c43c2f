/*
 * Builds a PDF in memory from blocks stacked down the page. Documento::agregar asks a block for
 * its height at the usable width, opens a new page if the rest of this one is too short, paints
 * the block in a rectangle of that height and moves m_y below it. A block therefore has to measure
 * and paint with the same fonts, widths and wrapping, or its text would run into the next one.
 * After terminar the document takes no more blocks.
 */
#include "pdf.h"

#include "empresa.h"

#include <QFontMetricsF>
#include <QImage>

namespace pdf {

namespace {

// At 72 dots per inch one device dot is one point, so font sizes, margins and block heights share
// one unit.
constexpr int kPuntosPorPulgada = 72;
constexpr int kFlagsTexto = Qt::TextWordWrap;

// Font metrics in points, the painter's units on the PDF page: measured on a 72 dpi image.
QRectF medir(const QFont& f, const QString& t, qreal ancho, int flags = kFlagsTexto) {
    // Made once, on the first call. 72 / 0.0254 is about 2834.6, set as 2835 dots per metre, so
    // sizes do not depend on the screen's resolution.
    static const QImage dispositivo = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(kPuntosPorPulgada / 0.0254));
        i.setDotsPerMeterY(qRound(kPuntosPorPulgada / 0.0254));
        return i;
    }();
    // The height of 1e6 is in effect no limit: only the width decides where lines break.
    return QFontMetricsF(f, &dispositivo).boundingRect(QRectF(0, 0, ancho, 1e6), flags, t);
}

class Texto final : public Bloque {
public:
    Texto(QString t, QFont f, Qt::Alignment a, QColor c)
        : m_texto(std::move(t)), m_fuente(std::move(f)), m_alineacion(a), m_color(std::move(c)) {}
    qreal alto(qreal ancho) const override {
        return m_texto.isEmpty() ? 0 : medir(m_fuente, m_texto, ancho).height();
    }
    void pintar(QPainter& p, const QRectF& r) const override {
        p.setFont(m_fuente);
        p.setPen(m_color);
        // The same wrap flag as in medir keeps the painted line breaks equal to the measured ones.
        p.drawText(r, int(m_alineacion) | kFlagsTexto, m_texto);
    }

private:
    QString m_texto;
    QFont m_fuente;
    Qt::Alignment m_alineacion;
    QColor m_color;
};

class Espacio final : public Bloque {
public:
    explicit Espacio(qreal a) : m_alto(a) {}
    qreal alto(qreal) const override { return m_alto; }
    void pintar(QPainter&, const QRectF&) const override {}

private:
    qreal m_alto;
};

class Fila final : public Bloque {
public:
    Fila(QList<std::pair<BloquePtr, int>> c, qreal s) : m_columnas(std::move(c)), m_separacion(s) {}
    qreal alto(qreal ancho) const override {
        qreal a = 0;
        const QList<qreal> anchos = repartir(ancho);
        for (int i = 0; i < m_columnas.size(); ++i) a = qMax(a, m_columnas.at(i).first->alto(anchos.at(i)));
        return a;
    }
    void pintar(QPainter& p, const QRectF& r) const override {
        const QList<qreal> anchos = repartir(r.width());
        qreal x = r.x();
        for (int i = 0; i < m_columnas.size(); ++i) {
            const BloquePtr& b = m_columnas.at(i).first;
            // The block gets its own height, not the row's, so a short column is not stretched to
            // the tallest.
            b->pintar(p, QRectF(x, r.y(), anchos.at(i), b->alto(anchos.at(i))));
            x += anchos.at(i) + m_separacion;
        }
    }

private:
    // The gaps come off the width first and the rest is split by share, a share below 1 counting
    // as 1. With width 540, gap 12 and shares 2 and 1, libre is 528 and the columns get 352 and
    // 176. With no columns the loops do not run, so nothing is divided by a total of 0.
    QList<qreal> repartir(qreal ancho) const {
        int total = 0;
        for (const auto& c : m_columnas) total += qMax(1, c.second);
        const qreal libre = ancho - m_separacion * qMax(0, int(m_columnas.size()) - 1);
        QList<qreal> r;
        for (const auto& c : m_columnas) r.append(libre * qMax(1, c.second) / total);
        return r;
    }
    QList<std::pair<BloquePtr, int>> m_columnas;
    qreal m_separacion;
};

class Banner final : public Bloque {
public:
    explicit Banner(QString titulo) : m_titulo(std::move(titulo)) {}
    static constexpr qreal relleno = 10;
    // Letter spacing widens the text and can move its line breaks, so measuring and painting both
    // take the font from here.
    static QFont fuenteEmpresa() {
        QFont f = fuente(16, true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        return f;
    }
    qreal alto(qreal ancho) const override {
        return relleno + medir(fuenteEmpresa(), nombreEmpresaTitulo(), ancho).height() +
               medir(fuente(12, true), m_titulo, ancho).height() + relleno;
    }
    void pintar(QPainter& p, const QRectF& r) const override {
        p.fillRect(r, QColor(0xBD, 0xBD, 0xBD));
        const QString empresa = nombreEmpresaTitulo();
        const qreal a1 = medir(fuenteEmpresa(), empresa, r.width()).height();
        const qreal a2 = medir(fuente(12, true), m_titulo, r.width()).height();
        p.setPen(Qt::black);
        p.setFont(fuenteEmpresa());
        p.drawText(QRectF(r.x(), r.y() + relleno, r.width(), a1), Qt::AlignHCenter | kFlagsTexto, empresa);
        p.setFont(fuente(12, true));
        p.drawText(QRectF(r.x(), r.y() + relleno + a1, r.width(), a2), Qt::AlignHCenter | kFlagsTexto, m_titulo);
    }

private:
    QString m_titulo;
};

// The label and the value's rule share a bottom line, so the label stays at the foot of a value
// that wraps. With av 13 and ae 11, alto is 3 + 16 + 3 = 22; painted from y = 0, base is 19, the
// rule fills 18 to 19, the value 3 to 16 and the label 8 to 19.
class Campo final : public Bloque {
public:
    Campo(QString e, QString v) : m_etiqueta(std::move(e)), m_valor(std::move(v)) {}
    static constexpr qreal anchoEtiqueta = 120;
    static constexpr qreal margen = 3;
    static constexpr qreal bajoValor = 2;
    static constexpr qreal regla = 1;
    qreal altoValor(qreal ancho) const {
        // An empty value still holds a line over its rule.
        return medir(fuente(11), m_valor.isEmpty() ? QStringLiteral(" ") : m_valor, ancho - anchoEtiqueta).height();
    }
    qreal altoEtiqueta() const { return medir(fuente(9, true), m_etiqueta, anchoEtiqueta).height(); }
    qreal alto(qreal ancho) const override {
        const qreal derecha = altoValor(ancho) + bajoValor + regla;
        return margen + qMax(altoEtiqueta(), derecha) + margen;
    }
    void pintar(QPainter& p, const QRectF& r) const override {
        const qreal base = r.bottom() - margen; // the common bottom line
        const qreal av = altoValor(r.width());
        const qreal ae = altoEtiqueta();
        p.setPen(Qt::black);
        p.setFont(fuente(9, true));
        p.drawText(QRectF(r.x(), base - ae, anchoEtiqueta, ae), Qt::AlignLeft | Qt::AlignBottom | kFlagsTexto,
                   m_etiqueta);
        const QRectF valor(r.x() + anchoEtiqueta, base - regla - bajoValor - av, r.width() - anchoEtiqueta, av);
        p.setFont(fuente(11));
        p.drawText(valor, Qt::AlignLeft | Qt::AlignBottom | kFlagsTexto, m_valor);
        p.fillRect(QRectF(valor.x(), base - regla, valor.width(), regla), QColor(0x61, 0x61, 0x61));
    }

private:
    QString m_etiqueta;
    QString m_valor;
};

} // namespace

QFont fuente(qreal puntos, bool negrita) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

Documento::Documento(const QString& titulo, const QPageSize& pagina, const QMarginsF& margenes) {
    m_buffer.open(QIODevice::WriteOnly);
    m_escritor = std::make_unique<QPdfWriter>(&m_buffer);
    m_escritor->setResolution(kPuntosPorPulgada);
    m_escritor->setPageSize(pagina);
    m_escritor->setPageMargins(margenes, QPageLayout::Point);
    m_escritor->setTitle(titulo);
    m_escritor->setCreator(QStringLiteral("Dravont Materials"));
    // Comes last because starting the painter opens the first page with the size and margins set
    // so far.
    m_pintor = std::make_unique<QPainter>(m_escritor.get());
}

Documento::~Documento() {
    // The painter has to end while the writer still exists; after terminar there is none left to
    // end.
    if (m_pintor && m_pintor->isActive()) m_pintor->end();
}

qreal Documento::anchoUtil() const { return m_escritor->pageLayout().paintRect(QPageLayout::Point).width(); }

void Documento::agregar(const BloquePtr& bloque) {
    if (!m_pintor || !bloque) return;
    const qreal ancho = anchoUtil();
    const qreal alto = bloque->alto(ancho);
    const qreal pagina = m_escritor->pageLayout().paintRect(QPageLayout::Point).height();
    // A block is never split. At m_y 700 on a page 720 high, a block of 30 would reach 730 and
    // goes to a new page. One taller than a whole page is painted at the top of a fresh page,
    // since the m_y > 0 test avoids leaving a blank page before it.
    if (m_y > 0 && m_y + alto > pagina) nuevaPagina();
    bloque->pintar(*m_pintor, QRectF(0, m_y, ancho, alto));
    m_y += alto;
}

void Documento::nuevaPagina() {
    if (!m_pintor) return;
    m_escritor->newPage();
    m_y = 0;
}

QByteArray Documento::terminar() {
    if (m_pintor) {
        // Ending the painter writes the rest of the PDF into the buffer, so the bytes are taken
        // only afterwards. A second call skips this and returns the same bytes.
        m_pintor->end();
        m_pintor.reset();
        m_escritor.reset();
        m_bytes = m_buffer.data();
    }
    return m_bytes;
}

BloquePtr texto(const QString& t, const QFont& f, Qt::Alignment a, const QColor& c) {
    return std::make_shared<Texto>(t, f, a, c);
}
BloquePtr espacio(qreal alto) { return std::make_shared<Espacio>(alto); }
BloquePtr fila(const QList<std::pair<BloquePtr, int>>& columnas, qreal separacion) {
    return std::make_shared<Fila>(columnas, separacion);
}
BloquePtr _bannerPdf(const QString& titulo) { return std::make_shared<Banner>(titulo); }
BloquePtr _campoPdf(const QString& etiqueta, const QString& valor) { return std::make_shared<Campo>(etiqueta, valor); }

} // namespace pdf
