#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The bare libpq read of the rows the full load reads: one connection, the store's own collection
// query per collection, binary results, every row's bytes touched.
// Round by round, the full load and the store client's reads alternated with that libpq read in
// this process; prints each figure's median and range and the ratios to the libpq read.
void compararConLibpq(const QString& uri, const QStringList& colecciones, int rondas,
                      const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                      const std::function<double()>& lecturasJuntas = {});
