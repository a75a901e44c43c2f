#pragma once

// Printed documents: blocks painted one under the other with QPainter on a QPdfWriter at
// 72 dpi (painter units are points), flowing onto a new page when a block does not fit.
//
//   pdf::Documento doc(QStringLiteral("Production sheet"));
//   doc.agregar(pdf::_bannerPdf(QStringLiteral("PRODUCTION SHEET")));
//   doc.agregar(pdf::_campoPdf(QStringLiteral("Machine"), maquina->nombre));
//   services::registry().printing()->printPdf(doc.terminar(), QStringLiteral("Production sheet"));

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <memory>

namespace pdf {

// A piece of a page: knows its height for a width and paints itself into a rectangle.
class Bloque {
public:
    virtual ~Bloque() = default;
    virtual qreal alto(qreal ancho) const = 0;
    virtual void pintar(QPainter& p, const QRectF& r) const = 0;
};
using BloquePtr = std::shared_ptr<const Bloque>;

// The default font of printed documents (Liberation Sans, Helvetica's metrics), in points.
QFont fuente(qreal puntos, bool negrita = false);

class Documento {
public:
    explicit Documento(const QString& titulo = {}, const QPageSize& pagina = QPageSize(QPageSize::Letter),
                       const QMarginsF& margenes = QMarginsF(36, 36, 36, 36));
    ~Documento();
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    qreal anchoUtil() const;
    // Adds the block under the previous one, on a new page when it does not fit.
    void agregar(const BloquePtr& bloque);
    void nuevaPagina();
    // Ends the document and gives its bytes.
    QByteArray terminar();

private:
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_escritor;
    std::unique_ptr<QPainter> m_pintor;
    qreal m_y = 0;
    QByteArray m_bytes;
};

// Text in the given font, wrapped to the width.
BloquePtr texto(const QString& texto, const QFont& fuente, Qt::Alignment alineacion = Qt::AlignLeft,
                const QColor& color = Qt::black);
BloquePtr espacio(qreal alto);
// Blocks side by side, each taking its share (flex) of the width, aligned at the top.
BloquePtr fila(const QList<std::pair<BloquePtr, int>>& columnas, qreal separacion = 0);

// The header banner: the company title and the document's title centred on grey.
BloquePtr _bannerPdf(const QString& titulo);
// A labelled field of a printed form: the label in a 120 pt box, the value over a rule.
BloquePtr _campoPdf(const QString& etiqueta, const QString& valor);

} // namespace pdf
