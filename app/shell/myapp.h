#pragma once

#include <QWidget>

class Navegador;
class CapaDialogos;
class BarraAvisos;

// The application root inside the main window: the theme, the navigator with the first
// screen, the dialog layer and the snack bar, and the pointer listener that keeps the
// session alive (every press anywhere, dialogs included; the press still reaches its target).
class MyApp : public QWidget {
    Q_OBJECT
public:
    static QString titulo() { return QStringLiteral("Dravont Materials"); }
    // The dark theme and the fonts, set once for the whole application.
    static void aplicarTema();

    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Navegador* navegador() const { return m_navegador; }
    CapaDialogos* capaDialogos() const { return m_capa; }
    BarraAvisos* barraAvisos() const { return m_avisos; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Navegador* m_navegador;
    CapaDialogos* m_capa;
    BarraAvisos* m_avisos;
};
