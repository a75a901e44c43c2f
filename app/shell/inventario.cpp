/*
 * Stacks a top bar, with the user chip and the sign-out button, over a centred machine count. The
 * constructor fills the count once, then registers a callback that counts again when the cloud
 * layer calls it. The number is read from the shared list at each redraw and is not stored here.
 */
#include "inventario.h"

#include "barra.h"
#include "idioma.h"
#include "partes.h"
#include "sesion.h"

#include <cloud/nube.h>
#include <model/listas.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

PantallaInventario::PantallaInventario(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent), usuario(std::move(u)) {
    setObjectName(QStringLiteral("pantallaInventario"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* barra = new BarraSuperior(QStringLiteral("Dravont Materials"));
    barra->agregarDerecha(chipUsuarioActual(usuario->nombre));
    auto* salir = new QPushButton(textoIdioma("Sign out", "Salir"));
    salir->setObjectName(QStringLiteral("botonSalir"));
    connect(salir, &QPushButton::clicked, this, [] { Sesion::cerrar(); });
    barra->agregarDerecha(salir);
    col->addWidget(barra);
    m_resumen = new QLabel;
    m_resumen->setAlignment(Qt::AlignCenter);
    col->addWidget(m_resumen, 1);
    refrescar();
    // The callback holds a guarded pointer, not `this`: it turns null when the screen is
    // destroyed, and a later call then does nothing.
    QPointer<PantallaInventario> self(this);
    Nube::escuchar([self] {
        if (self) self->refrescar();
    });
}

void PantallaInventario::refrescar() {
    m_resumen->setText(textoIdioma("Machines: ", "Máquinas: ") + QString::number(listaMaquinas.size()));
}
