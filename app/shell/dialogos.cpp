/*
 * Shows dialog cards in a layer over the application and hands their answers to waiting
 * coroutines. mostrarDialogo opens a card, which the layer wraps in a dark barrier on top of its
 * stack, disabling what lies below. A button, Escape or a click outside gives the card's Aviso its
 * single answer; the layer drops the barrier at once, and the coroutine resumes later through the
 * event loop. capaDialogosKey must point to a layer beforehand: without one, a dialog ends with no
 * answer.
 */
#include "dialogos.h"

#include "idioma.h"
#include "tema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Turns null by itself when the layer is destroyed, which is why its users test it first.
QPointer<CapaDialogos> capaDialogosKey;

namespace {

// A dialog's title: it wraps at blanks, and a word too long for the card (a name of hundreds
// of characters) ends in an ellipsis, with the whole title in the tooltip.
class TituloDialogo final : public QLabel {
public:
    explicit TituloDialogo(const QString& titulo)
        : QLabel(titulo)
        , m_completo(titulo) {
        setObjectName(QStringLiteral("tituloDialogo"));
        setWordWrap(true);
    }
    // Never wider than the card makes it: the longest word does not widen the card.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        ajustar();
    }
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) ajustar();
    }

private:
    // Starts from m_completo and not from the text shown, so a word cut at a narrow width comes
    // back whole when the card widens.
    void ajustar() {
        const int ancho = contentsRect().width();
        if (ancho <= 0) return;
        const QFontMetrics fm(font());
        // Empty parts are kept, so a double blank survives the split and the join.
        QStringList palabras = m_completo.split(u' ');
        bool cortado = false;
        for (QString& p : palabras) {
            if (fm.horizontalAdvance(p) <= ancho) continue;
            p = fm.elidedText(p, Qt::ElideRight, ancho);
            cortado = true;
        }
        setToolTip(cortado ? m_completo : QString());
        const QString mostrado = palabras.join(u' ');
        // Setting a text asks for a new layout, which can resize the label and lead back here;
        // skipping an unchanged text ends that loop.
        if (mostrado != text()) setText(mostrado);
    }
    QString m_completo;
};

} // namespace

// ---- the card

Dialogo::Dialogo(const QString& titulo, bool descartable, QWidget* parent)
    : QFrame(parent)
    , m_descartable(descartable) {
    setAttribute(Qt::WA_StyledBackground);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(24, 20, 24, 16);
    raiz->setSpacing(12);
    if (!titulo.isEmpty()) {
        raiz->addWidget(new TituloDialogo(titulo));
    }
    m_cuerpo = new QVBoxLayout;
    m_cuerpo->setSpacing(10);
    raiz->addLayout(m_cuerpo);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("errorDialogo"));
    m_error->setWordWrap(true);
    m_error->hide();
    raiz->addWidget(m_error);
    m_acciones = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right, in the order they are added.
    m_acciones->addStretch(1);
    raiz->addLayout(m_acciones);
}

QPushButton* Dialogo::agregarAccion(const QString& texto, std::function<void()> alPulsar, bool peligro) {
    auto* b = new QPushButton(texto);
    b->setProperty("accionDialogo", true);
    b->setProperty("peligro", peligro);
    b->setFlat(true);
    connect(b, &QPushButton::clicked, this, [alPulsar = std::move(alPulsar)] {
        if (alPulsar) alPulsar();
    });
    m_acciones->addWidget(b);
    return b;
}

QPushButton* Dialogo::agregarAccionEnColor(const QString& texto, const QColor& fondo,
                                           std::function<void()> alPulsar) {
    QPushButton* b = agregarAccion(texto, std::move(alPulsar));
    b->setFlat(false);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2;"
                                    " border-radius: 8px; padding: 8px 16px; font-weight: bold; }")
                         .arg(tema::css(fondo), tema::css(tema::blanco(0.35))));
    return b;
}

void Dialogo::mostrarError(const QString& texto) {
    m_error->setText(texto);
    m_error->setVisible(!texto.isEmpty());
}

QString Dialogo::error() const {
    // isHidden reads the label's own state, so the error is available even while the card itself
    // is not on screen; isVisible would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

void Dialogo::responder(QVariant valor) {
    if (m_aviso->dado()) return;
    // The signal is handled inside this call, so an open card's barrier is already hidden when it
    // returns. Deletion waits for the event loop, which lets the button handler that called this
    // finish.
    m_aviso->dar(std::move(valor));
}

void Dialogo::cerrarSinRespuesta() {
    m_aviso->dar();
}

// ---- the barrier that holds one card

class CapaDialogos::Barrera : public QWidget {
public:
    Barrera(Dialogo* tarjeta, QWidget* parent)
        : QWidget(parent)
        , m_tarjeta(tarjeta) {
        setFocusPolicy(Qt::StrongFocus);
        auto* l = new QGridLayout(this);
        l->setContentsMargins(24, 24, 24, 24);
        // The layout makes the barrier the card's parent, so deleting the barrier deletes the card
        // too.
        l->addWidget(tarjeta, 0, 0, Qt::AlignCenter);
        tarjeta->setMaximumWidth(560);
        tarjeta->setMinimumWidth(qMin(320, qMax(0, width() - 48)));
    }
    Dialogo* tarjeta() const { return m_tarjeta; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        // Presses that the card leaves unhandled also climb up to its barrier, so the position
        // decides: only one outside the card's rectangle can close it.
        if (m_tarjeta && !m_tarjeta->geometry().contains(e->position().toPoint()) && m_tarjeta->descartable())
            m_tarjeta->cerrarSinRespuesta();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // An Escape that the focused input does not use climbs to here. It is accepted even when
        // the card cannot be dismissed, so it goes no further.
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            if (m_tarjeta && m_tarjeta->descartable()) m_tarjeta->cerrarSinRespuesta();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    // The coroutine may delete the card before the barrier's own deferred deletion runs; the
    // pointer then reads null.
    QPointer<Dialogo> m_tarjeta;
};

// ---- the layer

CapaDialogos::CapaDialogos(QWidget* cubierta, QWidget* parent)
    : QWidget(parent)
    , m_cubierta(cubierta) {
    hide();
}

// Open dialogs are closed without an answer, so the coroutines waiting for them can end.
CapaDialogos::~CapaDialogos() {
    // Closing a dialog takes its barrier off the list; the layer is being destroyed, so it
    // is not shown or raised again meanwhile.
    m_destruyendo = true;
    // A copy, because alCerrar removes entries from m_barreras while this loop runs.
    const QList<Barrera*> barreras = m_barreras;
    for (Barrera* b : barreras)
        if (b->tarjeta()) b->tarjeta()->cerrarSinRespuesta();
}

void CapaDialogos::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    for (Barrera* b : m_barreras)
        b->setGeometry(rect());
}

QList<Dialogo*> CapaDialogos::abiertos() const {
    QList<Dialogo*> r;
    for (Barrera* b : m_barreras)
        if (b->tarjeta()) r.append(b->tarjeta());
    return r;
}

void CapaDialogos::abrir(Dialogo* dialogo) {
    auto* b = new Barrera(dialogo, this);
    b->setGeometry(rect());
    m_barreras.append(b);
    // With b as context, an answer given after the barrier is destroyed calls nothing.
    connect(dialogo->aviso().get(), &Aviso::llegado, b, [this, b] { alCerrar(b); });
    actualizar();
    b->show();
    b->raise();
    b->setFocus();
    const auto hijos = dialogo->findChildren<QWidget*>();
    for (QWidget* w : hijos) {
        // The first enabled child that Tab can reach takes the focus from the barrier. If there is
        // none, the barrier keeps it and still hears Escape.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(dialogo)) {
            w->setFocus();
            break;
        }
    }
}

void CapaDialogos::alCerrar(Barrera* barrera) {
    // Makes a repeated call for the same barrier do nothing, as when cerrarTodos closes the card
    // and then passes its barrier here itself.
    if (!m_barreras.removeOne(barrera)) return;
    if (m_destruyendo) return;
    barrera->hide();
    // This can run inside a click handler of the card, so deleting at once would destroy the
    // button whose signal is still being delivered.
    barrera->deleteLater();
    actualizar();
}

void CapaDialogos::actualizar() {
    const bool hay = !m_barreras.isEmpty();
    if (m_cubierta) m_cubierta->setEnabled(!hay);
    // Only the newest barrier takes input. With A and then B open, B is enabled and A is not;
    // closing B enables A again and gives the focus to its barrier, not to the input last used in
    // it.
    for (Barrera* b : m_barreras)
        b->setEnabled(b == m_barreras.constLast());
    setVisible(hay);
    if (hay) {
        raise();
        m_barreras.constLast()->setFocus();
    }
}

void CapaDialogos::cerrarTodos() {
    const QList<Barrera*> todas = m_barreras;
    // Goes from the newest card down, over a copy, since each close takes a barrier off
    // m_barreras.
    for (auto it = todas.crbegin(); it != todas.crend(); ++it)
        if ((*it)->tarjeta()) (*it)->tarjeta()->cerrarSinRespuesta();
    // Answers are heard through the event loop; the barriers go now.
    for (Barrera* b : todas)
        alCerrar(b);
}

void cerrarTodosLosDialogos() {
    if (capaDialogosKey) capaDialogosKey->cerrarTodos();
}

QCoro::Task<std::optional<QVariant>> mostrarDialogo(Dialogo* dialogo) {
    // The card can be destroyed during the wait, for instance with its barrier. The guard is then
    // null, and deleting null does nothing.
    QPointer<Dialogo> guarda(dialogo);
    // A reference of its own, so the answer outlives the card.
    const std::shared_ptr<Aviso> aviso = dialogo->aviso();
    if (capaDialogosKey)
        capaDialogosKey->abrir(dialogo);
    else
        aviso->dar();
    QCoro::Task<std::optional<QVariant>> espera = Aviso::esperar(aviso);
    const std::optional<QVariant> r = co_await std::move(espera);
    // When no layer took the card, nothing else here owns it, and this is what frees it.
    delete guarda.data();
    co_return r;
}

QCoro::Task<void> dialogoMensaje(QString titulo, QString texto) {
    auto* d = new Dialogo(titulo);
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    d->cuerpo()->addWidget(l);
    d->agregarAccion(QStringLiteral("OK"), [d] { d->responder(true); });
    // The answer is ignored: OK, Escape and a click outside all just end the wait.
    co_await mostrarDialogo(d);
}

QCoro::Task<bool> confirmar(QString titulo, QString texto, QString si, QString no) {
    auto* d = new Dialogo(titulo);
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    d->cuerpo()->addWidget(l);
    d->agregarAccion(no, [d] { d->cerrarSinRespuesta(); });
    d->agregarAccion(si, [d] { d->responder(true); });
    const std::optional<QVariant> r = co_await mostrarDialogo(d);
    // Only the `si` button sends a value; `no`, Escape and a click outside leave it empty and give
    // false.
    co_return r.has_value();
}
