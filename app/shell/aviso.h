#pragma once

#include <QCoroSignal>
#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>

// A one-shot answer that a coroutine waits for (a dialog's answer, a popped screen).
// The waiter is resumed through the event loop, never inside the call that answers, so
// whoever answers finishes its own work first. Hold it by shared_ptr while waiting.
class Aviso : public QObject {
    Q_OBJECT
public:
    bool dado() const { return m_dado; }
    const std::optional<QVariant>& valor() const { return m_valor; }

    // The first answer counts; later ones are ignored. No value means "no answer".
    void dar(std::optional<QVariant> valor = std::nullopt) {
        if (m_dado) return;
        m_dado = true;
        m_valor = std::move(valor);
        Q_EMIT llegado();
    }

    // Waits for the answer (at once when it was already given).
    static QCoro::Task<std::optional<QVariant>> esperar(std::shared_ptr<Aviso> aviso) {
        if (!aviso->dado()) co_await qCoro(aviso.get(), &Aviso::llegado);
        co_return aviso->valor();
    }

Q_SIGNALS:
    void llegado();

private:
    bool m_dado = false;
    std::optional<QVariant> m_valor;
};
