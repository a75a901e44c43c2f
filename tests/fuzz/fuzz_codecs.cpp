// Fuzz target of the document decoders of every collection: any stored document decodes, and
// what the encoder writes from it decodes and encodes to the same document again.

#include "comun.h"

#include <cloud/nube.h>
#include <docstore/json.h>

#include <cstdlib>

namespace {

using docstore::Map;

// Encoding the decoded record gives a document that the codec keeps unchanged.
template <class Decodificar, class Codificar>
void estable(const Map& m, Decodificar decodificar, Codificar codificar) {
    const Map una = codificar(decodificar(m));
    const QString escrita = docstore::encodeJson(una);
    const auto leida = docstore::decodeJson(QStringView(escrita));
    COMPROBAR(leida.has_value());
    COMPROBAR(docstore::encodeJson(codificar(decodificar(*leida))) == escrita);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local date-times without a daylight-saving fold, so that a written one reads back.
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto m = docstore::decodeJson(QByteArrayView(bytesDe(data, size)));
    if (!m) return 0;
    const QString id = QStringLiteral("doc-1");
    estable(*m, &Nube::_matDe, &Nube::_matMap);
    estable(*m, &Nube::_maqDe, &Nube::_maqMap);
    estable(*m, &Nube::_moldeDe, &Nube::_moldeMap);
    estable(*m, &Nube::_movDe, &Nube::_movMap);
    estable(*m, &Nube::_eventoDe, &Nube::_eventoMap);
    estable(*m, &Nube::_edicionDe, &Nube::_edicionMap);
    estable(*m, [&](const Map& x) { return Nube::_ordenDe(id, x); }, &Nube::_ordenMap);
    estable(*m, [&](const Map& x) { return Nube::_prodDe(x, id); }, &Nube::_prodMap);
    estable(*m, [&](const Map& x) { return Nube::_usuarioDe(id, x); }, &Nube::_usuarioMap);
    return 0;
}
