#pragma once

// The machine detail screen: the machine's state, its run with the run's production figures,
// the latest shift records, corrections and operator events, its photos and fixed data, and
// the action tiles of the run's life cycle offered by role and state.

#include "accionesmaquina.h"
#include "panelproduccion.h"
#include "reglasparo.h"

#include <cloud/nube.h>
#include <model/registros.h>
#include <shell/idioma.h>
#include <shell/navegador.h>

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class PantallaDetalleMaquina;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// Opens the material's detail screen and completes when it is closed; without a material it
// says that the material is not in the catalogue.
QCoro::Task<void> abrirFichaMaterial(QWidget* contexto, std::shared_ptr<MaterialDravont> material,
                                     std::shared_ptr<Usuario> usuario);
// Builds the material detail screen that abrirFichaMaterial pushes (the materials feature sets
// it; until then a bare screen with the material's name and the way back).
using FabricaFichaMaterial =
    std::function<QWidget*(std::shared_ptr<MaterialDravont>, std::shared_ptr<Usuario>)>;
FabricaFichaMaterial& fabricaFichaMaterial();

// The screen's private part. It keeps nothing of the machine: every build reads the record,
// the user and the lists afresh.
struct _PantallaDetalleMaquinaState {
    PantallaDetalleMaquina* w = nullptr;

    bool puedeEditar() const;
    bool puedeOperar() const;
    bool esAdmin() const;

    // One action tile, 108 x 78: the icon above the label; filled in the colour, or outlined
    // in it with `borde`. Pressing it runs the action.
    QAbstractButton* _botonAccion(const QColor& color, const QString& label, const QString& icono,
                                  std::function<void()> accion, bool borde = false);

    // The lock of an automatic machine: true when the user may act on it, else the lock
    // dialog and false once it has closed.
    QCoro::Task<bool> _pasarCandadoAutomatica78(std::shared_ptr<Maquina> maquina);

    // The run's life cycle and the operator's actions.
    QCoro::Task<void> _marcarEnUso();
    QCoro::Task<void> _registrarTurno(std::shared_ptr<Maquina> maquina);
    QCoro::Task<void> _paroMaquina(bool completar);
    QCoro::Task<std::optional<QString>> _dialogoCompletarManual73(std::shared_ptr<Maquina> maquina, double faltan,
                                                                  double total);
    QCoro::Task<void> _liberar();
    QCoro::Task<std::optional<QString>> _dialogoMotivoLiberacion73(std::shared_ptr<Maquina> maquina, double faltan,
                                                                   double total);
    QCoro::Task<std::optional<DestinoMolde>> _dialogoDestinoMolde73(std::shared_ptr<Maquina> maquina,
                                                                    std::shared_ptr<Molde> molde);
    QCoro::Task<std::optional<QString>> _dialogoSobranteLiberacion73(std::shared_ptr<MaterialDravont> material,
                                                                     double libras);
    QCoro::Task<void> _reanudar();
    QCoro::Task<void> _continuarTrabajo();
    QCoro::Task<void> _pausaRapida(std::shared_ptr<Maquina> maquina);
    QCoro::Task<void> _esperaMaquina(std::shared_ptr<Maquina> maquina);
    QCoro::Task<void> _registrarOperador();
    QCoro::Task<void> _cambiarOperador();
    QCoro::Task<void> _autorizarOperador();
    QCoro::Task<void> _quitarOperador();
    QCoro::Task<void> _quitarAutorizacion();
    QCoro::Task<void> _editarDatosOrden(std::shared_ptr<Maquina> maquina);
    // A shift record's correction, then a redraw.
    QCoro::Task<void> _editarTurno(std::shared_ptr<RegistroProduccion> registro);
    // The screens the tiles open.
    QCoro::Task<void> _abrirHistorial();
    QCoro::Task<void> _abrirHojaProduccion();
    QCoro::Task<void> _abrirOrdenMaquina();
    QCoro::Task<void> _verMolde(std::shared_ptr<Molde> molde);

    // The machine dialog, then a redraw.
    QCoro::Task<void> _editarMaquina();
    // The photos and the deletion of the machine.
    QCoro::Task<void> _agregarFoto();
    QCoro::Task<void> _verFotoMaquina(int posicion);
    QCoro::Task<void> _eliminarMaquina();

    // What the actions that are still to come show.
    void _proximamente();
};

class PantallaDetalleMaquina : public QWidget, public PantallaDeRegistro {
    Q_OBJECT
public:
    PantallaDetalleMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                           QWidget* parent = nullptr);

    const std::shared_ptr<Maquina> maquina;
    const std::shared_ptr<Usuario> usuario;

    // Deleted on another device.
    bool registroRetirado() const override { return Nube::_retirado(maquina.get()); }
    QString avisoRetirado() const override {
        return textoIdioma("This machine was deleted on another device",
                           "Esta máquina fue eliminada en otro dispositivo");
    }

    _PantallaDetalleMaquinaState& estado() { return m_estado; }
    // The tile of an action (object name "accion_" and codigoAccion), null when not offered.
    QAbstractButton* boton(AccionMaquina accion) const;
    // The actions on screen, in screen order.
    QList<AccionMaquina> acciones() const { return m_acciones; }

public Q_SLOTS:
    // Rebuilds what the screen shows from the machine record and the lists.
    void refrescar();

private:
    friend struct _PantallaDetalleMaquinaState;
    QWidget* construir();
    // What a widget of the content runs when pressed: while it runs, a redraw leaves the old
    // content (the pressed widget among it) to be deleted afterwards.
    std::function<void()> accion(std::function<void()> f);
    void seccionProduccion(QVBoxLayout* col, const Maquina& m);
    void seccionFotos(QVBoxLayout* col, const Maquina& m);
    QAbstractButton* tile(AccionMaquina accion);

    _PantallaDetalleMaquinaState m_estado;
    QScrollArea* m_desliza = nullptr;
    QWidget* m_marco = nullptr;
    QPointer<QWidget> m_contenido;
    int m_enAccion = 0;
    QList<AccionMaquina> m_acciones;
    // The decoded photos and their last scaled form, kept while the list holds the same bytes.
    struct FotoVista {
        QImage imagen;
        QPixmap ajustada;
        QSize para;
    };
    static std::shared_ptr<FotoVista> fotoVista(const QByteArray& bytes);
    QList<QByteArray> m_fotosVistas;
    QList<std::shared_ptr<FotoVista>> m_fotosDecodificadas;
};
