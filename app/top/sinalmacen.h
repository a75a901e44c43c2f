#pragma once

// Start-up while the store cannot be opened (the plant's server is down or out of reach): a
// short message in the device's language with the reason on a second, selectable line. It
// tries again by itself, waiting longer after each failure (1 s, 2 s, 4 s ... at most 30 s),
// and at once on "Try again"; once the store opens, `alAbrir` runs (it replaces this screen).
//
//   ventana->setCentralWidget(new PantallaSinAlmacen(error, [ventana] { seguir(ventana); }));

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class PantallaSinAlmacen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int esperaInicialMs = 1000;
    static constexpr int esperaMaximaMs = 30 * 1000;

    PantallaSinAlmacen(const QString& razon, std::function<void()> alAbrir, QWidget* parent = nullptr);

    // Tries at once, unless an attempt is running.
    void reintentar();

    QString razon() const;
    // Attempts that failed so far (the first one, before this screen, included).
    int fallos() const { return m_fallos; }
    // The wait before the next attempt by itself; 0 while an attempt runs.
    int esperaMs() const;
    bool intentando() const { return m_intentando; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<void> intentar();
    void mostrar(const QString& razon);

    std::function<void()> m_alAbrir;
    QTimer m_espera;
    int m_fallos = 1;
    bool m_intentando = false;
    QWidget* m_caja = nullptr;
    QLabel* m_mensaje = nullptr;
    QLabel* m_razon = nullptr;
    QLabel* m_estado = nullptr;
    QPushButton* m_reintentar = nullptr;
};
