/*
 * Writes document maps as JSON text and reads them back with one recursive-descent reader for
 * UTF-16 and UTF-8. decodeJson builds the whole map, isDocumentJson walks the same grammar and
 * builds no map, and JsonObject splits one level into fields that hold positions in the text,
 * decoding strings and nested maps when asked. The text goes a little past JSON, with NaN and
 * Infinity as words. Readers on one thread share caches of keys and short strings, so equal
 * strings from many documents can share memory. Reading and nestedTooDeep use the same nesting
 * limit.
 */
#include "json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace docstore {

namespace detail {
// Hands the reader a map's own entry list so that it can append entries directly. Keeping the keys
// unique is then the reader's duty, which readMap meets with its duplicate check.
struct MapBuilder {
    static QList<Map::Entry>& entries(Map& m) { return m.m_entries; }
};
} // namespace detail

namespace {

// Plain characters are copied in runs, not one by one. For a"b, the quote at index 1 makes flush
// write a, the escaped quote follows, plainFrom becomes 2, and the last flush writes b.
void appendString(QString& out, const QString& s) {
    static const char hex[] = "0123456789abcdef";
    out.append(QLatin1Char('"'));
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype to) {
        if (to > plainFrom) out.append(p + plainFrom, to - plainFrom);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        bool escape = c < 0x20 || c == u'"' || c == u'\\';
        // A lone surrogate is kept exactly as an escape.
        if (!escape && QChar::isHighSurrogate(c))
            escape = !(i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode()));
        else if (!escape && QChar::isLowSurrogate(c))
            escape = !(i > 0 && QChar::isHighSurrogate(p[i - 1].unicode()));
        if (!escape) continue;
        flush(i);
        plainFrom = i + 1;
        switch (c) {
        case u'"':
            out.append(QLatin1String("\\\""));
            break;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default: {
            const char e[6] = {'\\',       'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                               hex[c & 15]};
            out.append(QLatin1String(e, 6));
        }
        }
    }
    flush(n);
    out.append(QLatin1Char('"'));
}

void appendDouble(QString& out, double d) {
    if (std::isnan(d)) {
        out.append(QLatin1String("NaN"));
        return;
    }
    if (std::isinf(d)) {
        out.append(d > 0 ? QLatin1String("Infinity") : QLatin1String("-Infinity"));
        return;
    }
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so to_chars cannot run out of room and its error code needs no test.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest form that reads back exactly
    QLatin1String text(buf, r.ptr - buf);
    out.append(text);
    bool hasMark = false;
    for (const char* c = buf; c != r.ptr; ++c)
        if (*c == '.' || *c == 'e' || *c == 'E') hasMark = true;
    // A whole real must keep a sign of its kind: to_chars prints 3.0 as 3, which readNumber would
    // take for an Int, so the ending is put back.
    if (!hasMark) out.append(QLatin1String(".0"));
}

void appendValue(QString& out, const Value& v);

void appendMap(QString& out, const Map& m) {
    out.append(QLatin1Char('{'));
    bool first = true;
    for (const auto& [key, value] : m) {
        // A marker is an instruction for a write and has no JSON form, so its key is left out with
        // it. first changes only after this test, so a leading marker leaves no stray comma.
        if (value.isMarker()) continue;
        if (!first) out.append(QLatin1Char(','));
        first = false;
        appendString(out, key);
        out.append(QLatin1Char(':'));
        appendValue(out, value);
    }
    out.append(QLatin1Char('}'));
}

void appendValue(QString& out, const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
    case Value::Type::Delete:
    case Value::Type::Increment:
        out.append(QLatin1String("null"));
        break;
    case Value::Type::Bool:
        out.append(v.toBool() ? QLatin1String("true") : QLatin1String("false"));
        break;
    case Value::Type::Int: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toInt());
        out.append(QLatin1String(buf, r.ptr - buf));
        break;
    }
    case Value::Type::Double:
        appendDouble(out, v.toDouble());
        break;
    case Value::Type::String:
        appendString(out, v.toString());
        break;
    case Value::Type::Map:
        appendMap(out, v.toMap());
        break;
    }
}

// The outermost map is depth 0, as in the reader. The walk turns back at the first map past the
// limit, so the recursion stays bounded even for a map nested far deeper.
bool deeperThan(const Map& m, int depth) {
    if (depth > kMaxNesting) return true;
    for (const auto& [key, v] : m)
        if (v.isMap() && deeperThan(v.toMap(), depth + 1)) return true;
    return false;
}

// Keys repeat from one document to the next: the top-level keys of the last documents read
// on this thread are kept, so a key that matches costs no new string.
template <typename Char> struct KeySlot {
    // The key's characters as they stand in the text, in the reader's own encoding, so a match
    // needs no decoding.
    std::basic_string<Char> raw;
    QString key;
    quint32 mark = 0; // the key's bit for the duplicate check
};
template <typename Char> struct KeyCache { std::vector<KeySlot<Char>> slots; };

// A key's bit among 64: two keys with different bits differ.
quint64 keyBit(QStringView k) {
    quint32 h = 2166136261u;
    for (QChar c : k) h = (h ^ c.unicode()) * 16777619u;
    // The top six bits of the hash, 0 to 63, choose the bit. Equal keys give the same one, but
    // different keys may too, so a bit already seen still calls for comparing the keys.
    return quint64(1) << (h >> 26);
}

template <typename Char> QString makeString(const Char* p, qsizetype n);
template <> QString makeString<char16_t>(const char16_t* p, qsizetype n) {
    return QString(reinterpret_cast<const QChar*>(p), n);
}
template <> QString makeString<char>(const char* p, qsizetype n) {
    return QString::fromUtf8(p, n);
}
// A text known to be ASCII.
QString makeAscii(const char16_t* p, qsizetype n) { return makeString(p, n); }
QString makeAscii(const char* p, qsizetype n) { return QString::fromLatin1(p, n); }

// A small recursive-descent reader, over UTF-16 (text from the drivers) or UTF-8 (rows read
// straight from the engine); a string without escapes is made in one go.
template <typename Char> class Reader {
public:
    // keys refers to the cache of the thread that makes the reader, so a reader must be used on
    // that thread.
    Reader(const Char* b, qsizetype n)
        : p(b)
        , end(b + n)
        , keys(t_keys.slots) {}

    std::optional<Map> document() {
        skip();
        Map m;
        // readKey caches at most 64 positions, so this reserves no more than 64 entries.
        m.reserve(qsizetype(keys.size())); // documents of one kind have the same keys
        if (!readMap(m, 0)) return std::nullopt;
        skip();
        if (p != end) return std::nullopt;
        return m;
    }

    // What document() reads, found without making anything.
    bool skipDocument() {
        skip();
        if (!skipMap(0)) return false;
        skip();
        return p == end;
    }

    // The text as one string value, as readValue makes it.
    bool textOnly(QString& s) {
        if (!readShortString(s)) return false;
        return p == end;
    }

    // The text as one value inside a map at `depth`, as readMap makes it.
    bool valueOnly(Value& v, int depth) {
        // depth belongs to the map around the value; a map read here counts as depth + 1.
        if (!readValue(v, depth)) return false;
        return p == end;
    }

    // A map at `depth` whose fields are found and not made (the whole text, as document()).
    bool scanDocument(QVarLengthArray<JsonObject::Field, 24>& fields, int depth) {
        // All positions count from here, leading spaces included. In {"ab":1} the key has keyFrom
        // 2 and keyLength 2, and the value has from 6 and length 1.
        const Char* const base = p;
        skip();
        if (depth > kMaxDepth || p == end || *p != '{') return false;
        ++p;
        skip();
        if (p != end && *p == '}') {
            ++p;
            skip();
            return p == end;
        }
        quint64 seen = 0; // the bits of the keys so far: a key whose bit is new is not a repeat
        for (;;) {
            skip();
            if (p == end || *p != '"') return false;
            JsonObject::Field f;
            f.keyFrom = p + 1 - base;
            if (!skipString()) return false;
            f.keyLength = p - 1 - base - f.keyFrom;
            quint32 h = 2166136261u;
            for (const Char* k = base + f.keyFrom; k != p - 1; ++k) {
                if (U(*k) >= 0x80 || *k == '\\') f.plainKey = false;
                h = (h ^ U(*k)) * 16777619u;
            }
            quint64 bit = quint64(1) << (h >> 26);
            // A key with escapes or non-ASCII bytes is hashed as decoded text, so two spellings of
            // one key land on the same bit.
            if (!f.plainKey) bit = keyBit(keyOf(base, f));
            skip();
            if (p == end || *p != ':') return false;
            ++p;
            skip();
            f.from = p - base;
            if (!skipValue(f, depth)) return false;
            f.length = p - base - f.from;
            // A repeated key keeps its place and takes the last value.
            JsonObject::Field* repeated = nullptr;
            if (seen & bit) {
                const QString key = keyOf(base, f);
                // Different lengths rule out a match only between two plain keys. An a written as
                // a hex escape takes six characters and still equals a plain a.
                for (JsonObject::Field& e : fields)
                    if (e.keyLength == f.keyLength || !e.plainKey || !f.plainKey)
                        if (keyOf(base, e) == key) repeated = &e;
            }
            if (repeated) {
                // The three key members describe one stretch of text and stay together, from the
                // first occurrence, while type, value and position come from the last:
                // {"a":1,"a":2} leaves one field with 2.
                const qsizetype keyFrom = repeated->keyFrom, keyLength = repeated->keyLength;
                const bool plain = repeated->plainKey;
                *repeated = f;
                repeated->keyFrom = keyFrom;
                repeated->keyLength = keyLength;
                repeated->plainKey = plain;
            } else {
                fields.append(f);
            }
            seen |= bit;
            const AfterMember next = afterMember();
            if (next == AfterMember::Next) continue;
            if (next == AfterMember::Bad) return false;
            skip();
            return p == end;
        }
    }

    // A key of a scanned map as decodeJson makes it.
    static QString keyOf(const Char* base, const JsonObject::Field& f) {
        const Char* k = base + f.keyFrom;
        if (f.plainKey) return makeAscii(k, f.keyLength);
        // The slice is widened by one on each side to take in the quotes that readString expects.
        // The scan has accepted this string already, so the result is not tested.
        Reader r(k - 1, f.keyLength + 2);
        QString s;
        r.readString(s);
        return s;
    }

private:
    using U = std::make_unsigned_t<Char>;
    const Char* p;
    const Char* end;
    static constexpr int kMaxDepth = kMaxNesting;
    static thread_local KeyCache<Char> t_keys;
    static constexpr qsizetype kShortText = 32;
    static constexpr quint32 kTextSlots = 4096;
    static thread_local QString t_texts[kTextSlots];
    static thread_local quint32 t_kept[kTextSlots]; // the hash of each kept text
    static thread_local quint32 t_seen[kTextSlots]; // the hash of the last text met in each slot
    std::vector<KeySlot<Char>>& keys;

    void skip() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    // After a map's member: a comma goes on to the next member, a closing brace ends the map
    // (either is taken); anything else is not a map.
    enum class AfterMember { Next, End, Bad };
    AfterMember afterMember() {
        skip();
        if (p == end) return AfterMember::Bad;
        if (*p == ',') {
            ++p;
            return AfterMember::Next;
        }
        if (*p == '}') {
            ++p;
            return AfterMember::End;
        }
        return AfterMember::Bad;
    }
    // p moves only when the whole word matches. What follows the word is left to the caller: in
    // truex the x is neither a comma nor a brace, and the map is refused.
    bool literal(const char* word, int n) {
        if (end - p < n) return false;
        for (int i = 0; i < n; ++i)
            if (p[i] != Char(word[i])) return false;
        p += n;
        return true;
    }

    // The end of a string that starts at p and holds no escapes (its closing quote), or null.
    const Char* plainEnd() const {
        // p must be on the opening quote. Null sends callers to readString, which decodes escapes
        // and refuses a missing closing quote.
        const Char* q = p + 1;
        while (q != end && *q != '"' && *q != '\\')
            ++q;
        return q != end && *q == '"' ? q : nullptr;
    }

    // A key and its bit for the duplicate check.
    bool readKey(QString& key, quint64& bit, int depth, int index) {
        // Only the first 64 top-level keys use the cache. Nested maps would overwrite the same
        // positions with other keys, and a very wide document would keep growing it.
        if (depth != 0 || index >= 64 || p == end || *p != '"') {
            if (!readString(key)) return false;
            bit = keyBit(key);
            return true;
        }
        const Char* stop = plainEnd();
        if (!stop) {
            if (!readString(key)) return false;
            bit = keyBit(key);
            return true;
        }
        const std::basic_string_view<Char> raw(p + 1, size_t(stop - p - 1));
        auto& slots = keys;
        // The key last kept for this position is the guess. A match on the raw text hands out the
        // kept string and steps over the closing quote; a miss decodes the key and replaces the
        // slot.
        if (size_t(index) < slots.size() && slots[index].raw == raw) {
            key = QString(slots[index].key); // a copy made in place: assigning one is a call
            bit = quint64(1) << slots[index].mark;
            p = stop + 1;
            return true;
        }
        if (!readString(key)) return false;
        bit = keyBit(key);
        if (slots.size() <= size_t(index)) slots.resize(index + 1);
        // mark holds the number of the bit, not the bit itself: 1 << 37 is kept as 37 and shifted
        // back on a hit.
        slots[index] = {std::basic_string<Char>(raw), key, quint32(std::countr_zero(bit))};
        return true;
    }

    // Short texts repeat across documents (codes, kinds, names): one met twice in a row in its
    // slot of a small table is kept there and shared instead of being made again, which saves
    // most of their memory. Only plain ASCII texts without escapes are shared.
    bool readShortString(QString& s) {
        const Char* stop = plainEnd();
        const qsizetype n = stop ? stop - p - 1 : -1;
        if (n < 0 || n > kShortText) return readString(s);
        const Char* b = p + 1;
        quint32 h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i) {
            // p is still on the opening quote, so readString can start the string over.
            if (U(b[i]) >= 0x80) return readString(s);
            h = (h ^ U(b[i])) * 16777619u;
        }
        // The hashes come first, so that a text met once (a time, an id) touches no kept text.
        const quint32 i = h & (kTextSlots - 1);
        QString& slot = t_texts[i];
        // The hash and length are a quick filter; the characters are compared as well, because two
        // texts may share a hash.
        bool same = t_kept[i] == h && slot.size() == n;
        for (qsizetype k = 0; same && k < n; ++k)
            same = slot.at(k).unicode() == U(b[k]);
        p = stop + 1;
        if (same) {
            s = QString(slot);
        } else if (t_seen[i] == h) { // the second time in a row: kept from now on
            // Takes the slot from the text kept before; strings already handed out keep their own
            // data. For one text met three times in a row, the first two are made and the third
            // shares the second.
            slot = makeAscii(b, n);
            t_kept[i] = h;
            s = QString(slot);
        } else {
            t_seen[i] = h;
            s = makeAscii(b, n);
        }
        return true;
    }

    bool readMap(Map& m, int depth) {
        if (depth > kMaxDepth || p == end || *p != '{') return false;
        ++p;
        skip();
        if (p != end && *p == '}') {
            ++p;
            return true;
        }
        QList<Map::Entry>& entries = detail::MapBuilder::entries(m);
        quint64 seen = 0; // the bits of the keys so far: a key whose bit is new is not a repeat
        for (int index = 0;; ++index) {
            skip();
            QString key;
            quint64 bit = 0;
            if (!readKey(key, bit, depth, index)) return false;
            skip();
            if (p == end || *p != ':') return false;
            ++p;
            skip();
            Value v;
            if (!readValue(v, depth)) return false;
            // A repeated key keeps its place and takes the last value.
            Map::Entry* repeated = nullptr;
            // A shared bit is only a hint, so the keys decide: {"a":1,"b":2,"a":3} gives a as 3,
            // then b as 2.
            if (seen & bit)
                for (Map::Entry& e : entries)
                    if (e.first == key) repeated = &e;
            if (repeated) repeated->second = std::move(v);
            else entries.emplace_back(std::move(key), std::move(v));
            seen |= bit;
            const AfterMember next = afterMember();
            // After a comma the loop asks for a key, so a trailing comma as in {"a":1,} is
            // refused.
            if (next == AfterMember::Next) continue;
            return next == AfterMember::End;
        }
    }

    // The grammar of readString, nothing made.
    bool skipString() {
        if (p == end || *p != '"') return false;
        ++p;
        while (p != end) {
            if (*p == '"') {
                ++p;
                return true;
            }
            if (*p != '\\') {
                ++p;
                continue;
            }
            if (++p == end) return false;
            switch (U(*p)) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                // p is on the u, so it and four digits make five characters. The step of 4 below
                // stops on the last digit, and the shared ++p passes it.
                if (end - p < 5) return false;
                for (int i = 1; i <= 4; ++i)
                    if (hexDigit(U(p[i])) < 0) return false;
                p += 4;
                break;
            default:
                return false;
            }
            ++p;
        }
        return false;
    }

    // The grammar of readMap, nothing made.
    bool skipMap(int depth) {
        if (depth > kMaxDepth || p == end || *p != '{') return false;
        ++p;
        skip();
        if (p != end && *p == '}') {
            ++p;
            return true;
        }
        JsonObject::Field f;
        for (;;) {
            skip();
            if (!skipString()) return false;
            skip();
            if (p == end || *p != ':') return false;
            ++p;
            skip();
            if (!skipValue(f, depth)) return false;
            const AfterMember next = afterMember();
            if (next == AfterMember::Next) continue;
            return next == AfterMember::End;
        }
    }

    // The grammar of readValue: strings and maps skipped, numbers and words read into f.
    bool skipValue(JsonObject::Field& f, int depth) {
        if (p == end) return false;
        switch (U(*p)) {
        case '{':
            f.type = Value::Type::Map;
            return skipMap(depth + 1);
        case '"':
            f.type = Value::Type::String;
            return skipString();
        case 't':
            f.type = Value::Type::Bool;
            f.boolean = true;
            return literal("true", 4);
        case 'f':
            f.type = Value::Type::Bool;
            f.boolean = false;
            return literal("false", 5);
        case 'n':
            f.type = Value::Type::Null;
            return literal("null", 4);
        default: {
            // A number is checked by converting it, so the result is kept in f and value() need
            // not read the text again. NaN and the infinities come this way too, as reals.
            Value v;
            if (!readValue(v, depth)) return false;
            f.type = v.type();
            if (v.isInt()) f.integer = v.toInt();
            else f.real = v.toDouble();
            return true;
        }
        }
    }

    static int hexDigit(U c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool readString(QString& s) {
        if (p == end || *p != '"') return false;
        ++p;
        const Char* start = p;
        while (p != end && *p != '"' && *p != '\\')
            ++p;
        if (p == end) return false;
        s = makeString(start, p - start);
        if (*p == '"') { // the usual case: no escapes
            ++p;
            return true;
        }
        while (p != end) {
            if (*p == '"') {
                ++p;
                return true;
            }
            if (*p != '\\') {
                const Char* run = p;
                while (p != end && *p != '"' && *p != '\\')
                    ++p;
                // A run ends at a quote or backslash, and those bytes are never part of a longer
                // UTF-8 sequence, so no character is cut in two.
                s.append(makeString(run, p - run));
                continue;
            }
            if (++p == end) return false;
            switch (U(*p)) {
            case '"':
                s.append(QLatin1Char('"'));
                break;
            case '\\':
                s.append(QLatin1Char('\\'));
                break;
            case '/':
                s.append(QLatin1Char('/'));
                break;
            case 'b':
                s.append(QChar(u'\b'));
                break;
            case 'f':
                s.append(QChar(u'\f'));
                break;
            case 'n':
                s.append(QChar(u'\n'));
                break;
            case 'r':
                s.append(QChar(u'\r'));
                break;
            case 't':
                s.append(QChar(u'\t'));
                break;
            case 'u': {
                if (end - p < 5) return false;
                int code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int d = hexDigit(U(p[i]));
                    if (d < 0) return false;
                    code = code * 16 + d;
                }
                // One UTF-16 unit for each escape: a surrogate pair arrives as two escapes in a
                // row, and a lone surrogate written by appendString comes back unchanged.
                s.append(QChar(char16_t(code)));
                p += 4;
                break;
            }
            default:
                return false;
            }
            ++p;
        }
        return false;
    }

    bool readNumber(Value& v) {
        // At most 63 characters are taken. The rest of a longer number stays unread, and the
        // caller refuses the text at the next digit.
        char buf[64];
        int n = 0;
        bool real = false;
        while (p != end && n < int(sizeof buf) - 1) {
            const U c = U(*p);
            if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
            } else if (c == '.' || c == 'e' || c == 'E') {
                real = true;
            } else {
                break;
            }
            buf[n++] = char(c);
            ++p;
        }
        if (n == 0) return false;
        if (!real) {
            qint64 i = 0;
            const auto r = std::from_chars(buf, buf + n, i);
            // All characters must be used: in 1-2 the conversion stops at the minus and the text
            // is refused.
            if (r.ec == std::errc() && r.ptr == buf + n) {
                v = Value(i);
                return true;
            }
            // A whole number too big for 64 bits goes on as a real: 9223372036854775808, one past
            // the largest, is read as a Double.
            if (r.ec != std::errc::result_out_of_range) return false;
        }
        double d = 0;
        const char* from = buf[0] == '+' ? buf + 1 : buf;
        const auto r = std::from_chars(from, buf + n, d);
        // A real beyond the range of double, such as 1e999, is refused and not turned into
        // infinity.
        if (r.ec != std::errc() || r.ptr != buf + n) return false;
        v = Value(d);
        return true;
    }

    bool readValue(Value& v, int depth) {
        if (p == end) return false;
        switch (U(*p)) {
        case '{': {
            Map m;
            if (!readMap(m, depth + 1)) return false;
            v = Value(std::move(m));
            return true;
        }
        case '"': {
            QString s;
            if (!readShortString(s)) return false;
            v = Value(std::move(s));
            return true;
        }
        case 't':
            v = Value(true);
            return literal("true", 4);
        case 'f':
            v = Value(false);
            return literal("false", 5);
        case 'n':
            v = Value();
            return literal("null", 4);
        // The words that appendDouble writes for reals that JSON has no form for.
        case 'N':
            v = Value(std::numeric_limits<double>::quiet_NaN());
            return literal("NaN", 3);
        case 'I':
            v = Value(std::numeric_limits<double>::infinity());
            return literal("Infinity", 8);
        case '-':
            if (end - p > 1 && p[1] == 'I') {
                ++p;
                v = Value(-std::numeric_limits<double>::infinity());
                return literal("Infinity", 8);
            }
            return readNumber(v);
        default:
            return readNumber(v);
        }
    }
};

// Each thread has one set for UTF-16 readers and another for UTF-8 readers, so no lock is needed
// and the two do not mix.
template <typename Char> thread_local KeyCache<Char> Reader<Char>::t_keys;
template <typename Char> thread_local QString Reader<Char>::t_texts[Reader<Char>::kTextSlots];
template <typename Char> thread_local quint32 Reader<Char>::t_kept[Reader<Char>::kTextSlots];
template <typename Char> thread_local quint32 Reader<Char>::t_seen[Reader<Char>::kTextSlots];

} // namespace

// Makes the object for both the outermost text and nested maps. A failed scan gives nullopt, so no
// half-filled object gets out.
struct JsonScan {
    static std::optional<JsonObject> scan(QByteArrayView text, int depth) {
        JsonObject o;
        o.m_text = text;
        o.m_depth = depth;
        if (!Reader<char>(text.data(), text.size()).scanDocument(o.m_fields, depth)) return std::nullopt;
        return o;
    }
};

// Numbers are still converted, so a text with 1e999 is refused here just as decodeJson refuses it.
bool isDocumentJson(QByteArrayView utf8) {
    return Reader<char>(utf8.data(), utf8.size()).skipDocument();
}

// Nested maps are walked to their end during the scan, so success means the whole text is well
// formed, not just its top level.
std::optional<JsonObject> JsonObject::parse(QByteArrayView utf8) {
    return JsonScan::scan(utf8, 0);
}

QString JsonObject::key(qsizetype i) const {
    return Reader<char>::keyOf(m_text.data(), m_fields[i]);
}

bool JsonObject::keyIs(qsizetype i, QStringView key) const {
    const Field& f = m_fields[i];
    if (!f.plainKey) return this->key(i) == key;
    // Each byte of a plain key is one UTF-16 unit, so the lengths can be compared directly.
    if (f.keyLength != key.size()) return false;
    const char* k = m_text.data() + f.keyFrom;
    for (qsizetype j = 0; j < f.keyLength; ++j)
        if (char16_t(k[j]) != key[j].unicode()) return false;
    return true;
}

qsizetype JsonObject::indexOf(QStringView key, qsizetype from) const {
    const qsizetype n = m_fields.size();
    if (from < 0 || from >= n) from = 0;
    for (qsizetype k = 0; k < n; ++k) {
        // Wraps round once: with 5 fields and from 3 the order is 3, 4, 0, 1, 2. Asking for keys
        // in document order, each from just after the last, finds each at the first try.
        const qsizetype i = from + k < n ? from + k : from + k - n;
        if (keyIs(i, key)) return i;
    }
    return -1;
}

Value JsonObject::value(qsizetype i) const {
    const Field& f = m_fields[i];
    switch (f.type) {
    case Value::Type::Null: return Value();
    case Value::Type::Bool: return Value(f.boolean);
    case Value::Type::Int: return Value(f.integer);
    case Value::Type::Double: return Value(f.real);
    default: break;
    }
    // Strings and maps are decoded anew at each call and not kept. The scan has accepted this
    // slice, so the read's result is not tested.
    Value v;
    Reader<char>(m_text.data() + f.from, f.length).valueOnly(v, m_depth);
    return v;
}

QString JsonObject::text(qsizetype i) const {
    const Field& f = m_fields[i];
    QString s;
    if (f.type == Value::Type::String) Reader<char>(m_text.data() + f.from, f.length).textOnly(s);
    return s;
}

qsizetype JsonObject::asciiText(qsizetype i, char16_t* out, qsizetype room) const {
    const Field& f = m_fields[i];
    // length counts both quotes, so "kg" has length 4 and needs room for 2.
    if (f.type != Value::Type::String || f.length - 2 > room) return -1;
    const char* t = m_text.data() + f.from + 1;
    const qsizetype n = f.length - 2;
    for (qsizetype k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(t[k]);
        // On -1 the start of out may already be overwritten; on success no closing zero is added.
        if (c >= 0x80 || c == '\\') return -1;
        out[k] = char16_t(c);
    }
    return n;
}

std::optional<JsonObject> JsonObject::object(qsizetype i) const {
    const Field& f = m_fields[i];
    if (f.type != Value::Type::Map) return std::nullopt;
    // The child's positions count from its own opening brace, and its depth goes on from this one,
    // so opening level after level meets the same nesting limit as decodeJson.
    return JsonScan::scan(m_text.sliced(f.from, f.length), m_depth + 1);
}

bool nestedTooDeep(const Map& map) {
    return deeperThan(map, 0);
}

QString encodeJson(const Map& map) {
    QString out;
    // A guess to save regrowing, not a limit: 3 entries reserve 136 characters.
    out.reserve(64 + map.size() * 24);
    appendMap(out, map);
    return out;
}

std::optional<Map> decodeJson(QStringView text) {
    return Reader<char16_t>(reinterpret_cast<const char16_t*>(text.data()), text.size()).document();
}

// Reads the bytes directly, with no UTF-16 copy of the whole text; strings are converted one at a
// time.
std::optional<Map> decodeJson(QByteArrayView utf8) {
    return Reader<char>(utf8.data(), utf8.size()).document();
}

} // namespace docstore
