/*
 * Builds a fixed-height bar as one horizontal row: an optional back arrow, the title, then
 * whatever callers append. The title holds the row's only stretch, so widgets added later line up
 * at the right edge in the order of the calls.
 */
#include "barra.h"

#include "tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

BarraSuperior::BarraSuperior(const QString& titulo, std::function<void()> alVolver, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("barraSuperior"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(8, 0, 12, 0);
    l->setSpacing(8);
    // An empty std::function tests false, so a bar without a handler gets no arrow.
    if (alVolver) {
        auto* volver = new QToolButton;
        volver->setObjectName(QStringLiteral("botonVolver"));
        volver->setIcon(tema::icono(QStringLiteral("arrow_back"), 22, Qt::white));
        volver->setIconSize(QSize(22, 22));
        volver->setAutoRaise(true);
        connect(volver, &QToolButton::clicked, this, [alVolver = std::move(alVolver)] { alVolver(); });
        l->addWidget(volver);
    }
    m_titulo = new QLabel(titulo);
    m_titulo->setObjectName(QStringLiteral("tituloBarra"));
    QFont f = m_titulo->font();
    f.setPointSize(14);
    f.setBold(true);
    m_titulo->setFont(f);
    m_titulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->addWidget(m_titulo, 1);
}

void BarraSuperior::agregarDerecha(QWidget* w) { layout()->addWidget(w); }

QToolButton* BarraSuperior::agregarBoton(const QString& icono, const QString& ayuda, std::function<void()> alPulsar) {
    auto* b = new QToolButton;
    b->setIcon(tema::icono(icono, 22, Qt::white));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(ayuda);
    b->setAutoRaise(true);
    // alPulsar must not be empty: it is called without a test, and an empty std::function throws
    // when called.
    connect(b, &QToolButton::clicked, this, [alPulsar = std::move(alPulsar)] { alPulsar(); });
    agregarDerecha(b);
    return b;
}

QString BarraSuperior::titulo() const { return m_titulo->text(); }
