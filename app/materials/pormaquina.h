#pragma once

#include "resumen.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTreeView;

// The stock-outs grouped by machine name: a group per row, its movements as its children.
class ModeloSalidasMaquina : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;
    void fijar(QList<GrupoMaquina> grupos);
    const QList<GrupoMaquina>& grupos() const { return m_grupos; }
    // The group of a row (a group row or one of its movements); null for none.
    const GrupoMaquina* grupo(const QModelIndex& i) const;
    // The movement of a child row; null for a group row.
    std::shared_ptr<Movimiento> movimiento(const QModelIndex& i) const;

    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
    QModelIndex parent(const QModelIndex& i) const override;
    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& i, int rol) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

private:
    QList<GrupoMaquina> m_grupos;
};

// The by-machine tab: one expandable card per machine name (collapsed at first), its
// stock-outs under it. A redraw works the groups out afresh from the lists; following the
// lists' changes works out only what they changed, when every change is known. The groups a
// person opened stay open across redraws.
class PestanaMaquinas : public QWidget {
    Q_OBJECT
public:
    explicit PestanaMaquinas(QWidget* parent = nullptr);

    QTreeView* arbol() const { return m_arbol; }
    ModeloSalidasMaquina* modelo() const { return m_modelo; }
    QLabel* sinSalidas() const { return m_vacio; }

public Q_SLOTS:
    void refrescar();
    void seguirCambios();

private:
    void mostrar(const QList<GrupoMaquina>& grupos);

    PorMaquinaVivo m_vivo;
    QStackedWidget* m_cuerpo = nullptr;
    QTreeView* m_arbol = nullptr;
    QLabel* m_vacio = nullptr;
    ModeloSalidasMaquina* m_modelo = nullptr;
    QSet<QString> m_abiertos;
};
