#include "contadorcodigo.h"

#include <cloud/nube.h>

#include <limits>

QString codigoNumerado(const QString& prefijo, qint64 contador) {
    return prefijo + QStringLiteral("%1").arg(contador, 4, 10, QLatin1Char('0'));
}

QSet<QString> idsDeCodigos(const QStringList& codigos) {
    QSet<QString> r;
    r.reserve(codigos.size());
    for (const QString& c : codigos)
        r.insert(Nube::_idSeguro(c));
    return r;
}

QString primerCodigoLibre(const QString& prefijo, qint64 desde, const QSet<QString>& ocupados) {
    qint64 n = desde;
    // At most |ocupados| steps; the bound only keeps the counter from wrapping around.
    while (n < std::numeric_limits<qint64>::max() &&
           ocupados.contains(Nube::_idSeguro(codigoNumerado(prefijo, n))))
        ++n;
    return codigoNumerado(prefijo, n);
}
