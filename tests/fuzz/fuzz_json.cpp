// Fuzz target of the store's JSON reader: whatever it reads, written again, reads back the same.

#include "comun.h"

#include <docstore/json.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = bytesDe(data, size);
    const auto leido = docstore::decodeJson(QByteArrayView(bytes));

    // Valid UTF-8 reads the same as bytes and as text.
    const QString texto = QString::fromUtf8(bytes);
    if (texto.toUtf8() == bytes) {
        const auto comoTexto = docstore::decodeJson(QStringView(texto));
        COMPROBAR(leido.has_value() == comoTexto.has_value());
        if (leido) COMPROBAR(docstore::encodeJson(*leido) == docstore::encodeJson(*comoTexto));
    }
    if (!leido) return 0;

    // Compared as written text: NaN never equals itself as a value.
    COMPROBAR(!docstore::nestedTooDeep(*leido));
    const QString escrito = docstore::encodeJson(*leido);
    const auto releido = docstore::decodeJson(QStringView(escrito));
    COMPROBAR(releido.has_value());
    COMPROBAR(docstore::encodeJson(*releido) == escrito);
    return 0;
}
