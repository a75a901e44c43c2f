// Fuzz target of the typed-number readers and of the number forms read back from stored values.

#include "comun.h"

#include <cloud/lectura.h>
#include <model/formato.h>
#include <model/texto.h>

#include <cmath>
#include <cstring>

namespace {

// A finite number shown in either form reads back as itself.
void vuelve(double v) {
    if (!std::isfinite(v)) return;
    const auto corto = leerReal(fmtNum(v));
    COMPROBAR(corto && *corto == v);
    const auto ecma = leerReal(numeroEcma(v));
    COMPROBAR(ecma && *ecma == v);
    const auto guardado = lectura::realDe(docstore::Value(numeroEcma(v)));
    COMPROBAR(guardado && *guardado == v);
    (void)fmtLb(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString texto = QString::fromUtf8(bytesDe(data, size));

    const auto real = leerReal(texto);
    const auto entero = leerEntero(texto);
    const bool noFinito = esNumeroNoFinito(texto);
    if (real) {
        COMPROBAR(std::isfinite(*real));
        COMPROBAR(!noFinito);
        vuelve(*real);
    }
    if (entero) {
        COMPROBAR(real.has_value());
        COMPROBAR(leerEntero(QString::number(*entero)) == entero);
    }

    const docstore::Value valor(texto);
    (void)lectura::textoDe(valor);
    if (const auto d = lectura::realDe(valor)) vuelve(*d);
    (void)lectura::enteroDe(valor);

    // The raw bytes as a double too, to reach every bit pattern.
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        vuelve(d);
        (void)lectura::enteroDe(docstore::Value(d));
        (void)lectura::textoDe(docstore::Value(d));
    }
    return 0;
}
