/*
 * Wraps items into rows with a single routine, colocar, that either only measures the height for a
 * width or also places the items, so both agree.
 */
#include "flujo.h"

#include <QWidget>

LayoutFlujo::LayoutFlujo(QWidget* parent, int entreItems, int entreFilas)
    : QLayout(parent), m_entreItems(entreItems), m_entreFilas(entreFilas) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt returns null once none are left, which ends the loop.
LayoutFlujo::~LayoutFlujo() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void LayoutFlujo::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* LayoutFlujo::takeAt(int i) { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }

QSize LayoutFlujo::minimumSize() const {
    QSize s;
    for (const QLayoutItem* item : m_items) s = s.expandedTo(item->minimumSize());
    return s;
}

void LayoutFlujo::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    colocar(r, true);
}

int LayoutFlujo::colocar(const QRect& r, bool aplicar) const {
    int x = r.x();
    int y = r.y();
    int altoFila = 0;
    for (QLayoutItem* item : m_items) {
        const QSize s = item->sizeHint();
        // The first item of a row never wraps, however wide. With width 100 and gap 10, two items
        // of 45 end exactly at 100 and fit.
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += altoFila + m_entreFilas;
            altoFila = 0;
        }
        if (aplicar) item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_entreItems;
        altoFila = qMax(altoFila, s.height());
    }
    return y + altoFila - r.y();
}
