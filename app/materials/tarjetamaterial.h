#pragma once

#include <model/registros.h>

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

class QAbstractItemView;

// The card of one material in a list of materials, painted by this delegate: the photo (or a
// placeholder), the full name with a LOW STOCK badge, code and location, the lot, the stock,
// and for users who may move stock the Stock In and Stock Out buttons. The buttons are
// hit-tested here, on the view's viewport, and never reach the view: a press anywhere else on
// the card is the view's own click (which opens the material).
class TarjetaMaterial : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The material of a row of the view's model.
    using MaterialDe = std::function<std::shared_ptr<MaterialDravont>(const QModelIndex&)>;

    // `vista` shows the cards; `espacioFinal` is room kept below the last card.
    TarjetaMaterial(QAbstractItemView* vista, MaterialDe materialDe, bool puedeMover,
                    std::shared_ptr<Usuario> usuario, std::function<void()> alMover, int espacioFinal = 0);

    const bool puedeMover;
    const std::shared_ptr<Usuario> usuario;

    enum class Boton { Ninguno, Entrada, Salida };
    // Where a button of the card at that index lies in the viewport (empty without buttons).
    QRect rectBoton(const QModelIndex& indice, Boton boton) const;
    // The card's height, without the room below the last one.
    int alto() const { return m_alto; }

    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Geometria;
    Geometria geometria(const QRect& celda) const;
    Boton botonEn(const QModelIndex& indice, const QPoint& punto) const;
    void mover(const QModelIndex& indice, Boton boton) const;

    QAbstractItemView* m_vista;
    QPointer<QWidget> m_viewport;
    MaterialDe m_materialDe;
    std::function<void()> m_alMover;
    int m_espacioFinal;
    int m_alto = 0;
    int m_anchoEntrada = 0, m_anchoSalida = 0, m_altoBoton = 0, m_altoFila = 0;
    QString m_textoEntrada, m_textoSalida, m_textoBajo;
    QPersistentModelIndex m_pulsado; // the card whose button is held down
    Boton m_botonPulsado = Boton::Ninguno;
};
