#pragma once

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class ModeloMateriales;
class PantallaInventario;

// The main screen's state. Role predicates follow the constructed user's stored role.
struct _PantallaInventarioState {
    PantallaInventario* w = nullptr;
    std::shared_ptr<Usuario> usuario;

    QString busqueda;                   // the search text, as typed
    QLineEdit* _busquedaCtrl = nullptr; // the search input
    bool _reposicionRevisada = false;   // the restock check passed its preconditions

    bool _rolOperador() const;
    bool _rolMecanico() const;
    bool _rolQC() const;
    bool verMateriales() const;
    bool verMoldes() const;
    bool esAdmin() const;
    bool puedeEditar() const;

    // The materials the Materials tab shows, in list order.
    QList<std::shared_ptr<MaterialDravont>> filtrados() const;

    QCoro::Task<void> _abrirDetalle(std::shared_ptr<MaterialDravont> material);
    void _cambiarIdioma();
    void _revisarReposicion();
    QCoro::Task<void> _mostrarRecordatorioReposicion(QList<PendienteReposicion> pendientes);
    QCoro::Task<void> _importarMateriales();
    QCoro::Task<void> _mostrarRespaldo();
    QCoro::Task<void> _ofrecerMuestra85();
    QCoro::Task<void> _nuevoMaterial();
    QCoro::Task<void> _abrirUsuarios();
    QCoro::Task<void> _abrirAyuda();
    QCoro::Task<void> _abrirAjustesEmpresa();
};

// The hub of a signed-in session: the tabs and top-bar actions of the user's role, kept live by
// its change callback.
class PantallaInventario : public QWidget {
    Q_OBJECT
public:
    explicit PantallaInventario(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);
    ~PantallaInventario() override;

    const std::shared_ptr<Usuario> usuario;
    const _PantallaInventarioState& estado() const { return m_estado; }

    // Redraws from the lists: the Materials tab and the page shown now; the other pages when
    // they are next shown.
    void refrescar();
    // The same after the lists' live changes: what shows the lists works out only what changed
    // when every change is known (cambios.h), else all of it.
    void seguirCambios();

    // The tab pages in tab-bar order and their labels; the top bar's action buttons.
    QTabWidget* pestanas() const { return m_pestanas; }
    QList<QWidget*> acciones() const { return m_acciones; }
    QPushButton* botonNuevoMaterial() const { return m_nuevo; }
    QLineEdit* campoBusqueda() const { return m_estado._busquedaCtrl; }
    QToolButton* botonBorrarBusqueda() const { return m_borrar; }
    QListView* listaMateriales() const { return m_lista; }
    QLabel* sinMateriales() const { return m_vacio; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    friend struct _PantallaInventarioState;
    struct Cambio;

    // What waits for a page: nothing, the lists' changes, or a whole redraw.
    enum class Pendiente { Nada, Cambios, Todo };

    QWidget* _pestanaMateriales();
    void construirBarra(QWidget* barra);
    void redibujar(Pendiente que);
    void filtrarLista(bool soloCambios);
    void prepararBusqueda();
    void refrescarPagina(int indice);
    void alCambiarPestana(int indice);
    void colocarBotonNuevo();
    void alCerrar();

    _PantallaInventarioState m_estado;
    QTabWidget* m_pestanas = nullptr;
    QList<QWidget*> m_acciones;
    QPushButton* m_nuevo = nullptr;
    QToolButton* m_borrar = nullptr;
    QListView* m_lista = nullptr;
    QLabel* m_vacio = nullptr;
    QStackedWidget* m_cuerpoMateriales = nullptr;
    ModeloMateriales* m_modelo = nullptr;
    QWidget* m_paginaMateriales = nullptr;
    QList<Pendiente> m_pendientes; // per page: what arrived while it was hidden
    quint64 m_marcaMateriales = 0;  // the materials' changes the list has followed (cambios.h)
    qsizetype m_tamanoMateriales = 0;
    bool m_primerFrame = false;
    bool m_cerrada = false;
};
