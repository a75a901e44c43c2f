#include "contadorcodigo.h"

#include <cloud/nube.h>


QString codigoNumerado(const QString& prefijo, quint64 contador) {
    return prefijo + QStringLiteral("%1").arg(contador, 4, 10, QLatin1Char('0'));
}

QSet<QString> idsDeCodigos(const QStringList& codigos) {
    QSet<QString> r;
    r.reserve(codigos.size());
    for (const QString& c : codigos)
        r.insert(Nube::_idSeguro(c));
    return r;
}

QString primerCodigoLibre(const QString& prefijo, quint64 desde, const QSet<QString>& ocupados) {
    // Each taken id stops the counter at most once, so from any 63-bit start this ends
    // long before 64 unsigned bits wrap.
    quint64 n = desde;
    while (ocupados.contains(Nube::_idSeguro(codigoNumerado(prefijo, n))))
        ++n;
    return codigoNumerado(prefijo, n);
}
