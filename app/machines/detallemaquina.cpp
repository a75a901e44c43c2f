#include "detallemaquina.h"

#include <shell/barra.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>

#include <QLabel>
#include <QVBoxLayout>

PantallaDetalleMaquina::PantallaDetalleMaquina(std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u,
                                               QWidget* parent)
    : QWidget(parent), maquina(std::move(m)), usuario(std::move(u)) {
    setObjectName(QStringLiteral("pantallaDetalleMaquina"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* barra = new BarraSuperior(maquina->nombre, [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuario ? usuario->nombre : QString()));
    col->addWidget(barra);
    auto* nombre = new QLabel(maquina->nombre);
    nombre->setObjectName(QStringLiteral("nombreMaquina"));
    QFont f = nombre->font();
    f.setPointSize(22);
    f.setBold(true);
    nombre->setFont(f);
    nombre->setAlignment(Qt::AlignCenter);
    col->addStretch(1);
    col->addWidget(nombre);
    auto* uso = new QLabel(maquina->enUso ? maquina->textoUso() : textoIdioma("Free", "Libre"));
    uso->setAlignment(Qt::AlignCenter);
    col->addWidget(uso);
    col->addStretch(2);
}
