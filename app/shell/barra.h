#pragma once

// The navy top bar of a screen: an optional back button, the title, and widgets on the right.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

class BarraSuperior : public QWidget {
    Q_OBJECT
public:
    // With `alVolver`, a back arrow on the left runs it.
    explicit BarraSuperior(const QString& titulo, std::function<void()> alVolver = {}, QWidget* parent = nullptr);
    void agregarDerecha(QWidget* w);
    // A round icon button on the right with its tooltip.
    QToolButton* agregarBoton(const QString& icono, const QString& ayuda, std::function<void()> alPulsar);
    QString titulo() const;

private:
    QLabel* m_titulo;
};
