#pragma once

// The plug-in points of the main screen: one function per tab page and per screen, dialog or
// action that the main screen opens but another module builds. Until a module lands, its
// function gives a page that names itself and says it is coming; the module then replaces that
// one body and the main screen stays as it is.
//
// A page may have a `refrescar()` slot (or Q_INVOKABLE method): the main screen calls it after
// every change while the page is the one shown, and when a hidden page is next shown. A page
// keeps its own state (search text, filter) across these redraws.

#include <model/registros.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class PantallaInventario;
class QAbstractItemDelegate;

// Tab pages, built once per main screen.
QWidget* crearPestanaResumen();
QWidget* crearPestanaMaquinas();
QWidget* crearPestanaMoldes(std::shared_ptr<Usuario> usuario);
QWidget* crearPestanaOrdenes(std::shared_ptr<Usuario> usuario);
QWidget* crearPestanaMaquinasRegistro(std::shared_ptr<Usuario> usuario);

// Screens pushed from the main screen.
QWidget* crearPantallaDetalleMaterial(std::shared_ptr<MaterialDravont> material,
                                      std::shared_ptr<Usuario> usuario);
QWidget* crearPantallaUsuarios(std::shared_ptr<Usuario> usuario);

// The material dialog for a new material (none) or an existing one; ends when it is closed.
QCoro::Task<void> abrirDialogoMaterial(std::shared_ptr<MaterialDravont> material,
                                       std::shared_ptr<Usuario> usuario);
// The import and backup actions of the top bar.
QCoro::Task<void> importarMaterialesDe(PantallaInventario* pantalla);
QCoro::Task<void> mostrarRespaldoDe(PantallaInventario* pantalla);
// The sample-data offer, started after the main screen's first frame.
QCoro::Task<void> ofrecerMuestraEn(PantallaInventario* pantalla);

// The list of materials' model: one row per material, the record under rolMaterial. The rows
// are a list, or the given positions of a list (a search result), so a new result resets the
// rows without copying the records' pointers.
class ModeloMateriales : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int rolMaterial = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    // The rows of `lista`, all of them or those at `filas`. New rows reset the model (true); the
    // same rows again change nothing here, as a card is painted from its record and its size
    // does not follow its data: the view repaints what it shows.
    bool fijar(QList<std::shared_ptr<MaterialDravont>> lista,
               std::shared_ptr<const std::vector<int>> filas = {});
    std::shared_ptr<MaterialDravont> material(int fila) const;

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;

private:
    QList<std::shared_ptr<MaterialDravont>> m_lista;
    std::shared_ptr<const std::vector<int>> m_filas; // none: every row of m_lista
};

// The material card of the list, painted by its delegate. `puedeMover` is the right to the
// card's stock actions.
QAbstractItemDelegate* crearTarjetaMaterial(bool puedeMover, std::shared_ptr<Usuario> usuario,
                                            QObject* padre);

// The stand-in page of a module that has not landed: its title and a line that it is coming;
// with `conVolver`, a top bar with a back arrow (for pushed screens).
class PaginaProxima : public QWidget {
    Q_OBJECT
public:
    explicit PaginaProxima(const QString& titulo, bool conVolver = false, QWidget* parent = nullptr);
    QString titulo() const { return m_titulo; }

private:
    QString m_titulo;
};
