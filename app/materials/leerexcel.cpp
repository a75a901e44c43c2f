/*
 * Turns the first sheet of a workbook into rows of text, cell by cell; whatever the reader throws
 * passes straight through to the caller.
 */
#include "leerexcel.h"

QList<QStringList> _leerExcel(const QByteArray& bytes) {
    const QList<xlsx::Row> filas = xlsx::readFirstSheet(bytes);
    QList<QStringList> textos;
    textos.reserve(filas.size());
    for (const auto& fila : filas) {
        QStringList celdas;
        celdas.reserve(fila.size());
        for (const auto& celda : fila)
            celdas << _valorCelda(&celda);
        textos << celdas;
    }
    return textos;
}

QString _valorCelda(const xlsx::Cell* celda) {
    return celda ? xlsx::cellText(*celda) : QString();
}
