#include "etiqueta.h"

#include <model/formato.h>
#include <shell/barra.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/pdf.h>
#include <shell/sesion.h>

#include <services/printing.h>
#include <services/registry.h>

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page and its parts, in points on paper and logical pixels on screen.
constexpr qreal kAnchoPagina = 306;
constexpr qreal kAltoPagina = 520;
constexpr qreal kMargen = 18;
constexpr qreal kRadio = 10;
constexpr int kAltoLogo = 40;
constexpr qreal kAltoBarra = 4;
constexpr qreal kRelleno = 18;      // around the column of rows 3 to 8
constexpr qreal kTrasNombre = 12;   // after the name and grade
constexpr qreal kAntesDe = 14;      // before the temperature box and before the location
constexpr qreal kPlaca = 4;         // the logo plate's padding
constexpr qreal kBanda = 10;        // the header band's padding

// The label's texts, the same on screen and on paper.
struct TextosEtiqueta {
    QString nombre;
    QString grado;              // empty: no row
    QString lote;               // empty: no row
    std::optional<QString> temperatura;
    QString ubicacion;
    QString stock;
};

TextosEtiqueta textosDe(const MaterialDravont& m) {
    TextosEtiqueta t;
    t.nombre = m.nombre;
    t.grado = m.grado;
    if (!m.lote.isEmpty()) t.lote = QStringLiteral("BATCH: ") + m.lote;
    if (m.tempSecado) t.temperatura = QStringLiteral("DRYING TEMP: ") + fmtNum(*m.tempSecado) + QStringLiteral(" F");
    t.ubicacion = QStringLiteral("LOCATION: ") + m.ubicacion;
    t.stock = QStringLiteral("STOCK: ") + fmtNum(m.cantidad) + QStringLiteral(" lb");
    return t;
}

// ---- Paper ----

const QColor kBandaPapel(21, 71, 148);
const QColor kRojoPapel(200, 30, 40);
const QColor kTextoPapel(33, 33, 33);

QFont tituloEmpresaPdf() {
    QFont f = pdf::fuente(12, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return f;
}

// The temperature row: a box in the bar's colour with the text in white.
class CajaTemperatura final : public pdf::Bloque {
public:
    explicit CajaTemperatura(QString t) : m_texto(pdf::texto(std::move(t), pdf::fuente(19, true), Qt::AlignHCenter, Qt::white)) {}
    static constexpr qreal relleno = 8;
    qreal alto(qreal ancho) const override { return relleno + m_texto->alto(ancho - 2 * relleno) + relleno; }
    void pintar(QPainter& p, const QRectF& r) const override {
        p.setPen(Qt::NoPen);
        p.setBrush(kRojoPapel);
        p.drawRoundedRect(r, 6, 6);
        const QRectF dentro = r.adjusted(relleno, relleno, -relleno, -relleno);
        m_texto->pintar(p, dentro);
    }

private:
    pdf::BloquePtr m_texto;
};

// The whole label: the bordered box filling the page inside the margins.
class CajaEtiqueta final : public pdf::Bloque {
public:
    CajaEtiqueta(const TextosEtiqueta& t, qreal alto) : m_alto(alto) {
        m_logo = QImage::fromData(logoBytes());
        m_titulo = pdf::texto(nombreEmpresaTitulo(), tituloEmpresaPdf(), Qt::AlignHCenter, Qt::white);
        const auto fila = [this](const QString& s, qreal pt, bool negrita) {
            m_filas << pdf::texto(s, pdf::fuente(pt, negrita), Qt::AlignHCenter, kTextoPapel);
        };
        fila(t.nombre, 30, true);
        if (!t.grado.isEmpty()) fila(t.grado, 19, false);
        m_filas << pdf::espacio(kTrasNombre);
        if (!t.lote.isEmpty()) fila(t.lote, 15, false);
        if (t.temperatura) {
            m_filas << pdf::espacio(kAntesDe);
            m_filas << std::make_shared<CajaTemperatura>(*t.temperatura);
        }
        m_filas << pdf::espacio(kAntesDe);
        fila(t.ubicacion, 15, false);
        fila(t.stock, 15, false);
    }
    qreal alto(qreal) const override { return m_alto; }
    void pintar(QPainter& p, const QRectF& r) const override {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caja = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(caja, kRadio, kRadio);

        // Header band with curved top corners: the logo on its plate, the company title.
        const qreal altoTitulo = m_titulo->alto(caja.width() - 2 * kBanda);
        const qreal altoBanda = kBanda + kAltoLogo + 2 * kPlaca + 6 + altoTitulo + kBanda;
        const QRectF banda(caja.x(), caja.y(), caja.width(), altoBanda);
        QPainterPath forma;
        forma.addRoundedRect(banda, kRadio, kRadio);
        QPainterPath abajo;
        abajo.addRect(banda.adjusted(0, kRadio, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(kBandaPapel);
        p.drawPath(forma.united(abajo));
        const qreal anchoLogo = m_logo.isNull() ? kAltoLogo : m_logo.width() * qreal(kAltoLogo) / m_logo.height();
        const QRectF placa(banda.center().x() - anchoLogo / 2 - kPlaca, banda.y() + kBanda, anchoLogo + 2 * kPlaca,
                           kAltoLogo + 2 * kPlaca);
        p.setBrush(Qt::white);
        p.drawRoundedRect(placa, 6, 6);
        if (!m_logo.isNull())
            p.drawImage(QRectF(placa.x() + kPlaca, placa.y() + kPlaca, anchoLogo, kAltoLogo), m_logo);
        m_titulo->pintar(p, QRectF(banda.x() + kBanda, placa.bottom() + 6, banda.width() - 2 * kBanda, altoTitulo));

        // The bar, then the centred column.
        p.fillRect(QRectF(caja.x(), banda.bottom(), caja.width(), kAltoBarra), kRojoPapel);
        const qreal ancho = caja.width() - 2 * kRelleno;
        qreal y = banda.bottom() + kAltoBarra + kRelleno;
        for (const pdf::BloquePtr& b : m_filas) {
            const qreal a = b->alto(ancho);
            b->pintar(p, QRectF(caja.x() + kRelleno, y, ancho, a));
            y += a;
        }
        p.restore();
    }

private:
    qreal m_alto;
    QImage m_logo;
    pdf::BloquePtr m_titulo;
    QList<pdf::BloquePtr> m_filas;
};

// ---- Screen ----

const QColor kTextoPantalla = QColor(0, 0, 0, qRound(255 * 0.87));

QLabel* filaPantalla(const QString& texto, int px, bool negrita, const QString& nombreObjeto) {
    auto* l = new QLabel(texto);
    l->setObjectName(nombreObjeto);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(negrita);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kTextoPantalla.name(QColor::HexArgb)));
    return l;
}

QWidget* vistaPrevia(const TextosEtiqueta& t) {
    auto* tarjeta = new QFrame;
    tarjeta->setObjectName(QStringLiteral("tarjetaEtiqueta"));
    tarjeta->setMaximumWidth(430);
    tarjeta->setStyleSheet(QStringLiteral("QFrame#tarjetaEtiqueta { background: white; border: 1px solid #1F000000;"
                                          " border-radius: %1px; }")
                               .arg(int(kRadio)));
    auto* sombra = new QGraphicsDropShadowEffect(tarjeta);
    sombra->setBlurRadius(16);
    sombra->setOffset(0, 3);
    sombra->setColor(QColor(0, 0, 0, 90));
    tarjeta->setGraphicsEffect(sombra);
    auto* col = new QVBoxLayout(tarjeta);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    auto* banda = new QWidget;
    banda->setObjectName(QStringLiteral("bandaEtiqueta"));
    banda->setAttribute(Qt::WA_StyledBackground);
    banda->setStyleSheet(QStringLiteral("QWidget#bandaEtiqueta { background: %1; border-top-left-radius: %2px;"
                                        " border-top-right-radius: %2px; }")
                             .arg(QColor::fromRgba(0xFF0A1F3C).name())
                             .arg(int(kRadio) - 1));
    auto* bl = new QVBoxLayout(banda);
    bl->setContentsMargins(int(kBanda), int(kBanda), int(kBanda), int(kBanda));
    bl->setSpacing(6);
    auto* placa = new QLabel;
    placa->setObjectName(QStringLiteral("logoEtiqueta"));
    const qreal dpr = placa->devicePixelRatioF();
    QPixmap logo = QPixmap::fromImage(QImage::fromData(logoBytes()).scaledToHeight(qRound(kAltoLogo * dpr), Qt::SmoothTransformation));
    logo.setDevicePixelRatio(dpr);
    placa->setPixmap(logo);
    placa->setStyleSheet(QStringLiteral("background: white; border-radius: 6px; padding: %1px;").arg(int(kPlaca)));
    bl->addWidget(placa, 0, Qt::AlignHCenter);
    auto* titulo = new QLabel(nombreEmpresaTitulo());
    titulo->setObjectName(QStringLiteral("tituloEmpresaEtiqueta"));
    titulo->setTextFormat(Qt::PlainText);
    titulo->setAlignment(Qt::AlignHCenter);
    QFont ft = titulo->font();
    ft.setBold(true);
    ft.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    titulo->setFont(ft);
    titulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bl->addWidget(titulo);
    col->addWidget(banda);

    auto* barra = new QWidget;
    barra->setFixedHeight(int(kAltoBarra));
    barra->setAttribute(Qt::WA_StyledBackground);
    barra->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(0xFFF0564C).name()));
    col->addWidget(barra);

    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(int(kRelleno), int(kRelleno), int(kRelleno), int(kRelleno));
    cuerpo->setSpacing(0);
    cuerpo->addWidget(filaPantalla(t.nombre, 30, true, QStringLiteral("nombreEtiqueta")));
    if (!t.grado.isEmpty()) cuerpo->addWidget(filaPantalla(t.grado, 19, false, QStringLiteral("gradoEtiqueta")));
    cuerpo->addSpacing(int(kTrasNombre));
    if (!t.lote.isEmpty()) cuerpo->addWidget(filaPantalla(t.lote, 15, false, QStringLiteral("loteEtiqueta")));
    if (t.temperatura) {
        cuerpo->addSpacing(int(kAntesDe));
        QLabel* caja = filaPantalla(*t.temperatura, 19, true, QStringLiteral("temperaturaEtiqueta"));
        caja->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 8px;")
                                .arg(QColor::fromRgba(0xFFF0564C).name()));
        cuerpo->addWidget(caja);
    }
    cuerpo->addSpacing(int(kAntesDe));
    cuerpo->addWidget(filaPantalla(t.ubicacion, 15, false, QStringLiteral("ubicacionEtiqueta")));
    cuerpo->addWidget(filaPantalla(t.stock, 15, false, QStringLiteral("stockEtiqueta")));
    col->addLayout(cuerpo);
    return tarjeta;
}

} // namespace

PantallaEtiqueta::PantallaEtiqueta(std::shared_ptr<MaterialDravont> m, QWidget* parent)
    : QWidget(parent), material(std::move(m)) {
    setObjectName(QStringLiteral("pantallaEtiqueta"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(textoIdioma("Dryer Label", "Etiqueta del secador"), [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuarioActual));
    barra->agregarBoton(QStringLiteral("print"), textoIdioma("Print label", "Imprimir etiqueta"), [this] {
        _imprimirEtiqueta();
    })->setObjectName(QStringLiteral("botonImprimirEtiqueta"));
    col->addWidget(barra);

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("areaEtiqueta"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* contenido = new QWidget;
    auto* l = new QVBoxLayout(contenido);
    l->setContentsMargins(16, 20, 16, 20);
    // The card takes the width up to its maximum, centred.
    auto* fila = new QHBoxLayout;
    QWidget* tarjeta = vistaPrevia(material ? textosDe(*material) : TextosEtiqueta{});
    tarjeta->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    fila->addStretch(1);
    fila->addWidget(tarjeta, 1000);
    fila->addStretch(1);
    l->addLayout(fila);
    l->addStretch(1);
    area->setWidget(contenido);
    col->addWidget(area, 1);
}

QCoro::Task<void> PantallaEtiqueta::_imprimirEtiqueta() {
    if (!material) co_return;
    const QByteArray bytes = pdfEtiqueta(*material);
    services::Printing* impresion = services::registry().printing();
    if (!impresion) co_return;
    // The dialog's outcome is not looked at: nothing is shown afterwards.
    QCoro::Task<bool> impreso = impresion->printPdf(bytes, QString());
    co_await std::move(impreso);
}

QByteArray pdfEtiqueta(const MaterialDravont& material) {
    pdf::Documento doc(QStringLiteral("Dryer label"),
                       QPageSize(QSizeF(kAnchoPagina, kAltoPagina), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QMarginsF(kMargen, kMargen, kMargen, kMargen));
    doc.agregar(std::make_shared<CajaEtiqueta>(textosDe(material), kAltoPagina - 2 * kMargen));
    return doc.terminar();
}
