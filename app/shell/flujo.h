#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps them into further runs (Qt has no such
// layout of its own).
class LayoutFlujo : public QLayout {
public:
    LayoutFlujo(QWidget* parent, int entreItems, int entreFilas);
    ~LayoutFlujo() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override { return colocar(QRect(0, 0, ancho, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

private:
    int colocar(const QRect& r, bool aplicar) const;
    QList<QLayoutItem*> m_items;
    int m_entreItems;
    int m_entreFilas;
};
