#include "detalleorden.h"


#include <QLabel>
#include <QVBoxLayout>

PantallaDetalleOrden::PantallaDetalleOrden(std::shared_ptr<OrdenProduccion> o, std::shared_ptr<Usuario> u,
                                           QWidget* parent)
    : QWidget(parent), orden(std::move(o)), usuario(std::move(u)) {
    m_estado.w = this;
    m_columna = new QVBoxLayout(this);
    refrescar();
}

void PantallaDetalleOrden::refrescar() {
    while (QLayoutItem* item = m_columna->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_columna->addWidget(new QLabel(orden ? orden->numeroOrden : QString()));
    m_columna->addStretch();
}
