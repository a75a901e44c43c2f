// Fuzz target of the CSV import: strict UTF-8 decoding, then the rows.

#include <materials/csv.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = decodificarUtf8Estricto(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!text) return 0;
    const auto rows = _parseCsv(*text);
    // Every row comes from a line of the text: never more rows than line ends, plus one.
    if (rows.size() > text->count(u'\n') + text->count(u'\r') + 1) __builtin_trap();
    return 0;
}
