#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include <utility>
#include <vector>

// Reads of the plant beside a bare libpq read of the same rows, in alternating rounds: one
// connection, the store's own collection query per collection, binary results, every row's bytes
// touched. Each named function runs its read once and answers its milliseconds. Prints the
// medians and ranges, and those of the ratios.
void cargaContraLibpq(const QString& uri, const QStringList& colecciones, int rondas,
                      const std::vector<std::pair<const char*, std::function<double()>>>& lecturas);
