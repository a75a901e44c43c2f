/*
 * Turns stored values into the text, integer, real, truth value or date that a record field needs,
 * answering absence instead of failing. The free functions convert one Value, going through its
 * text form when it is not a number; Doc finds the key, in a map or in stored JSON text, and
 * applies them. Its lookups share a mutable cursor and, for JSON, one value slot, so even const
 * calls change the reader and one reader must not serve two threads at once.
 */
#include "lectura.h"

#include <model/formato.h>
#include <model/texto.h>

#include <charconv>
#include <cmath>
#include <limits>

using docstore::Map;
using docstore::Value;

namespace lectura {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

const Value& nulo() {
    static const Value v;
    return v;
}

// A real truncated toward zero, saturating at the 64-bit limits; none when not finite.
std::optional<qint64> truncar(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    // The limits are checked before the cast because converting a real outside the 64-bit range is
    // undefined. The bound is written as 2^63, since a double cannot hold kMax exactly. 1e19 gives
    // kMax and -2.7 gives -2.
    if (d >= 9223372036854775808.0) return kMax;
    if (d <= -9223372036854775808.0) return kMin;
    return qint64(std::trunc(d));
}

bool esDigito(char c) { return c >= '0' && c <= '9'; }

int valorHex(char c) {
    if (esDigito(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal or "0x" hexadecimal integer with an optional sign; beyond the 64-bit range either
// saturates at the nearest limit, whatever its length.
std::optional<qint64> leerEnteroTexto(const QByteArray& t) {
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        i += 2;
        if (i >= t.size()) return std::nullopt;
        quint64 v = 0;
        bool desborde = false;
        for (; i < t.size(); ++i) {
            const int h = valorHex(t[i]);
            if (h < 0) return std::nullopt;
            // A bit set in the top four would be lost by the shift. The flag is kept and the loop
            // goes on, so a bad character later in an overlong number still gives none.
            if (v > (std::numeric_limits<quint64>::max() >> 4)) desborde = true;
            v = (v << 4) | quint64(h);
        }
        // The negative side reaches one further than kMax. Negation is done unsigned, where it
        // wraps without overflow: 5 becomes 2^64 - 5, which converts to -5.
        if (negativo) return (desborde || v > quint64(kMax) + 1) ? kMin : qint64(0 - v);
        return (desborde || v > quint64(kMax)) ? kMax : qint64(v);
    }
    if (i >= t.size()) return std::nullopt;
    // Accumulate toward the sign so that the lowest value still fits.
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (!esDigito(t[i])) return std::nullopt;
        const int d = t[i] - '0';
        // Tested before multiplying, so the product never overflows. With v at 922337203685477580,
        // a 7 passes and gives kMax, while an 8 lowers the bound to 922337203685477579 and
        // saturates.
        if (negativo ? (v < (kMin + d) / 10) : (v > (kMax - d) / 10)) {
            // What follows must still be digits, otherwise the text is no number and gives none.
            for (++i; i < t.size(); ++i)
                if (!esDigito(t[i])) return std::nullopt;
            return negativo ? kMin : kMax;
        }
        v = v * 10 + (negativo ? -d : d);
    }
    return v;
}

// A decimal floating-point literal, or NaN / Infinity with an optional sign.
std::optional<double> leerRealTexto(const QByteArray& t) {
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    // The sign is taken off here because std::from_chars does not accept a leading plus.
    const QByteArray cuerpo = t.mid(i);
    if (cuerpo == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (cuerpo == "Infinity")
        return negativo ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Shape check: digits with an optional point and fraction, then an optional exponent.
    qsizetype k = 0, enteros = 0, fraccion = 0, cerosIniciales = 0, cerosFraccion = 0;
    // The counts of leading zeros matter just when the conversion is out of range, to tell too
    // large from too small.
    bool soloCeros = true;
    while (k < cuerpo.size() && esDigito(cuerpo[k])) {
        if (soloCeros && cuerpo[k] == '0') ++cerosIniciales;
        else soloCeros = false;
        ++enteros, ++k;
    }
    if (k < cuerpo.size() && cuerpo[k] == '.') {
        ++k;
        bool antes = true;
        while (k < cuerpo.size() && esDigito(cuerpo[k])) {
            if (antes && cuerpo[k] == '0') ++cerosFraccion;
            else antes = false;
            ++fraccion, ++k;
        }
    }
    if (enteros + fraccion == 0) return std::nullopt;
    qint64 exponente = 0;
    if (k < cuerpo.size() && (cuerpo[k] == 'e' || cuerpo[k] == 'E')) {
        ++k;
        bool expNeg = false;
        if (k < cuerpo.size() && (cuerpo[k] == '+' || cuerpo[k] == '-')) expNeg = cuerpo[k++] == '-';
        if (k >= cuerpo.size() || !esDigito(cuerpo[k])) return std::nullopt;
        // Capped so that a long run of exponent digits cannot overflow the counter.
        for (; k < cuerpo.size() && esDigito(cuerpo[k]); ++k)
            exponente = qMin<qint64>(exponente * 10 + (cuerpo[k] - '0'), 100000000);
        if (expNeg) exponente = -exponente;
    }
    // The whole text has to be consumed: "12 kg" gives none, not 12.
    if (k != cuerpo.size()) return std::nullopt;

    double v = 0;
    const auto r = std::from_chars(cuerpo.constData(), cuerpo.constData() + cuerpo.size(), v);
    // from_chars reports overflow and underflow with the same code, so the decimal magnitude
    // decides. "1e400" has 1 significant digit, 1 + 400 is positive, and the result is infinite;
    // "0.001e-400" has none before the point, -400 - 2 is negative, and the result is zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite, too small becomes zero.
        const qint64 significativos = enteros - cerosIniciales;
        const qint64 magnitud = significativos > 0 ? significativos + exponente : exponente - cerosFraccion;
        v = magnitud > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != cuerpo.constData() + cuerpo.size()) {
        return std::nullopt;
    }
    return negativo ? -v : v;
}

bool esLatin1Ascii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0x7F) return false;
    return true;
}

} // namespace

std::optional<QString> textoDe(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null: return std::nullopt;
    case Value::Type::String: return v.toString();
    case Value::Type::Int: return QString::number(v.toInt());
    case Value::Type::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Type::Double: {
        QString s = numeroEcma(v.toDouble());
        // A real always shows that it is one: 4512 reads as 4512.0.
        bool entero = true;
        // A point or an exponent letter already marks a real, so such a text is left as it is.
        for (QChar c : s)
            if (!(c.isDigit() || c == u'-')) entero = false;
        if (entero) s += QStringLiteral(".0");
        return s;
    }
    case Value::Type::Map: {
        QStringList partes;
        // Nested values go through this same function; a null inside a map is written out as
        // "null", whereas a null at the top gives none.
        for (const auto& [k, x] : v.toMap()) partes << k + QStringLiteral(": ") + textoDe(x).value_or(QStringLiteral("null"));
        return u'{' + partes.join(QStringLiteral(", ")) + u'}';
    }
    case Value::Type::Delete:
    // An empty text, not none: Doc::texto then answers an empty string instead of the caller's
    // default, and the number readers find nothing.
    case Value::Type::Increment: return QString();
    }
    return std::nullopt;
}

std::optional<qint64> enteroDe(const Value& v) {
    if (v.isNull()) return std::nullopt;
    if (v.isInt()) return v.toInt();
    if (v.isDouble()) return truncar(v.toDouble());
    const auto t = textoDe(v);
    if (!t) return std::nullopt;
    const QString r = recortar(*t);
    // Past this check toLatin1 loses nothing, so no foreign character can turn into something the
    // parsers would accept.
    if (!esLatin1Ascii(r)) return std::nullopt;
    const QByteArray b = r.toLatin1();
    // The integer form goes first so that large whole numbers keep all their digits instead of
    // passing through a double. "12.9" fails here, is read as a real and truncates to 12.
    if (auto i = leerEnteroTexto(b)) return i;
    if (auto d = leerRealTexto(b)) return truncar(*d);
    return std::nullopt;
}

std::optional<double> realDe(const Value& v) {
    if (v.isNull()) return std::nullopt;
    if (v.isNumber()) return v.toDouble();
    const auto t = textoDe(v);
    if (!t) return std::nullopt;
    const QString r = recortar(*t);
    if (!esLatin1Ascii(r)) return std::nullopt;
    // Hexadecimal is not read on this path: "0x10" is 16 for enteroDe but none here.
    return leerRealTexto(r.toLatin1());
}

const Map& Doc::vacio() {
    static const Map m;
    return m;
}

// From JSON the reference is to actual_, which the next value made overwrites; from a map it
// points into the map itself. Take what is needed before reading another key.
const Value& Doc::valor(const QString& clave) const {
    if (json_) {
        const qsizetype i = campo(clave);
        if (i < 0) return nulo();
        actual_ = json_->value(i);
        return actual_;
    }
    const auto& e = m_->entries();
    const qsizetype n = e.size();
    for (qsizetype k = 0; k < n; ++k) {
        // Searches in a circle from the cursor: with 5 entries and the cursor at 3 the order is 3,
        // 4, 0, 1, 2. Keys asked for in stored order are found at the first try, and other orders
        // still work.
        const qsizetype i = siguiente_ + k < n ? siguiente_ + k : siguiente_ + k - n;
        if (e.at(i).first == clave) {
            siguiente_ = i + 1;
            return e.at(i).second;
        }
    }
    return nulo();
}

// The field of a key in the stored text (-1 when absent), found from where the last one was.
qsizetype Doc::campo(const QString& clave) const {
    const qsizetype i = json_->indexOf(clave, siguiente_);
    // A missing key leaves the cursor where it was, so the next lookup keeps its good starting
    // point.
    if (i >= 0) siguiente_ = i + 1;
    return i;
}

QString Doc::texto(const QString& clave, const QString& defecto) const {
    if (json_) {
        const qsizetype i = campo(clave);
        if (i < 0) return defecto;
        if (json_->field(i).type == Value::Type::String) return json_->text(i); // no value made
        actual_ = json_->value(i);
        return textoDe(actual_).value_or(defecto);
    }
    return textoDe(valor(clave)).value_or(defecto);
}

qint64 Doc::entero(const QString& clave) const { return enteroDe(valor(clave)).value_or(0); }
double Doc::real(const QString& clave) const { return realDe(valor(clave)).value_or(0.0); }
std::optional<double> Doc::realONada(const QString& clave) const { return realDe(valor(clave)); }

bool Doc::verdad(const QString& clave) const {
    const Value& v = valor(clave);
    return v.isBool() && v.toBool();
}

// Only a stored text can name a date-time: numbers and store timestamps are unreadable.
std::optional<FechaHora> Doc::fechaONada(const QString& clave) const {
    if (json_) {
        const qsizetype i = campo(clave);
        if (i < 0 || json_->field(i).type != Value::Type::String) return std::nullopt;
        char16_t corto[64]; // a date-time text is read where it lies, without a string made
        const qsizetype n = json_->asciiText(i, corto, 64);
        // A negative count means the buffer was not used; the text is then read through an
        // ordinary string.
        if (n >= 0) return leerIso(QStringView(corto, n));
        return leerIso(json_->text(i));
    }
    const Value& v = valor(clave);
    if (!v.isString()) return std::nullopt;
    return leerIso(v.toString());
}

FechaHora Doc::fecha(const QString& clave) const {
    // The clock is read at each call, so two reads of the same unreadable field can differ.
    if (auto f = fechaONada(clave)) return *f;
    return FechaHora::ahora();
}

const Map& Doc::mapa(const QString& clave) const { return valor(clave).toMap(); }

Doc::Doc(Doc&& o) noexcept
    : m_(o.m_), json_(o.json_), siguiente_(o.siguiente_) {
    // A reader made by dentro points at the view inside itself. That has to be noticed before the
    // move, and the pointer aimed at this object's own view afterwards, or it would keep pointing
    // into the old reader. actual_ is not carried over.
    const bool propia = o.propio_ && o.json_ == &*o.propio_;
    propio_ = std::move(o.propio_);
    if (propia) json_ = &*propio_;
}

Doc Doc::dentro(const QString& clave) const {
    Doc d;
    if (json_) {
        const qsizetype i = json_->indexOf(clave, siguiente_);
        if (i < 0) return d;
        siguiente_ = i + 1;
        // The nested view is kept inside the new reader, which has no other owner for it. Without
        // a view, the reader stays on the shared empty map set by its constructor.
        d.propio_ = json_->object(i);
        if (d.propio_) d.json_ = &*d.propio_;
        return d;
    }
    // Points into the parent's map without copying, so that map must outlive the nested reader.
    d.m_ = &valor(clave).toMap();
    return d;
}

} // namespace lectura
