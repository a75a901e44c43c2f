#pragma once

#include "manuales.h"

#include <model/registros.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class QScrollArea;
class QHBoxLayout;

// What the help screen shows: the key of the manual.
struct _PantallaAyudaState {
    QString clave;
    // The manual with that key, else the main manual.
    const ManualM& manual() const { return manualPorClave(clave); }
};

// The help screen: the manual of the user's role first (the main manual without a user),
// chips for all seven, and printing of the manual shown.
class PantallaAyuda : public QWidget {
    Q_OBJECT
public:
    explicit PantallaAyuda(std::shared_ptr<Usuario> usuario = nullptr, QWidget* parent = nullptr);

    const std::shared_ptr<Usuario> usuario;
    const _PantallaAyudaState& estado() const { return m_estado; }
    // A chip: shows that manual.
    void elegir(const QString& clave);
    void refrescar();
    // The print button.
    QCoro::Task<void> imprimir();

private:
    _PantallaAyudaState m_estado;
    QHBoxLayout* m_chips;
    QScrollArea* m_contenido;
};

// The manual as a PDF in the interface language (US Letter, 36 pt margins).
QByteArray pdfManualAyuda(const ManualM& manual);
// Builds the manual's PDF and hands it to the print dialog; ends when the dialog is done.
QCoro::Task<void> imprimirManualAyuda(ManualM manual);
