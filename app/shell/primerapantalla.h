#pragma once

#include <QWidget>

class QLineEdit;
class QLabel;

// The one place where the sign-in screen is made (at start and after every sign-out).
QWidget* crearPantallaEntrada();
// The first screen at start: the company prompt while the device has no company
// identifier, else the sign-in screen.
QWidget* crearPrimeraPantalla();

// First run on a device: asks for the company identifier and keeps it in the preferences
// (key "empresaId"), then goes on to the sign-in screen.
class PantallaEmpresaInicial : public QWidget {
    Q_OBJECT
public:
    explicit PantallaEmpresaInicial(QWidget* parent = nullptr);
    void continuar();

    QLineEdit* campo() const { return m_campo; }
    QString error() const;

private:
    QLineEdit* m_campo;
    QLabel* m_error;
};
