#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The full load beside a bare libpq read of the same rows, in alternating rounds: one connection,
// the store's own collection query per collection, binary results, every row's bytes touched.
// `carga` runs one full load and answers its milliseconds. Prints the median and the range.
void cargaContraLibpq(const QString& uri, const QStringList& colecciones, int rondas,
                      const std::function<double()>& carga);
