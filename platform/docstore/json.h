#pragma once

#include "value.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace docstore {

// The stored form of a document: JSON text that keeps what QJsonDocument would lose.
// Keys stay in their order; a real always carries a fraction or an exponent (1500.0), so it
// reads back as a real and an integer as a 64-bit integer; non-finite reals are written as
// NaN, Infinity and -Infinity. The delete marker is never stored.
QString encodeJson(const Map& map);

// How deep maps may nest inside a document (the document itself is level 0). The reader
// refuses deeper text, so the writer refuses deeper documents before they are stored.
inline constexpr int kMaxNesting = 64;
// Whether a map nested inside `map` lies deeper than kMaxNesting (stops looking there).
bool nestedTooDeep(const Map& map);

// Reads what encodeJson wrote (and plain JSON objects without arrays); none when the text
// is not such an object.
std::optional<Map> decodeJson(QStringView text);
std::optional<Map> decodeJson(QByteArrayView utf8);

} // namespace docstore
