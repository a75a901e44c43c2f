/*
 * Makes an order id from the clock's milliseconds, counting up past ids in listaOrdenes; nothing
 * is reserved, so an order must be listed before the next call.
 */
#include "idorden.h"

#include "listas.h"
#include "reloj.h"

#include <QSet>

QString nuevoIdOrden() {
    QSet<QString> tomados;
    tomados.reserve(listaOrdenes.size());
    for (const auto& o : std::as_const(listaOrdenes))
        tomados.insert(o->id);
    qint64 ms = reloj::ahoraMicros() / 1000;
    while (tomados.contains(QStringLiteral("ORD-") + QString::number(ms)))
        ++ms;
    return QStringLiteral("ORD-") + QString::number(ms);
}
