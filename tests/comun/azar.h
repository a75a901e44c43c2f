#pragma once

#include <QRandomGenerator>
#include <QString>

namespace prueba {

// Random texts of the given letters, from a generator the test also draws its steps from.
inline QString textoAzar(QRandomGenerator& azar, const QString& letras, int largo) {
    QString t;
    for (int i = 0; i < largo; ++i) t += letras.at(azar.bounded(int(letras.size())));
    return t;
}

} // namespace prueba
