#pragma once

// The Molds tab of the main screen: the register of the plant's moulds, one card each with
// its status, a search, status chips, an optional grouping by rack, and New Mold for editors.
// Users who may move moulds change a mould's status from its card's chip.

#include <model/registros.h>
#include <shell/partes.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class PestanaMoldes;

// The tab's state: it lives as long as the main screen keeps the tab page; nothing is stored.
struct _PestanaMoldesState {
    PestanaMoldes* w = nullptr;
    std::shared_ptr<Usuario> usuario;

    QLineEdit* _busquedaCtrl = nullptr;
    QString busqueda;
    QString filtro;            // one of filtrosMoldes(), "All" at start
    bool agruparPorRack = false;

    bool puedeEditar() const;
    QList<std::shared_ptr<Molde>> filtrados() const;

    // Pushes the mould's detail screen, waits until it is closed, then redraws the tab.
    QCoro::Task<void> _abrirMolde(std::shared_ptr<Molde> molde);
    QCoro::Task<void> _nuevoMolde();
    QCoro::Task<void> _cambiarEstado(std::shared_ptr<Molde> molde);
};

// The list's rows: with the grouping on, a heading row before the moulds of each rack.
class ModeloMoldes : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int rolEncabezado = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    void fijar(const QList<std::shared_ptr<Molde>>& lista, bool agrupar);
    std::shared_ptr<Molde> molde(int fila) const { return m_filas.value(fila).molde; }
    // The heading of a row ("Rack B", "No rack"), empty for a mould's row.
    QString encabezado(int fila) const { return m_filas.value(fila).encabezado; }

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;

private:
    struct Fila {
        std::shared_ptr<Molde> molde;
        QString encabezado;
        qsizetype lineas = 0;
    };
    QList<Fila> m_filas;
};

// Paints a heading row, or a mould's card: photo or icon, code and name, the subtitle lines,
// and the status chip at the right.
class TarjetaMolde : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    // Where a card's status chip is drawn.
    static QRect rectChip(const QRect& fila, const QFont& base, const QString& estado);
};

class PestanaMoldes : public QWidget {
    Q_OBJECT
public:
    explicit PestanaMoldes(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    const std::shared_ptr<Usuario> usuario;
    const _PestanaMoldesState& estado() const { return m_estado; }

    QLineEdit* campoBusqueda() const { return m_estado._busquedaCtrl; }
    QToolButton* botonBorrarBusqueda() const { return m_busqueda->botonBorrar(); }
    QList<QPushButton*> chips() const { return m_filtros->chips(); }
    QPushButton* botonNuevo() const { return m_nuevo; }
    QCheckBox* interruptorRack() const { return m_rack; }
    QListView* lista() const { return m_lista; }
    ModeloMoldes* modelo() const { return m_modelo; }
    QString textoVacio() const;

public Q_SLOTS:
    void refrescar();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    _PestanaMoldesState m_estado;
    CampoBusqueda* m_busqueda = nullptr;
    FilaChips* m_filtros = nullptr;
    QPushButton* m_nuevo = nullptr;
    QCheckBox* m_rack = nullptr;
    QStackedWidget* m_cuerpo = nullptr;
    QListView* m_lista = nullptr;
    QLabel* m_vacio = nullptr;
    ModeloMoldes* m_modelo = nullptr;
};
