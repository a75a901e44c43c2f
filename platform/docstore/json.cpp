#include "json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace docstore {

namespace {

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
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        default: {
            const char e[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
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
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest form that reads back exactly
    QLatin1String text(buf, r.ptr - buf);
    out.append(text);
    bool hasMark = false;
    for (const char* c = buf; c != r.ptr; ++c)
        if (*c == '.' || *c == 'e' || *c == 'E') hasMark = true;
    if (!hasMark) out.append(QLatin1String(".0"));
}

void appendValue(QString& out, const Value& v);

void appendMap(QString& out, const Map& m) {
    out.append(QLatin1Char('{'));
    bool first = true;
    for (const auto& [key, value] : m) {
        if (value.isDeleteField()) continue;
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
    case Value::Type::Delete: out.append(QLatin1String("null")); break;
    case Value::Type::Bool: out.append(v.toBool() ? QLatin1String("true") : QLatin1String("false")); break;
    case Value::Type::Int: out.append(QString::number(v.toInt())); break;
    case Value::Type::Double: appendDouble(out, v.toDouble()); break;
    case Value::Type::String: appendString(out, v.toString()); break;
    case Value::Type::Map: appendMap(out, v.toMap()); break;
    }
}

// A small recursive-descent reader over UTF-16, so the text from the database needs no
// conversion and strings without escapes are copied in one piece.
class Reader {
public:
    explicit Reader(QStringView t) : p(t.data()), end(t.data() + t.size()) {}

    std::optional<Map> document() {
        skip();
        Map m;
        if (!readMap(m, 0)) return std::nullopt;
        skip();
        if (p != end) return std::nullopt;
        return m;
    }

private:
    const QChar* p;
    const QChar* end;
    static constexpr int kMaxDepth = 64;

    void skip() {
        while (p != end && (*p == u' ' || *p == u'\n' || *p == u'\r' || *p == u'\t')) ++p;
    }
    bool literal(QLatin1String word) {
        if (end - p < word.size()) return false;
        for (qsizetype i = 0; i < word.size(); ++i)
            if (p[i] != QLatin1Char(word[i])) return false;
        p += word.size();
        return true;
    }

    bool readMap(Map& m, int depth) {
        if (depth > kMaxDepth || p == end || *p != u'{') return false;
        ++p;
        skip();
        if (p != end && *p == u'}') {
            ++p;
            return true;
        }
        for (;;) {
            skip();
            QString key;
            if (!readString(key)) return false;
            skip();
            if (p == end || *p != u':') return false;
            ++p;
            skip();
            Value v;
            if (!readValue(v, depth)) return false;
            m.insert(key, std::move(v));
            skip();
            if (p == end) return false;
            if (*p == u',') {
                ++p;
                continue;
            }
            if (*p == u'}') {
                ++p;
                return true;
            }
            return false;
        }
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    bool readString(QString& s) {
        if (p == end || *p != u'"') return false;
        ++p;
        const QChar* start = p;
        while (p != end && *p != u'"' && *p != u'\\') ++p;
        if (p == end) return false;
        if (*p == u'"') { // the usual case: no escapes
            s = QString(start, p - start);
            ++p;
            return true;
        }
        s = QString(start, p - start);
        while (p != end) {
            const char16_t c = p->unicode();
            if (c == u'"') {
                ++p;
                return true;
            }
            if (c != u'\\') {
                s.append(*p++);
                continue;
            }
            if (++p == end) return false;
            switch (p->unicode()) {
            case u'"': s.append(QLatin1Char('"')); break;
            case u'\\': s.append(QLatin1Char('\\')); break;
            case u'/': s.append(QLatin1Char('/')); break;
            case u'b': s.append(QChar(u'\b')); break;
            case u'f': s.append(QChar(u'\f')); break;
            case u'n': s.append(QChar(u'\n')); break;
            case u'r': s.append(QChar(u'\r')); break;
            case u't': s.append(QChar(u'\t')); break;
            case u'u': {
                if (end - p < 5) return false;
                int code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int d = hexDigit(p[i].unicode());
                    if (d < 0) return false;
                    code = code * 16 + d;
                }
                s.append(QChar(char16_t(code)));
                p += 4;
                break;
            }
            default: return false;
            }
            ++p;
        }
        return false;
    }

    bool readNumber(Value& v) {
        char buf[64];
        int n = 0;
        bool real = false;
        while (p != end && n < int(sizeof buf) - 1) {
            const char16_t c = p->unicode();
            if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+') {
            } else if (c == u'.' || c == u'e' || c == u'E') {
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
            if (r.ec == std::errc() && r.ptr == buf + n) {
                v = Value(i);
                return true;
            }
            if (r.ec != std::errc::result_out_of_range) return false;
        }
        double d = 0;
        const char* from = buf[0] == '+' ? buf + 1 : buf;
        const auto r = std::from_chars(from, buf + n, d);
        if (r.ec != std::errc() || r.ptr != buf + n) return false;
        v = Value(d);
        return true;
    }

    bool readValue(Value& v, int depth) {
        if (p == end) return false;
        switch (p->unicode()) {
        case u'{': {
            Map m;
            if (!readMap(m, depth + 1)) return false;
            v = Value(std::move(m));
            return true;
        }
        case u'"': {
            QString s;
            if (!readString(s)) return false;
            v = Value(std::move(s));
            return true;
        }
        case u't': v = Value(true); return literal(QLatin1String("true"));
        case u'f': v = Value(false); return literal(QLatin1String("false"));
        case u'n': v = Value(); return literal(QLatin1String("null"));
        case u'N': v = Value(std::numeric_limits<double>::quiet_NaN()); return literal(QLatin1String("NaN"));
        case u'I': v = Value(std::numeric_limits<double>::infinity()); return literal(QLatin1String("Infinity"));
        case u'-':
            if (end - p > 1 && p[1] == u'I') {
                ++p;
                v = Value(-std::numeric_limits<double>::infinity());
                return literal(QLatin1String("Infinity"));
            }
            return readNumber(v);
        default: return readNumber(v);
        }
    }
};

} // namespace

QString encodeJson(const Map& map) {
    QString out;
    out.reserve(64 + map.size() * 24);
    appendMap(out, map);
    return out;
}

std::optional<Map> decodeJson(QStringView text) { return Reader(text).document(); }

} // namespace docstore
