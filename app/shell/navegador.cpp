/*
 * Keeps screens in a stack whose last entry is the one on top. Additions go through entrar, which
 * shows the screen and hides the one it covers; removals go through quitar, which updates the
 * stack and wakes a waiter, while the widget itself is deleted later. The "mostrada" property
 * mirrors the stack, so code holding just a widget can tell whether its screen is still in use.
 * Screens covered during a list change are marked, and redrawn or closed when a pop uncovers them.
 */
#include "navegador.h"

#include "snackbar.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>

QPointer<Navegador> navKey;

namespace {

const char* const kMostrada = "mostrada";

// Fades and slides a screen in (ida) or out (vuelta); runs `alTerminar` at the end.
void animar(QWidget* w, bool ida, std::function<void()> alTerminar) {
    auto* efecto = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(efecto);
    const int ms = ida ? RutaAnimada::duracionIdaMs : RutaAnimada::duracionVueltaMs;
    const QEasingCurve curva(ida ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    // With a shift of 0.04, a screen 700 high starts or ends 28 pixels down.
    const QPoint abajo(0, qRound(w->height() * RutaAnimada::desplazamiento));

    auto* grupo = new QParallelAnimationGroup(w);
    auto* opacidad = new QPropertyAnimation(efecto, "opacity", grupo);
    opacidad->setDuration(ms);
    opacidad->setEasingCurve(curva);
    opacidad->setStartValue(ida ? 0.0 : 1.0);
    opacidad->setEndValue(ida ? 1.0 : 0.0);
    auto* posicion = new QPropertyAnimation(w, "pos", grupo);
    posicion->setDuration(ms);
    posicion->setEasingCurve(curva);
    posicion->setStartValue(ida ? abajo : QPoint(0, 0));
    posicion->setEndValue(ida ? QPoint(0, 0) : abajo);
    grupo->addAnimation(opacidad);
    grupo->addAnimation(posicion);
    // The screen is both the connection's context and the group's parent, so if it is deleted
    // midway the end step does not run.
    QObject::connect(grupo, &QAbstractAnimation::finished, w, [w, alTerminar = std::move(alTerminar)] {
        w->setGraphicsEffect(nullptr); // painting without the effect is cheaper
        if (alTerminar) alTerminar();
    });
    grupo->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// A widget that was never on the stack has no such property, which reads as false.
bool estaMostrada(const QWidget* pantalla) { return pantalla && pantalla->property(kMostrada).toBool(); }

bool enPantallaMostrada(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property(kMostrada);
        // The nearest ancestor with the property decides, even when its value is false. A widget
        // with no such ancestor, for example one outside the screens, falls through to true.
        if (v.isValid()) return v.toBool();
    }
    return w != nullptr;
}

bool refrescarPantalla(QWidget* pantalla) {
    // The meta-object lists slots and Q_INVOKABLE methods; a plain member function of that name is
    // not found and gives false.
    if (!pantalla || pantalla->metaObject()->indexOfMethod("refrescar()") < 0) return false;
    return QMetaObject::invokeMethod(pantalla, "refrescar");
}

Navegador::Navegador(QWidget* parent) : QWidget(parent) {}

Navegador::~Navegador() {
    // Whoever waits for a screen hears that it is gone.
    for (auto& aviso : m_esperas) aviso->dar();
}

void Navegador::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Covers hidden and leaving screens too, so an uncovered screen already has the right size.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
}

void Navegador::entrar(QWidget* pantalla, bool animada, QWidget* quitarAlTerminar) {
    // Read before the append, while actual() still gives the screen to be covered.
    QWidget* debajo = actual();
    pantalla->setParent(this);
    pantalla->setGeometry(rect());
    pantalla->setProperty(kMostrada, true);
    m_pila.append(pantalla);
    pantalla->show();
    pantalla->raise();
    // Either screen may be deleted during the animation, hence the guarded pointers.
    QPointer<QWidget> abajo(debajo);
    QPointer<QWidget> quitarLuego(quitarAlTerminar);
    auto alTerminar = [this, abajo, pantalla, quitarLuego] {
        if (quitarLuego) quitarLuego->deleteLater();
        // If the new screen was popped during its entrance, the one below is on top again and must
        // stay visible.
        if (abajo && actual() == pantalla) abajo->hide(); // kept in memory while covered
    };
    if (animada && isVisible()) {
        animar(pantalla, true, alTerminar);
    } else {
        alTerminar();
    }
    // Prefers the child that the screen itself has chosen for focus.
    if (QWidget* foco = pantalla->focusWidget()) foco->setFocus();
    else pantalla->setFocus();
    Q_EMIT pantallaActualCambiada(pantalla);
}

// The stack and the property change before the waiter is told, so code that wakes here already
// sees the screen as gone. Clearing the mark also keeps a deleted screen's address out of the set.
void Navegador::quitar(QWidget* pantalla) {
    m_pila.removeAll(pantalla);
    m_desfasadas.remove(pantalla);
    pantalla->setProperty(kMostrada, false);
    if (auto aviso = m_esperas.take(pantalla)) aviso->dar();
}

void Navegador::retirarWidget(QWidget* pantalla, bool animada) {
    // A leaving screen takes no more input while it fades. Its deletion is deferred because the
    // call may come from one of its own buttons.
    pantalla->setEnabled(false);
    if (animada && isVisible() && pantalla->isVisible()) {
        pantalla->raise();
        animar(pantalla, false, [pantalla] { pantalla->deleteLater(); });
    } else {
        pantalla->hide();
        pantalla->deleteLater();
    }
}

void Navegador::push(RutaAnimada ruta) { entrar(ruta.pantalla(), true, nullptr); }

QCoro::Task<void> Navegador::pushAndWait(RutaAnimada ruta) {
    auto aviso = std::make_shared<Aviso>();
    // Filed before the push, whose signal could make a listener remove the screen: the waiter must
    // be found by then.
    m_esperas.insert(ruta.pantalla(), aviso);
    push(ruta);
    QCoro::Task<std::optional<QVariant>> espera = Aviso::esperar(aviso);
    // Nothing after the wait touches the navigator, which may itself be gone by then.
    co_await std::move(espera);
}

void Navegador::replace(RutaAnimada ruta) {
    QWidget* viejo = actual();
    if (viejo) quitar(viejo);
    // The old screen has left the stack but stays visible under the new one until the entrance
    // ends, so no gap shows through.
    entrar(ruta.pantalla(), true, viejo);
}

void Navegador::replaceAll(QWidget* pantalla) {
    // Walks a copy, since quitar takes entries out of the stack.
    const QList<QWidget*> viejas = m_pila;
    for (QWidget* w : viejas) {
        quitar(w);
        retirarWidget(w, false);
    }
    entrar(pantalla, false, nullptr);
}

void Navegador::pop() {
    if (m_pila.size() < 2) return;
    QWidget* arriba = m_pila.constLast();
    quitar(arriba);
    QWidget* nueva = actual();
    // Shown before the top screen slides away, so that there is something behind it.
    nueva->show();
    retirarWidget(arriba, true);
    nueva->setFocus();
    Q_EMIT pantallaActualCambiada(nueva);
    if (m_desfasadas.remove(nueva)) {
        // Once the pop has run its course (whoever waited for the screen above goes first).
        QPointer<QWidget> p(nueva);
        QTimer::singleShot(0, this, [this, p] {
            // The stack may have changed again before the timer fires, so the screen must still
            // exist and be on top.
            if (p && actual() == p) alVolverArriba(p);
        });
    }
}

void Navegador::refrescarEncimaDe(const QWidget* base) {
    const qsizetype i = m_pila.indexOf(base);
    // Nothing to do when the base is not on the stack or is itself on top.
    if (i < 0 || i == m_pila.size() - 1) return;
    // With the stack A, B, C, D and base A, B and C are marked and D is handled at once. The marks
    // come first because D may close: pop then finds C marked and handles it in turn.
    for (qsizetype j = i + 1; j < m_pila.size() - 1; ++j)
        m_desfasadas.insert(m_pila.at(j));
    alVolverArriba(m_pila.constLast());
}

void Navegador::alVolverArriba(QWidget* pantalla) {
    const auto* r = dynamic_cast<const PantallaDeRegistro*>(pantalla);
    // The last screen cannot be popped, so it is redrawn even if its record is gone.
    if (r && r->registroRetirado() && m_pila.size() > 1) {
        mostrarSnackBar(r->avisoRetirado());
        pop();
        return;
    }
    refrescarPantalla(pantalla);
}
