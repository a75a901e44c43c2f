#pragma once

// The screen of one production order: its data, the production panel while it names a machine,
// and the buttons of its life cycle. It shows the very record the orders tab took from the list.

#include <model/registros.h>
#include <shell/navegador.h>

#include <QWidget>
#include <memory>

class PantallaDetalleOrden;
class QVBoxLayout;

struct _PantallaDetalleOrdenState {
    PantallaDetalleOrden* w = nullptr;
};

class PantallaDetalleOrden : public QWidget {
    Q_OBJECT
public:
    PantallaDetalleOrden(std::shared_ptr<OrdenProduccion> orden, std::shared_ptr<Usuario> usuario,
                         QWidget* parent = nullptr);

    const std::shared_ptr<OrdenProduccion> orden;
    const std::shared_ptr<Usuario> usuario;

public Q_SLOTS:
    void refrescar();

private:
    friend struct _PantallaDetalleOrdenState;
    _PantallaDetalleOrdenState m_estado;
    QVBoxLayout* m_columna = nullptr;
};
