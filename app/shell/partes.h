#pragma once

// Screen parts shared by several screens.

#include "tema.h"

#include <QLabel>
#include <QString>

// One line of text cut with an ellipsis when it does not fit.
class EtiquetaRecortada : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaRecortada(const QString& texto = {}, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

namespace partes {

// A wrapping text label in the given size, weight and colour, on a clear background.
QLabel* etiqueta(const QString& texto, int puntos, bool negrita, const QColor& color = tema::blanco(0.92));

// The label-and-value row of the detail screens. An empty value gives an empty box of
// zero size; a value of blanks is shown as it is.
QWidget* _fila(const QString& etiqueta, const QString& valor);

} // namespace partes

// The user chip of the top bars: an amber pill with a person icon and the name.
QWidget* chipUsuarioActual(const QString& nombre);
