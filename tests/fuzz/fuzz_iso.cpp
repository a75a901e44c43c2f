// Fuzz target of the lenient ISO date-time reader: a date-time it reads is written in the
// stored form, which reads back as the same instant.

#include "comun.h"

#include <model/fechahora.h>
#include <model/formato.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local fields without a daylight-saving fold, so that every written local time reads back.
    setenv("TZ", "UTC", 1);
    releerZonaLocal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString texto = QString::fromUtf8(bytesDe(data, size));
    const auto f = leerIso(texto);
    (void)fmtFechaIso(texto);
    if (!f) return 0;
    (void)fmtFechaHora(*f);
    const QString escrito = escribirIso(*f);
    const auto releido = leerIso(escrito);
    COMPROBAR(releido.has_value());
    COMPROBAR(releido->micros == f->micros);
    COMPROBAR(escribirIso(*releido) == escrito);
    return 0;
}
