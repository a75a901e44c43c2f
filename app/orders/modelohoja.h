#pragma once

// The production sheet of one machine's run of one order, widget-free: header values, one row
// per shift record (oldest first) with the running balance, the totals and the material used.
// The screen and the printed sheet both draw from it.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <QStringList>

// The record table's columns: name, flex (120 in all) and whether the column is right-aligned.
struct ColumnaHoja {
    QString nombre;
    int flex;
    bool derecha;
};
const QList<ColumnaHoja>& columnasHoja();

struct FilaHoja {
    QStringList celdas;     // one per column
    QString razon;          // razonScrap as stored
    bool noCuadra = false;
    // "Reason: ..." and the not-squaring mark (with the warning sign when conSigno); empty when
    // the record needs no note line.
    QString nota(bool conSigno) const;
};

struct ModeloHoja {
    // Header values: MACHINE, CUSTOMER, PART #, PART NAME, ORDER #, PO #, LOT #, MOLD #,
    // MATERIAL, QUANTITY, CYCLE, CAVITIES, SHOT WEIGHT, LBS REQUIRED, WORK CENTER.
    QList<std::pair<QString, QString>> campos;
    QList<FilaHoja> filas;
    double cantidad = 0;
    qint64 totalShots = 0;
    double totalAceptadas = 0;
    double totalScrap = 0;
    double balance = 0;
    double materialLb = 0;

    QString campo(const QString& etiqueta) const;
    // The totals line's cells after "TOTALS": shots, scrap, accepted and the final balance.
    QStringList celdasTotales() const;
};

// The DATE column: year-month-day, month and day with two digits.
QString fFecha(const FechaHora& f);

// From the in-memory lists now: without an order, the machine's current run; with one, the
// order's records made on this machine (exact name).
ModeloHoja modeloHoja(const Maquina& maquina, const OrdenProduccion* orden);
