#pragma once

// The search of the materials list: the materials in whose lower-cased name, grade, code,
// location or lot the lower-cased search text occurs (not trimmed; an empty text keeps them
// all), in list order. The lower-cased fields are kept between searches (see IndiceBusqueda).

#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The materials found as their positions in `lista`, ascending; none for an empty text (all).
std::shared_ptr<const std::vector<int>>
posicionesMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda);
// The same after only `cambiados` changed in place since the last search for this text: only
// they are looked at again (else a whole search).
std::shared_ptr<const std::vector<int>>
posicionesMaterialesTrasCambios(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda,
                                const std::vector<const MaterialDravont*>& cambiados);
// Makes the search keys of up to `cuantos` more materials of `lista` ahead of the first search;
// true when there are no more to make.
bool prepararBusquedaMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, qsizetype cuantos);
QList<std::shared_ptr<MaterialDravont>>
filtrarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda);
