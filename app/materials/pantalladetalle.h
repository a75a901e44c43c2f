#pragma once

// The detail screen of one warehouse material: photo, stock, what is still at the machines,
// data, photos, where it is used, its movement history by kind, and the actions on it.

#include "reglasdetalle.h"

#include <model/consultas.h>
#include <model/registros.h>
#include <shell/navegador.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class PantallaDetalle;
class QScrollArea;
class QVBoxLayout;

// Movement cards and usage-history cards, one per row (model/view: a material may have tens
// of thousands of movements).
class ModeloTarjetasMovimiento : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Forma { Movimiento, Uso };
    static constexpr int rolFilas = Qt::UserRole + 1;
    static constexpr int rolMovimiento = Qt::UserRole + 2;
    ModeloTarjetasMovimiento(Forma forma, QObject* padre = nullptr);
    void fijar(Movimientos lista);
    const Movimientos& lista() const { return m_lista; }
    // The card's height, worked out once per row while the list stays.
    int alto(int fila) const;
    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    const Forma forma;

    // The card's rows; for a stock-out card the machine whose photo it shows (null for none).
    FilasTarjeta filas(int fila) const;
    std::shared_ptr<Maquina> maquinaConFoto(int fila) const;

private:
    Movimientos m_lista;
    mutable QList<int> m_altos;
    // Looked up once per mould code and machine text while the list stays.
    mutable QHash<QString, QString> m_textosMolde;
    mutable QHash<QString, std::shared_ptr<Maquina>> m_maquinas;
};

// Paints a card of the model above: for a movement its header (badge, kind, amount) and, for a
// stock-out, the machine's first photo; then the label-and-value rows.
class DelegadoTarjetaMovimiento : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& op, const QModelIndex& i) const override;
    static constexpr int altoFila = 22;
    static constexpr int altoCabecera = 40;
    static constexpr int altoFoto = 110;
};

// The screen's private part: it keeps nothing beyond the screen's two arguments.
struct _PantallaDetalleState {
    PantallaDetalle* w = nullptr;
    bool puedeEditar() const;
    bool puedeEliminar() const;
    QCoro::Task<void> _editar();
    QCoro::Task<void> _temperatura();
    QCoro::Task<void> _entrada();
    QCoro::Task<void> _salida();
    QCoro::Task<void> _agregarFoto();
    void _quitarFoto(int posicion);
    QCoro::Task<void> _verFotoDetalle(QByteArray foto);
    QCoro::Task<void> _verMaquina(std::shared_ptr<Maquina> maquina);
    QCoro::Task<void> _mostrarHistorial(QString tipo);
    QCoro::Task<void> _eliminarMaterial();
};

class PantallaDetalle : public QWidget, public PantallaDeRegistro {
    Q_OBJECT
public:
    PantallaDetalle(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario,
                    QWidget* parent = nullptr);

    // The material shown. Refills keep the record while its document stays; when another
    // record of the same code has taken its place in the list, the screen follows that record
    // at its next redraw, so that its own actions never write back a stale copy.
    std::shared_ptr<MaterialDravont> material;
    const std::shared_ptr<Usuario> usuario;
    _PantallaDetalleState& estado() { return m_estado; }
    // The usage history's list (for tests and benchmarks).
    QListView* listaUso() const { return m_listaUso; }

    // Deleted on another device (no record of its code left in the list).
    bool registroRetirado() const override;
    QString avisoRetirado() const override;

public Q_SLOTS:
    void refrescar();

private:
    friend struct _PantallaDetalleState;
    QWidget* construir();
    void _seccionUso(QVBoxLayout* col, const QList<UsoAhora>& ahora, const Movimientos& movs);
    _PantallaDetalleState m_estado;
    QScrollArea* m_desliza = nullptr;
    QPointer<QWidget> m_contenido;
    QPointer<QListView> m_listaUso;
    ModeloTarjetasMovimiento* m_modeloUso = nullptr;
};
