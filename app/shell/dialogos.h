#pragma once

// Modal dialogs as overlays inside the main window: a dimming barrier over the current
// screen (which is disabled while covered) and a card in the middle. Dialogs stack.
//
//   auto* d = new Dialogo(textoIdioma("Title", "Título"));
//   d->cuerpo()->addWidget(...);
//   d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
//   d->agregarAccion(textoIdioma("Save", "Guardar"), [d] { d->responder(valor); });
//   std::optional<QVariant> r = co_await mostrarDialogo(d);   // none: no answer
//
// A click on the barrier or Esc closes a dismissible dialog without an answer. Sesion::cerrar
// closes every open dialog, and every awaited one then yields no answer. The overlay owns
// the card and deletes it once the wait is over.

#include "aviso.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Dialogo : public QFrame {
    Q_OBJECT
public:
    explicit Dialogo(const QString& titulo = {}, bool descartable = true, QWidget* parent = nullptr);

    bool descartable() const { return m_descartable; }
    QVBoxLayout* cuerpo() const { return m_cuerpo; }
    // A button of the action row, right-aligned, in call order; `peligro` shows it in red
    // (Remove actions).
    QPushButton* agregarAccion(const QString& texto, std::function<void()> alPulsar, bool peligro = false);
    // A confirming button filled with the colour of its action, white text, with a light edge so
    // that a dark fill still stands out on the card.
    QPushButton* agregarAccionEnColor(const QString& texto, const QColor& fondo,
                                      std::function<void()> alPulsar);
    // The one red line of a rejected input; the dialog stays open. Empty text hides it.
    void mostrarError(const QString& texto);
    QString error() const;

    void responder(QVariant valor);
    void cerrarSinRespuesta();
    std::shared_ptr<Aviso> aviso() const { return m_aviso; }

private:
    bool m_descartable;
    QVBoxLayout* m_cuerpo;
    QLabel* m_error;
    QHBoxLayout* m_acciones;
    std::shared_ptr<Aviso> m_aviso = std::make_shared<Aviso>();
};

// The window's layer of open dialogs (owned by MyApp).
class CapaDialogos : public QWidget {
    Q_OBJECT
public:
    // `cubierta` is disabled while any dialog is open.
    CapaDialogos(QWidget* cubierta, QWidget* parent);
    ~CapaDialogos() override;

    void abrir(Dialogo* dialogo);
    void cerrarTodos();
    QList<Dialogo*> abiertos() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    class Barrera;
    void alCerrar(Barrera* barrera);
    void actualizar();

    QPointer<QWidget> m_cubierta;
    QList<Barrera*> m_barreras;
    bool m_destruyendo = false;
};

extern QPointer<CapaDialogos> capaDialogosKey;

// Shows the dialog over the window and waits for its answer (none without a window).
QCoro::Task<std::optional<QVariant>> mostrarDialogo(Dialogo* dialogo);
// A typed answer: none when there is no answer or it is not a T.
template <typename T> QCoro::Task<std::optional<T>> mostrarDialogoDe(Dialogo* dialogo) {
    const std::optional<QVariant> r = co_await mostrarDialogo(dialogo);
    if (!r || !r->canConvert<T>()) co_return std::nullopt;
    co_return r->value<T>();
}
void cerrarTodosLosDialogos();

// A message with one "OK" button.
QCoro::Task<void> dialogoMensaje(QString titulo, QString texto);
// A question: true only when the user chose `si`.
QCoro::Task<bool> confirmar(QString titulo, QString texto, QString si, QString no);
