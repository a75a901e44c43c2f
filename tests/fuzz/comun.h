// What the fuzz targets share: the input as bytes and as text, and a failed check.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline QByteArray bytesDe(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken property: says which, then stops so that libFuzzer keeps the input.
[[noreturn]] inline void falla(const char* que) {
    std::fprintf(stderr, "check failed: %s\n", que);
    std::abort();
}
#define COMPROBAR(c) ((c) ? void() : falla(#c))
