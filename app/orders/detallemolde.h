#pragma once

// The screen of one mould: its data and status with the status buttons, a banner while the
// machine it is mounted on waits, the way to that machine's material, the run history, its
// photos, and the edit and delete actions. It shows the very record it was given and redraws
// after its own actions and after every change of the lists while it is on top.

#include <model/registros.h>
#include <shell/navegador.h>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class PantallaDetalleMolde;
class QVBoxLayout;

// The mould's machine (the first whose name matches the mould's machine text), and what the
// screen shows of it: the waiting banner's text and the material's machine (in use, with a
// material), each empty or null when it does not apply.
std::shared_ptr<Maquina> maquinaDelMolde(const Molde& molde);
QString textoEsperaMolde(const Molde& molde);
std::shared_ptr<Maquina> maquinaConMaterialDelMolde(const Molde& molde);

struct _PantallaDetalleMoldeState {
    PantallaDetalleMolde* w = nullptr;

    bool puedeCambiarEstado() const;
    bool puedeEditar() const;
    bool esAdmin() const;

    QCoro::Task<void> _editarMolde();
    QCoro::Task<void> _cambiarEstado(QString estado);
    QCoro::Task<void> _verMaterial();
    void _abrirHistorial();
    QCoro::Task<void> _agregarFoto();
    void _quitarFoto(int posicion);
    QCoro::Task<void> _eliminarMolde();
};

class PantallaDetalleMolde : public QWidget, public PantallaDeRegistro {
    Q_OBJECT
public:
    PantallaDetalleMolde(std::shared_ptr<Molde> molde, std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    const std::shared_ptr<Molde> molde;
    const std::shared_ptr<Usuario> usuario;
    const _PantallaDetalleMoldeState& estado() const { return m_estado; }

    // Deleted on another device.
    bool registroRetirado() const override;
    QString avisoRetirado() const override;

public Q_SLOTS:
    void refrescar();

private:
    friend struct _PantallaDetalleMoldeState;
    _PantallaDetalleMoldeState m_estado;
    QVBoxLayout* m_columna = nullptr;
    QWidget* m_contenido = nullptr;
};
