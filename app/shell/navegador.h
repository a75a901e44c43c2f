#pragma once

// The window's navigator: a stack of screens.
//
//   navegador()->push(RutaAnimada(new PantallaX(...)));          // on top, animated
//   QCoro::Task<void> t = navegador()->pushAndWait(RutaAnimada(pantalla));
//   co_await std::move(t);                                        // returns once it is popped
//   navegador()->replace(RutaAnimada(new PantallaY(...)));       // instead of the top screen
//   navegador()->pop();                                          // back to the screen below
//
// A screen's dynamic property "mostrada" is true while it is on the stack; the navigator
// clears it on pop and replace and deletes the screen afterwards. After every co_await a
// screen checks `estaMostrada(this)` (through a QPointer) before touching itself.

#include "aviso.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

// The page route of every push and replacement: fade in and slide up from 4 % below
// (350 ms ease-out cubic forward, 280 ms ease-in cubic back).
class RutaAnimada {
public:
    static constexpr int duracionIdaMs = 350;
    static constexpr int duracionVueltaMs = 280;
    static constexpr double desplazamiento = 0.04;

    explicit RutaAnimada(QWidget* pantalla) : m_pantalla(pantalla) {}
    QWidget* pantalla() const { return m_pantalla; }

private:
    QWidget* m_pantalla;
};

// A screen that shows one record of a list. When a refill has taken the record out (its
// document was deleted on another device) the navigator tells the user `avisoRetirado()` and
// closes the screen instead of redrawing it.
class PantallaDeRegistro {
public:
    virtual ~PantallaDeRegistro() = default;
    virtual bool registroRetirado() const = 0;
    virtual QString avisoRetirado() const = 0;
};

class Navegador : public QWidget {
    Q_OBJECT
public:
    explicit Navegador(QWidget* parent = nullptr);
    ~Navegador() override;

    void push(RutaAnimada ruta);
    QCoro::Task<void> pushAndWait(RutaAnimada ruta);
    void replace(RutaAnimada ruta);
    // Leaves only the given screen, shown at once without a transition.
    void replaceAll(QWidget* pantalla);
    // Removes the top screen (never the last one).
    void pop();

    // After a change of the lists: the top screen redraws at once when it stands above `base`
    // (closes instead when its record is gone); the screens between them do the same when they
    // are next on top.
    void refrescarEncimaDe(const QWidget* base);

    QWidget* actual() const { return m_pila.isEmpty() ? nullptr : m_pila.constLast(); }
    QList<QWidget*> pantallas() const { return m_pila; }

Q_SIGNALS:
    void pantallaActualCambiada(QWidget* pantalla);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void entrar(QWidget* pantalla, bool animada, QWidget* quitarAlTerminar);
    void quitar(QWidget* pantalla); // off the stack; the caller removes the widget
    void retirarWidget(QWidget* pantalla, bool animada);
    void alVolverArriba(QWidget* pantalla);

    QList<QWidget*> m_pila;
    QSet<const QWidget*> m_desfasadas; // covered while a change arrived
    QHash<QWidget*, std::shared_ptr<Aviso>> m_esperas;
};

// The window's navigator; null when no window is up.
extern QPointer<Navegador> navKey;
inline Navegador* navegador() { return navKey.data(); }

// True while the screen is on the navigator's stack.
bool estaMostrada(const QWidget* pantalla);
// True unless the widget is gone or stands on a screen that has left the stack.
bool enPantallaMostrada(const QWidget* w);

// Redraws a screen or tab page through its `refrescar()` slot; false when it has none.
bool refrescarPantalla(QWidget* pantalla);
