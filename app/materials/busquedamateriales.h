#pragma once

// The search of the materials list: the materials in whose lower-cased name, grade, code,
// location or lot the lower-cased search text occurs (not trimmed; an empty text keeps them
// all), in list order. Each record's lower-cased fields are kept between searches and made
// again only for a field whose text has changed since, so a keystroke does not lower-case the
// whole list.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>

QList<std::shared_ptr<MaterialDravont>>
filtrarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda);
