#pragma once

// The Orders tab of the main screen: every production order of the company, one card each
// with its state, a search, one chip per state with its count, and New order for editors.
// A card opens the order's detail screen.

#include "reglasordenes.h"

#include <model/registros.h>
#include <shell/partes.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class PestanaOrdenes;

// The tab's state: it lives as long as the main screen keeps the tab page.
struct _PestanaOrdenesState {
    PestanaOrdenes* w = nullptr;
    std::shared_ptr<Usuario> usuario;

    QLineEdit* _busquedaCtrl = nullptr;
    QString busqueda; // as typed
    QString filtro;   // one of filtrosOrdenes(), "All" at start

    bool puedeEditar() const;
    static bool _pasaFiltro(const OrdenProduccion& orden, const QString& filtro);
    // The orders listed, in listaOrdenes order.
    QList<std::shared_ptr<OrdenProduccion>> filtradas() const;

    // Pushes the order's detail screen, waits until it is closed, then redraws the tab.
    QCoro::Task<void> _abrirOrden(std::shared_ptr<OrdenProduccion> orden);
    // The new-order dialog; a built order is added to the list and written.
    QCoro::Task<void> _nuevaOrden();
};

// The list's rows: one per order listed, with its card's line count.
class ModeloOrdenes : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int rolLineas = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    // The same orders with the same line counts only repaint what is visible; anything else
    // resets the rows. `lineas` holds each order's line count.
    void fijar(QList<std::shared_ptr<OrdenProduccion>> lista, QList<int> lineas);
    std::shared_ptr<OrdenProduccion> orden(int fila) const { return m_lista.value(fila); }
    int lineas(int fila) const { return m_lineas.value(fila); }

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;

private:
    QList<std::shared_ptr<OrdenProduccion>> m_lista;
    QList<int> m_lineas; // a change of the line count alters the row's height
};

// Paints an order's card: the assignment icon, the title and lines, the state chip at the right.
class TarjetaOrden : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;

private:
    // The heights of the title and of a line for the last font asked about: the list asks the
    // size of every row at each layout.
    struct Medidas {
        QFont base;
        int titulo = 0;
        int linea = 0;
    };
    mutable std::optional<Medidas> m_medidas;
    const Medidas& medidas(const QFont& base) const;
};

class PestanaOrdenes : public QWidget {
    Q_OBJECT
public:
    explicit PestanaOrdenes(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    const std::shared_ptr<Usuario> usuario;
    const _PestanaOrdenesState& estado() const { return m_estado; }

    QLineEdit* campoBusqueda() const { return m_estado._busquedaCtrl; }
    QToolButton* botonBorrarBusqueda() const { return m_busqueda->botonBorrar(); }
    QList<QPushButton*> chips() const { return m_filtros->chips(); }
    QPushButton* botonNuevo() const { return m_nuevo; }
    QListView* lista() const { return m_lista; }
    ModeloOrdenes* modelo() const { return m_modelo; }
    // The centred text shown in place of the list, empty while the list is shown.
    QString textoVacio() const;

public Q_SLOTS:
    void refrescar();
    // The same after the orders' live changes: only the changed orders are looked at again when
    // every change is known (cambios.h).
    void seguirCambios();

private:
    friend struct _PestanaOrdenesState;
    void mostrar(const VistaOrdenes& vista);

    VistaOrdenesViva m_vivo;
    _PestanaOrdenesState m_estado;
    CampoBusqueda* m_busqueda = nullptr;
    FilaChips* m_filtros = nullptr;
    QPushButton* m_nuevo = nullptr;
    QStackedWidget* m_cuerpo = nullptr;
    QListView* m_lista = nullptr;
    QLabel* m_vacio = nullptr;
    ModeloOrdenes* m_modelo = nullptr;
};
