#pragma once

#include "resumen.h"

#include <QWidget>

class QLabel;
class QListView;
class ModeloStockBajo;

// The summary tab: six figure boxes over the whole stock and today's movements, then the
// materials that are low. A redraw works the figures out afresh from the lists; following the
// lists' changes works out only what they changed, when every change is known.
class PestanaResumen : public QWidget {
    Q_OBJECT
public:
    explicit PestanaResumen(QWidget* parent = nullptr);

    // One figure box: the title (13 pt, dimmed) above the value (24 pt bold) in the colour,
    // white when none is given.
    static QWidget* _caja(const QString& titulo, const QString& valor, const QColor& color = {});

    // The value labels of the six boxes, row by row, left to right; the low-stock heading and list.
    QList<QLabel*> valores() const { return m_valores; }
    QLabel* tituloBajos() const { return m_tituloBajos; }
    QListView* listaBajos() const { return m_bajos; }

public Q_SLOTS:
    void refrescar();
    void seguirCambios();

private:
    void mostrar(const CifrasResumen& c);

    ResumenVivo m_vivo;
    QList<QLabel*> m_valores;
    QLabel* m_tituloBajos = nullptr;
    QListView* m_bajos = nullptr;
    ModeloStockBajo* m_modelo = nullptr;
};
