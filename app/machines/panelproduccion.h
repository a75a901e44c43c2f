#pragma once

// The parts that the machine and order detail screens draw alike: painted boxes, wrapping
// labels, label/value rows (one of them a link), and the production figures of a run or an
// order with its progress and newest shift lines.

#include "resumenmaquina.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

// The STILL AT MACHINE figure tile (pounds delivered, remaining and required by the run).
QWidget* tileRestante(double entregado, double restante, double requerido);
// A figure tile: the value above the caption.
QWidget* _tileProd(const QString& valor, const QString& caption, const QColor& colorValor = Qt::white);

namespace detalle {

// Takes the height its width needs and never more: a column's spare height goes to its end,
// not between the rows.
void sinCrecer(QWidget* w);

// A wrapping plain-text label. Coloured through its palette: a style sheet per label would
// make every redraw parse and polish each one again.
QLabel* texto(const char* nombre, const QString& t, int puntos, bool negrita, const QColor& color);

// A rounded box painted in a fill and an optional border.
class Caja : public QWidget {
public:
    Caja(const char* nombre, const QColor& fondo, const QColor& borde, qreal radio);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fondo;
    QColor m_borde;
    qreal m_radio;
};

// A box tinted with its colour and bordered in it.
Caja* caja(const char* nombre, const QColor& color);

// A row that runs its action when pressed.
class FilaPulsable : public QWidget {
public:
    explicit FilaPulsable(std::function<void()> alPulsar);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> m_alPulsar;
};

// A label-and-value row of a column; an empty value adds nothing (not even the column's
// spacing around an empty row).
QWidget* filaDatos(QVBoxLayout* col, const QString& etiqueta, const QString& valor);

// A label-and-value row named `nombre`; with an action it carries an open-in-new icon at its
// end and a press anywhere on it runs the action. Nothing for an empty value.
QWidget* filaEnlace(QVBoxLayout* col, const char* nombre, const QString& etiqueta, const QString& valor,
                    std::function<void()> alPulsar);

// What the production figures show.
struct Produccion {
    double entregado = 0;
    double consumido = 0;
    double requerido = 0;           // the STILL AT MACHINE tile's requirement
    QString piezasHechas;           // the PIECES MADE value
    std::optional<double> fraccion; // the progress bar's fill (0-1), none without a bar
    QString textoProgreso;          // under the bar
    qint64 shots = 0;
    int alertas = 0;          // shift records to review; 0 shows no line
    QList<LineaTurno> lineas; // the newest shift lines
    bool editarTurnos = false;
};

// The two pairs of figure tiles, the no-delivery note, the progress bar and line, the shots,
// the review alert and the "Production sheet" lines, each with its edit icon when
// `editarTurnos`; `accionEditar` gives what the icon of a record runs.
void seccionProduccion(
    QVBoxLayout* col, const Produccion& p,
    const std::function<std::function<void()>(std::shared_ptr<RegistroProduccion>)>& accionEditar);

} // namespace detalle
