#pragma once

// The Machines tab of the main screen: the register of the company's machines, one card each
// with its state, opening the machine's detail screen. Staff search and filter; editors add
// machines; an operator picks the machine of the day instead.

#include "cuadre.h"

#include <model/registros.h>
#include <shell/partes.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class PestanaMaquinasRegistro;

// The tab's state: it lives as long as the main screen keeps the tab page.
struct _PestanaMaquinasRegistroState {
    PestanaMaquinasRegistro* w = nullptr;
    std::shared_ptr<Usuario> usuario;

    QString busqueda;                   // as typed
    QString filtro;                     // one of filtrosMaquinas(), "All" at start
    QLineEdit* _busquedaCtrl = nullptr; // the search input (none for an operator)

    bool _rolOperador() const;
    bool puedeEditar() const;
    // The machines listed, in display order.
    QList<std::shared_ptr<Maquina>> filtradas() const;

    // Pushes the machine's detail screen, waits until it is closed, then redraws the tab.
    QCoro::Task<void> _abrirMaquina(std::shared_ptr<Maquina> maquina);
    // The machine dialog for a new machine, then a redraw.
    QCoro::Task<void> _nuevaMaquina();
    // The operator's button: picks the machine of the day and registers on it.
    QCoro::Task<void> _elegirMaquinaDelDia();
};

// The list's model: one row per machine listed, with its count of production to review.
class ModeloMaquinas : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int rolAlertas = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    // The same machines again only repaint what is visible; any other list resets the rows.
    void fijar(QList<std::shared_ptr<Maquina>> lista, const AlertasProduccion& alertas);
    std::shared_ptr<Maquina> maquina(int fila) const { return m_lista.value(fila); }

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;

private:
    QList<std::shared_ptr<Maquina>> m_lista;
    QList<int> m_alertas;
    QList<int> m_lineas; // subtitle lines per row: a change alters the row's height
};

// Paints a machine's card: photo or icon, name, the subtitle lines in the state's colour,
// and the state and work-mode chips at the right.
class TarjetaMaquina : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
};

class PestanaMaquinasRegistro : public QWidget {
    Q_OBJECT
public:
    explicit PestanaMaquinasRegistro(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    const std::shared_ptr<Usuario> usuario;
    const _PestanaMaquinasRegistroState& estado() const { return m_estado; }

    // The parts a person sees (null where the role has none).
    QLineEdit* campoBusqueda() const { return m_estado._busquedaCtrl; }
    QToolButton* botonBorrarBusqueda() const { return m_busqueda ? m_busqueda->botonBorrar() : nullptr; }
    QList<QPushButton*> chips() const { return m_filtros ? m_filtros->chips() : QList<QPushButton*>(); }
    QPushButton* botonNueva() const { return m_nueva; }
    QLabel* lineaOperador() const { return m_lineaOperador; }
    QPushButton* botonOperador() const { return m_botonOperador; }
    QListView* lista() const { return m_lista; }
    ModeloMaquinas* modelo() const { return m_modelo; }
    // The centred text shown instead of the list, or empty while the list is shown.
    QString textoVacio() const;

public Q_SLOTS:
    // Recomputes the list, the counts and the operator's line from listaMaquinas.
    void refrescar();

private:
    friend struct _PestanaMaquinasRegistroState;
    void elegirFiltro(const QString& filtro);
    // Redraws; the production to review is counted again only when the data may have changed
    // (a search or a filter changes only which machines are shown).
    void mostrar(bool recontar);

    _PestanaMaquinasRegistroState m_estado;
    CampoBusqueda* m_busqueda = nullptr;
    FilaChips* m_filtros = nullptr;
    QPushButton* m_nueva = nullptr;
    QLabel* m_lineaOperador = nullptr;
    QPushButton* m_botonOperador = nullptr;
    QStackedWidget* m_cuerpo = nullptr;
    QListView* m_lista = nullptr;
    QLabel* m_vacio = nullptr;
    ModeloMaquinas* m_modelo = nullptr;
    AlertasProduccion m_alertas;
};
