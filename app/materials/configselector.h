#pragma once

// What tells the three search pickers apart (material, existing order, mould), without
// widgets: the source list, the texts, the matched fields, a row's title and subtitle and
// its check mark. The dialog skeleton that shows any of them is in selectores.h.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

template <typename T> struct ConfigSelector {
    QString titulo;
    QString etiquetaBusqueda;
    QString sinCoincidencias;
    const QList<std::shared_ptr<T>>* fuente = nullptr;
    // The fields searched, in the order tried.
    QStringList (*campos)(const T&) = nullptr;
    QString (*tituloFila)(const T&) = nullptr;
    QString (*subtituloFila)(const T&) = nullptr;
    // The row of `fila` is checked while `actual` is the caller's choice; null: no check marks.
    bool (*marcada)(const T& fila, const T& actual) = nullptr;
};

// The three configurations, their texts in the interface language of the moment.
ConfigSelector<MaterialDravont> selectorMateriales();
ConfigSelector<OrdenProduccion> selectorOrdenes();
ConfigSelector<Molde> selectorMoldes();

// True when some field, lower-cased, contains the search text trimmed and lower-cased; an
// empty search matches every record.
bool coincideBusqueda(const QStringList& campos, const QString& busqueda);

// The records of the source list that match the search, in list order (one pass).
template <typename T>
QList<std::shared_ptr<T>> filtrarSelector(const ConfigSelector<T>& c, const QString& busqueda) {
    QList<std::shared_ptr<T>> r;
    if (!c.fuente) return r;
    for (const auto& x : *c.fuente)
        if (x && coincideBusqueda(c.campos(*x), busqueda)) r.append(x);
    return r;
}

template <typename T> bool filaMarcada(const ConfigSelector<T>& c, const T& fila, const T* actual) {
    return c.marcada && actual && c.marcada(fila, *actual);
}
