#pragma once

// Screen parts shared by several screens.

#include "tema.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <functional>

class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class QAbstractItemModel;
class QHBoxLayout;
class QListView;
class QPainter;
class QStyleOptionViewItem;
class QPushButton;
class QToolButton;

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

// The search field of a list: a search icon at the left and, while there is text, a clear
// button at the right that empties it. The text is kept as typed.
class CampoBusqueda : public QLineEdit {
    Q_OBJECT
public:
    CampoBusqueda(const QString& nombreObjeto, const QString& indicacion, QWidget* parent = nullptr);
    QToolButton* botonBorrar() const { return m_borrar; }

private:
    QToolButton* m_borrar = nullptr;
};

// The filter chips of a list: one checkable pill per filter, in the given order, the chosen
// one checked; each may show its count ("Running (3)"). The row scrolls sideways when narrow.
class FilaChips : public QScrollArea {
    Q_OBJECT
public:
    // `nombreObjeto` names the row of chips inside the scrolling area.
    FilaChips(const QString& nombreObjeto, const QStringList& filtros, QWidget* parent = nullptr);

    QList<QPushButton*> chips() const { return m_chips; }
    // Checks the chip of `elegido` only. With counts (one per filter, in order) every chip reads
    // "<filter> (<count>)"; without, just the filter.
    void mostrar(const QString& elegido, const QList<int>& cuentas = {});

Q_SIGNALS:
    // A chip was clicked; the owner keeps the filter and redraws (calling mostrar).
    void elegido(const QString& filtro);

private:
    QStringList m_filtros;
    QList<QPushButton*> m_chips;
};

namespace partes {

// The list of a tab or screen whose rows are cards painted by a delegate: no frame, no selection,
// scrolled by pixel, hover tracked, on a clear background. The caller sets the delegate.
QListView* listaTarjetas(const QString& nombreObjeto, QAbstractItemModel* modelo);
// The body of a list tab: its card list, or, when it lists nothing, a dim centred line
// (named `nombreVacio`; the tab sets its text and shows it with `cuerpo->setCurrentWidget`).
struct CuerpoLista {
    QStackedWidget* cuerpo = nullptr;
    QLabel* vacio = nullptr;
};
CuerpoLista cuerpoLista(QListView* lista, const QString& nombreVacio);
// The search field and the filter chips at the top of a list tab, added to `col`: `alBuscar`
// hears every change of the search text, `alElegir` the filter chosen.
struct CabeceraLista {
    CampoBusqueda* busqueda = nullptr;
    FilaChips* chips = nullptr;
};
CabeceraLista cabeceraLista(QVBoxLayout* col, QWidget* dueno, const QString& nombreBusqueda,
                            const QString& indicacion, const QString& nombreChips, const QStringList& filtros,
                            std::function<void(const QString&)> alBuscar,
                            std::function<void(const QString&)> alElegir);
// A tab's "New …" button (add icon, in the primary colour), marked with the truth property
// `marca` by which tests and styles find it.
QPushButton* botonNuevo(const QString& texto, const char* marca);

// The plate of a card in a list: rounded, lighter under the mouse. Gives the card's rect.
QRect pintarTarjeta(QPainter* p, const QStyleOptionViewItem& opcion);
// The leading square of a card at `r`: a record's first photo (`foto`, cropped to the square),
// or, without one, a plain tile with the icon of that ligature name.
void pintarFotoTarjeta(QPainter* p, const QRect& r, const QByteArray* foto, const QString& icono);

// The scrolling body of a detail screen: a frameless vertical scroll area around a frame whose
// column holds the screen's content.
QScrollArea* cuerpoDesplazable(const QString& nombreObjeto = {});
// Rebuilds a scrolling body's content with `construir` (which makes it a child of the body's
// frame), at the same scroll position. The old content is deleted once the current event is
// over: one of its buttons may still be in its click.
void reemplazarContenido(QScrollArea* cuerpo, QPointer<QWidget>& contenido,
                         const std::function<QWidget*(QWidget* marco)>& construir);

// Calls `llenar` once, when `pagina` is first shown: a tab page that starts hidden works out
// nothing until it is looked at.
void llenarAlMostrar(QWidget* pagina, std::function<void()> llenar);

// A row holding the widget with the side margins of the list tabs (12 px).
QHBoxLayout* conMargenLateral(QWidget* w);

// A wrapping text label in the given size, weight and colour, on a clear background.
QLabel* etiqueta(const QString& texto, int puntos, bool negrita, const QColor& color = tema::blanco(0.92));

// The label-and-value row of the detail screens. An empty value gives an empty box of
// zero size; a value of blanks is shown as it is.
QWidget* _fila(const QString& etiqueta, const QString& valor);

} // namespace partes

// The user chip of the top bars: an amber pill with a person icon and the name.
QWidget* chipUsuarioActual(const QString& nombre);
