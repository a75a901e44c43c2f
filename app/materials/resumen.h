#pragma once

// The figures of the stock tabs, computed from the lists they are given (the process-wide
// lists on screen); no widgets, so they can be tested as tables.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>

// Low stock: a minimum above 0 and a stock at or below it (a minimum of 0 or not a number is
// never low).
bool esStockBajo(const MaterialDravont& m);

// True when the date-time's year, month and day, as it holds them, are those of the clock's
// current local date.
bool esHoy(const FechaHora& f);

// The summary tab's figures.
struct CifrasResumen {
    int materiales = 0;
    double stockTotal = 0;
    QList<std::shared_ptr<MaterialDravont>> bajos; // in list order
    int movimientosHoy = 0;
    double entradasHoy = 0; // "IN" movements of today
    double salidasHoy = 0;  // every other kind of today ("OUT" and "TRANSFER")
};
CifrasResumen cifrasResumen(const QList<std::shared_ptr<MaterialDravont>>& mats,
                            const QList<std::shared_ptr<Movimiento>>& movs);

// The line under a low material of the summary: "<qty> lb (minimum <min> lb) - <location>".
QString lineaStockBajo(const MaterialDravont& m);

// The stock-outs to one machine name, as stored (no trimming, case kept), in list order.
struct GrupoMaquina {
    QString nombre;
    QList<std::shared_ptr<Movimiento>> movimientos;
    double total = 0;
};
// "OUT" movements with a machine, grouped by its name; groups sorted by name as text.
QList<GrupoMaquina> gruposPorMaquina(const QList<std::shared_ptr<Movimiento>>& movs);

// A group's subtitle: "<total> lb - <count> stock outs".
QString subtituloGrupo(const GrupoMaquina& g);
// The lines of one stock-out in its group, joined by line breaks.
QString lineasSalida(const Movimiento& m);
