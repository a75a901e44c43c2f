#pragma once

// The rules of the orders register, apart from its widgets: the state words and colours, the
// orders listed for a search and a state filter and the chips' counts, the card's lines, and
// the new order's figures, checks and write.

#include <model/registros.h>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

inline const QString kFiltroOrdenesTodos = QStringLiteral("All");
// "All" and the four stored state words, in chip order.
const QStringList& filtrosOrdenes();

// The colour of an order state: "Running" red, "Completed" green, "Canceled" dim white,
// anything else amber.
QColor _colorEstadoOrden(const QString& estado);

// True for "All" and for an order whose state is exactly the filter.
bool pasaFiltroOrden(const OrdenProduccion& orden, const QString& filtro);
// The orders of listaOrdenes, in list order, of the filter, in whose order number, client,
// part number, part name, PO or machine (any case) the search occurs, trimmed; a blank
// search keeps every one.
QList<std::shared_ptr<OrdenProduccion>> ordenesFiltradas(const QString& busqueda, const QString& filtro);
// What the tab shows, from one walk over listaOrdenes: the orders listed (as ordenesFiltradas)
// and the chips' counts, one per filtrosOrdenes(), over the whole list whatever the search.
struct VistaOrdenes {
    QList<std::shared_ptr<OrdenProduccion>> filtradas;
    QList<int> lineas; // each listed order's cuantasLineasTarjetaOrden
    QList<int> conteos;
};
VistaOrdenes vistaOrdenes(const QString& busqueda, const QString& filtro);

// The view kept from one redraw to the next: worked out whole (as vistaOrdenes), or, for the
// same search and chip after a few orders of listaOrdenes changed in place as cambiosOrdenes
// tells (cambios.h), only for those orders; the same view either way.
class VistaOrdenesViva {
public:
    const VistaOrdenes& seguir(const QString& busqueda, const QString& filtro, bool entero = false);

private:
    bool seguirCambios(const QString& busqueda, const QString& filtro);
    bool m_hecho = false;
    QString m_busqueda, m_filtro;
    quint64 m_marca = 0;
    qsizetype m_n = 0;
    VistaOrdenes m_vista;
    std::vector<qsizetype> m_chips; // per order of the list, its chip
    std::vector<int> m_filas;       // the listed orders' places
    // Where each order is, made when first needed, and the list it was made from.
    std::unordered_map<const OrdenProduccion*, qsizetype> m_sitios;
    std::vector<const OrdenProduccion*> m_registros;
};

// The card's title ("Order #<number>") and lines.
QString tituloTarjetaOrden(const OrdenProduccion& orden);
QStringList lineasTarjetaOrden(const OrdenProduccion& orden);
// How many lines lineasTarjetaOrden gives, without building them.
int cuantasLineasTarjetaOrden(const OrdenProduccion& orden);

// The new-order dialog's inputs as typed and chosen.
struct DatosNuevaOrden {
    QString numeroOrden;
    QString cliente;
    QString parteNumero;
    QString parteNombre;
    QString po;
    QString lote;
    QString piezas;
    QString ciclo;
    QString cavidades;
    QString disparo;
    std::shared_ptr<Maquina> maquina;
    std::shared_ptr<Molde> molde;
    std::shared_ptr<MaterialDravont> material;
};

// What the dialog works out from its inputs at every drawing.
struct CalculoNuevaOrden {
    qint64 piezas = 0;    // a whole number, else 0
    double gramos = 0;    // the shot weight through disparoEnGramos
    double requerido = 0; // pounds: pieces x grams / 453.592
};
CalculoNuevaOrden calcularNuevaOrden(const DatosNuevaOrden& datos);
// "Material required: <n> lb".
QString textoMaterialRequerido(double requerido);
// The error line of "Create order", empty when the order may be built.
QString revisarNuevaOrden(const DatosNuevaOrden& datos);
// The "Pending" order of checked inputs, with a fresh id, created now by the user.
std::shared_ptr<OrdenProduccion> construirNuevaOrden(const DatosNuevaOrden& datos, const Usuario& usuario);
// The new order at the head of listaOrdenes, then written.
void agregarNuevaOrden(const std::shared_ptr<OrdenProduccion>& orden);
