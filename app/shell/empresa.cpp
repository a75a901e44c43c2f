#include "empresa.h"

#include <model/texto.h>

QString nombreEmpresaActual;

QString nombreEmpresaTitulo() {
    const QString t = mayusculas(recortar(nombreEmpresaActual));
    return t.isEmpty() ? QStringLiteral("DRAVONT MATERIALS") : t;
}
