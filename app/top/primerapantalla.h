#pragma once

#include <QWidget>

class QLineEdit;
class QLabel;

// The sign-in screen and the first screen at start are made here and shown by the shell
// (shell/inicio.h).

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
