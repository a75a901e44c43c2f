#pragma once

// The screen of one production order: its data, the production panel while it names a machine,
// and the buttons of its life cycle (send to a machine, cancel, complete). It shows the very
// record the orders tab took from the list, redraws after its own actions and, while it is on
// top, after every change of the lists; it closes when the order is deleted on another device.

#include <cloud/nube.h>
#include <model/registros.h>
#include <shell/idioma.h>
#include <shell/navegador.h>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class PantallaDetalleOrden;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The screen's private part. It keeps nothing of the order: every build reads the record, the
// user and the lists afresh.
struct _PantallaDetalleOrdenState {
    PantallaDetalleOrden* w = nullptr;

    bool puedeEditar() const;

    // The life cycle. Each first checks the order's state as the list holds it now, and again
    // once its dialogs are answered; a closed order gets the closed-order notice and nothing
    // is written.
    QCoro::Task<void> _enviarAMaquina();
    QCoro::Task<void> _cancelarOrden();
    QCoro::Task<void> _completarOrden();
    // A notice with one "OK" button; ends when it is closed.
    QCoro::Task<void> _aviso(QString titulo, QString texto);

    // A shift record's correction, then a redraw.
    QCoro::Task<void> _editarTurno(std::shared_ptr<RegistroProduccion> registro);
    // The machine's detail screen, then a redraw.
    QCoro::Task<void> _abrirMaquina();
    QCoro::Task<void> _abrirFichaMaterial();
    void _abrirHojaProduccion();

    // True while the order is still in the list in the state `esperado`; otherwise tells the
    // user (the closed-order notice for a closed order), redraws and gives false.
    QCoro::Task<bool> _ordenSigue(QString esperado);
    // The machine chooser of a send: the chosen machine, or none after "Cancel".
    QCoro::Task<std::shared_ptr<Maquina>> _elegirMaquina();
};

class PantallaDetalleOrden : public QWidget, public PantallaDeRegistro {
    Q_OBJECT
public:
    PantallaDetalleOrden(std::shared_ptr<OrdenProduccion> orden, std::shared_ptr<Usuario> usuario,
                         QWidget* parent = nullptr);

    const std::shared_ptr<OrdenProduccion> orden;
    const std::shared_ptr<Usuario> usuario;
    _PantallaDetalleOrdenState& estado() { return m_estado; }

    // Deleted on another device.
    bool registroRetirado() const override { return Nube::_retirado(orden.get()); }
    QString avisoRetirado() const override {
        return textoIdioma("This order was deleted on another device",
                           "Esta orden fue eliminada en otro dispositivo");
    }

public Q_SLOTS:
    // Rebuilds what the screen shows from the order record and the lists.
    void refrescar();

private:
    friend struct _PantallaDetalleOrdenState;
    QWidget* construir(QWidget* marco);
    // A full-width button of the screen's column, filled in the colour or outlined in it.
    void boton(QVBoxLayout* col, const char* nombre, const QString& texto, bool relleno, const QColor& color,
               std::function<void()> accion);

    _PantallaDetalleOrdenState m_estado;
    QScrollArea* m_desliza = nullptr;
    QPointer<QWidget> m_contenido;
};
