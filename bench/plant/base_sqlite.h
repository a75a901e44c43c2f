#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The engine's own read in this process: the store's collection query over the same file, stepped
// through the SQLite library the store uses, each row's texts copied as the store must copy them.
// Answers the milliseconds taken, or a negative figure when the file cannot be read so.
double lecturaPasosSqlite(const QString& archivo, const QStringList& colecciones);

// Round by round, the full load and the store client's reads alternated with the step loop in
// this process; prints each figure's median and range and the ratios to the step loop.
void compararConPasosSqlite(const QString& archivo, const QStringList& colecciones, int rondas,
                            const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                      const std::function<double()>& lecturasJuntas = {});
