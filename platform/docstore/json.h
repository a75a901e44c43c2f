#pragma once

#include "value.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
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

// Whether decodeJson reads the text, found without making anything.
bool isDocumentJson(QByteArrayView utf8);

// A document's JSON text (UTF-8) read without making its map: the top-level keys and where
// their values lie, each value made only when asked for, exactly as decodeJson makes it. It
// reads the texts decodeJson reads and no others; a repeated key is one field, in its first
// place, holding its last value. The text must outlive the view.
class JsonObject {
public:
    struct Field {
        qsizetype keyFrom = 0, keyLength = 0; // the key as written, inside its quotes
        qsizetype from = 0, length = 0;       // the value's text
        Value::Type type = Value::Type::Null;
        bool plainKey = true; // ASCII without escapes: the written key is the key
        bool boolean = false; // Bool
        qint64 integer = 0;   // Int
        double real = 0;      // Double
    };

    static std::optional<JsonObject> parse(QByteArrayView utf8);

    qsizetype size() const { return m_fields.size(); }
    const Field& field(qsizetype i) const { return m_fields[i]; }
    QString key(qsizetype i) const;
    bool keyIs(qsizetype i, QStringView key) const;
    // The field of a key, looked for from `from` on and then from the start; -1 when absent.
    qsizetype indexOf(QStringView key, qsizetype from = 0) const;
    // The value as decodeJson gives it (a nested map made whole).
    Value value(qsizetype i) const;
    // A text field's text, as value(i).toString() (empty unless a text).
    QString text(qsizetype i) const;
    // A text field written as plain ASCII without escapes, copied into `out` (at most `room`
    // characters) without making a string: its length, or -1 when it is not such a text.
    qsizetype asciiText(qsizetype i, char16_t* out, qsizetype room) const;
    // A nested map's own view; none unless the field holds a map.
    std::optional<JsonObject> object(qsizetype i) const;

private:
    friend struct JsonScan;
    QByteArrayView m_text;
    int m_depth = 0; // of this map inside its document
    QVarLengthArray<Field, 24> m_fields;
};

} // namespace docstore
