/*
 * Stands in for the program while the store cannot be opened, and keeps trying to open it. A timer
 * or the button leads to reintentar, which starts one attempt; a failure shows its reason and a
 * longer wait, a success calls the function given by the creator. `m_intentando` ties this
 * together: while it is set no second attempt starts, the button is off and no countdown runs.
 */
#include "sinalmacen.h"

#include <shell/idioma.h>
#include <shell/tema.h>

#include <services/registry.h>
#include <services/storeservice.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

PantallaSinAlmacen::PantallaSinAlmacen(const QString& razon, std::function<void()> alAbrir, QWidget* parent)
    : QWidget(parent), m_alAbrir(std::move(alAbrir)) {
    setObjectName(QStringLiteral("pantallaSinAlmacen"));
    setAutoFillBackground(true);
    auto* fuera = new QVBoxLayout(this);
    auto* caja = new QWidget;
    caja->setObjectName(QStringLiteral("cajaSinAlmacen"));
    m_caja = caja;
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(caja);
    fila->addStretch(1);
    fuera->addStretch(1);
    fuera->addLayout(fila);
    fuera->addStretch(1);
    auto* col = new QVBoxLayout(caja);
    col->setSpacing(12);
    col->addWidget(tema::etiquetaIcono(QStringLiteral("cloud_off"), 56, tema::primario), 0, Qt::AlignHCenter);

    m_mensaje = new QLabel(textoIdioma("The plant's store cannot be reached.",
                                       "No se puede conectar con el almacén de la planta."));
    m_mensaje->setObjectName(QStringLiteral("mensajeSinAlmacen"));
    QFont f = m_mensaje->font();
    f.setPointSize(16);
    f.setBold(true);
    m_mensaje->setFont(f);
    m_mensaje->setAlignment(Qt::AlignCenter);
    m_mensaje->setWordWrap(true);
    col->addWidget(m_mensaje);

    m_razon = new QLabel;
    m_razon->setObjectName(QStringLiteral("razonSinAlmacen"));
    m_razon->setAlignment(Qt::AlignCenter);
    m_razon->setWordWrap(true);
    m_razon->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_razon->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.6))));
    col->addWidget(m_razon);

    m_estado = new QLabel;
    m_estado->setObjectName(QStringLiteral("estadoSinAlmacen"));
    m_estado->setAlignment(Qt::AlignCenter);
    col->addWidget(m_estado);

    m_reintentar = new QPushButton(textoIdioma("Try again", "Reintentar"));
    m_reintentar->setObjectName(QStringLiteral("botonPrincipal"));
    col->addWidget(m_reintentar, 0, Qt::AlignHCenter);
    connect(m_reintentar, &QPushButton::clicked, this, &PantallaSinAlmacen::reintentar);

    m_espera.setSingleShot(true);
    connect(&m_espera, &QTimer::timeout, this, &PantallaSinAlmacen::reintentar);
    // The countdown of the line under the reason.
    auto* cuenta = new QTimer(this);
    cuenta->setInterval(1000);
    // `this->` picks the method, as the constructor's parameter has the same name. The tick passes
    // back the text already shown, so only the seconds change.
    connect(cuenta, &QTimer::timeout, this, [this] { mostrar(this->razon()); });
    cuenta->start();
    // Besides filling in the text, this first call starts the wait, so a retry follows even if
    // nobody presses the button.
    mostrar(razon);
}

void PantallaSinAlmacen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Leaves 48 pixels beside the box and stops at 520: a width of 400 gives 352, a width of 1000
    // gives 520, and a width below 48 gives 0.
    m_caja->setFixedWidth(qBound(0, width() - 48, 520));
}

QString PantallaSinAlmacen::razon() const { return m_razon->text(); }

int PantallaSinAlmacen::esperaMs() const {
    if (m_intentando) return 0;
    // Doubles with each failure: esperaInicialMs after the first, twice that after the second,
    // four times after the third, up to esperaMaximaMs. `m_fallos` must be at least 1, as a
    // negative shift is undefined; the limit of 15 keeps the shift from growing without end.
    return qMin(esperaMaximaMs, esperaInicialMs << qMin(m_fallos - 1, 15));
}

void PantallaSinAlmacen::mostrar(const QString& razon) {
    m_razon->setText(razon.simplified()); // the driver's text may hold line breaks and tabs
    m_reintentar->setEnabled(!m_intentando);
    if (m_intentando) {
        m_estado->setText(textoIdioma("Connecting...", "Conectando..."));
        return;
    }
    // Started only when idle. mostrar runs every second, and a restart each time would keep the
    // wait from ever ending.
    if (!m_espera.isActive()) m_espera.start(esperaMs());
    // Rounds up: 4001 ms left shows 5, 4000 shows 4. The lower limit of 1 covers a timer that is
    // just running out.
    const int segundos = qMax(1, (m_espera.remainingTime() + 999) / 1000);
    m_estado->setText(textoIdioma("Trying again in %1 s", "Se reintentará en %1 s").arg(segundos));
}

void PantallaSinAlmacen::reintentar() {
    if (m_intentando) return;
    // The task is not awaited; QCoro starts it at once and it runs on by itself.
    intentar();
}

QCoro::Task<void> PantallaSinAlmacen::intentar() {
    QPointer<PantallaSinAlmacen> self(this);
    // Set before mostrar, which would otherwise start the wait again instead of showing that it is
    // connecting.
    m_intentando = true;
    m_espera.stop();
    mostrar(razon());
    services::StoreCore* core = services::registry().storeCore();
    // Remains the reason when there is no store core; otherwise the result of initialize replaces
    // it, and an empty text means the store is open.
    QString error = QStringLiteral("The platform services are not registered.");
    if (core) {
        QCoro::Task<QString> apertura = core->initialize();
        error = co_await std::move(apertura);
    }
    // The screen may have been deleted during the wait, so no member may be used before this test.
    if (!self) co_return;
    m_intentando = false;
    if (error.isEmpty()) {
        m_alAbrir(); // replaces this screen
        co_return;
    }
    // Counted, and `m_intentando` cleared, before mostrar: it takes the next wait from the new
    // count and turns the button on again.
    ++m_fallos;
    std::fprintf(stderr, "dravontapp: %s\n", qPrintable(error));
    mostrar(error);
}
