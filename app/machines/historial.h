#pragma once

// The run history of a machine or of a mould: one card per run (the shift records of one
// machine on one order with one mould), the run going on now marked. It shows the list it was
// given until it is closed.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QListView;

// Month, day and year as plain integers: 3/7/2025.
QString fmtFechaDia(const FechaHora& fecha);

class PantallaHistorial : public QWidget {
    Q_OBJECT
public:
    PantallaHistorial(QString titulo, QList<CorridaHistorial> corridas, bool porMolde, QString maquina,
                      QString ordenActual, QWidget* parent = nullptr);

    const QString titulo;
    const QList<CorridaHistorial> corridas;
    const bool porMolde;       // the history of a mould, else of a machine
    const QString maquina;     // for a mould: the machine it is on
    const QString ordenActual; // the order running now, empty for none

    // A label-and-value row of a card; none when the value is empty.
    struct Linea {
        QString etiqueta;
        QString valor;
    };
    static std::optional<Linea> _linea(const QString& etiqueta, const QString& valor);
    // The run going on now: of the current order (exact), and for a mould on its machine (exact).
    bool _esActual(const CorridaHistorial& corrida) const;

    // A run's card: its heading and rows.
    struct Tarjeta {
        QString encabezado;
        bool actual = false;
        QList<Linea> lineas;
    };
    Tarjeta tarjeta(const CorridaHistorial& corrida) const;

    QListView* lista() const { return m_lista; }

private:
    QListView* m_lista = nullptr;
    // The first mould by trimmed, case-folded code and the first material by exact code.
    QHash<QString, std::shared_ptr<Molde>> m_moldes;
    QHash<QString, std::shared_ptr<MaterialDravont>> m_materiales;
};

// The runs of the screen, each card built when first asked for.
class ModeloHistorial : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeloHistorial(const PantallaHistorial* pantalla, QObject* padre = nullptr);
    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    const PantallaHistorial::Tarjeta& tarjeta(int fila) const;

private:
    const PantallaHistorial* m_pantalla;
    mutable QList<std::optional<PantallaHistorial::Tarjeta>> m_tarjetas;
};

// Paints a run's card: the heading with the "Current run" chip at its right, then the rows.
class TarjetaHistorial : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
};
