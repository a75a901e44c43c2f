#pragma once

#include <model/registros.h>

#include <QWidget>
#include <memory>

class QLabel;

// The main screen after a sign-in. For now a small stand-in: the signed-in user, the
// number of machines, and "Sign out"; the main screen with its tabs replaces it.
class PantallaInventario : public QWidget {
    Q_OBJECT
public:
    explicit PantallaInventario(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    const std::shared_ptr<Usuario> usuario;
    // Redraws from the lists (the change callback).
    void refrescar();

private:
    QLabel* m_resumen;
};
