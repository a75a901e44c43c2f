#pragma once

// Screen parts shared by several screens.

#include "tema.h"

#include <QFont>
#include <QLabel>
#include <QList>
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

// A wrapping label that remembers its height for the last few widths: nested layouts ask it
// again and again while a screen is laid out, and each answer lays the text out anew.
class EtiquetaAjustable : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaAjustable(const QString& texto = {}, QWidget* parent = nullptr);
    int heightForWidth(int ancho) const override;

private:
    struct Medida {
        int ancho;
        int alto;
    };
    mutable QList<Medida> m_medidas;
    mutable QString m_texto;
    mutable QFont m_fuente;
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
