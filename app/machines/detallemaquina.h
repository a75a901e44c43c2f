#pragma once

#include <model/registros.h>

#include <QWidget>
#include <memory>

// The machine's detail screen, for now its name and the way back; the full screen replaces it.
class PantallaDetalleMaquina : public QWidget {
    Q_OBJECT
public:
    PantallaDetalleMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                           QWidget* parent = nullptr);

    const std::shared_ptr<Maquina> maquina;
    const std::shared_ptr<Usuario> usuario;
};
