/*
 * Turns numbers and date-times into display text. numeroEcma lays out the shortest round-trip
 * digits; fmtNum relies on it for fractions and fmtLb for huge values, while digitosEnteros writes
 * whole numbers in full. NaN, infinities and zero are settled before any digits are laid out. Both
 * date overloads reduce their input to CamposFecha, so textoCampos alone decides the layout.
 */
#include "formato.h"

#include <charconv>
#include <cmath>

namespace {

QString latin1(const char* b, const char* e) { return QString::fromLatin1(b, qsizetype(e - b)); }

// Exact decimal digits of a whole double (up to 309 digits).
QString digitosEnteros(double v) {
    char buf[400];
    // to_chars writes no terminating null, so the text's end is taken from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    return latin1(buf, r.ptr);
}

QString noFinito(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

} // namespace

QString numeroEcma(double v) {
    if (!std::isfinite(v)) return noFinito(v);
    if (v == 0) return QStringLiteral("0");
    // Shortest round-trip digits and their decimal exponent.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const char* e = std::find(buf, r.ptr, 'e');
    QByteArray digitos;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digitos += *p;
    int exp10 = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exp10);
    // n is where the decimal point falls among the k digits. 1250 has digits 125 and exponent 3,
    // so n is 4 and one zero is appended; 12.5 has n 2 and splits after "12".
    const int n = exp10 + 1;
    const int k = int(digitos.size());

    QString s = v < 0 ? QStringLiteral("-") : QString();
    if (k <= n && n <= 21) {
        s += QLatin1String(digitos) + QString(n - k, u'0');
    } else if (0 < n && n <= 21) {
        s += QLatin1String(digitos.left(n)) + u'.' + QLatin1String(digitos.mid(n));
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5 and gets five zeros after the point; 1e-7 has n = -6 and takes the
        // exponent form.
        s += QStringLiteral("0.") + QString(-n, u'0') + QLatin1String(digitos);
    } else {
        s += QChar(digitos.at(0));
        if (k > 1) s += u'.' + QLatin1String(digitos.mid(1));
        s += u'e';
        s += n - 1 < 0 ? u'-' : u'+';
        s += QString::number(std::abs(n - 1));
    }
    return s;
}

QString fmtNum(double v) {
    // Whole values skip numeroEcma because it would write 1e21 with an exponent.
    if (std::isfinite(v) && std::fmod(v, 1.0) == 0) return v == 0 ? QStringLiteral("0") : digitosEnteros(v);
    return numeroEcma(v);
}

QString fmtLb(double v) {
    if (!std::isfinite(v)) return noFinito(v);
    if (v == 0) return QStringLiteral("0.0");
    // From 1e21 on, one decimal is no longer written: the number's own text, with its exponent.
    if (std::fabs(v) >= 1e21) return numeroEcma(v);
    // Only odd multiples of 1/4 lie exactly halfway between two tenths; those round away from
    // zero. Every other value takes the correctly rounded digits of its exact binary value.
    const double a = std::fabs(v);
    const double cuartos = a * 4;
    // Multiplying by 4 is exact: 0.25 gives 1 and 0.75 gives 3, both caught here, while 0.5 gives
    // 2 and passes on. to_chars would send the tie 0.25 to the even digit, 0.2.
    if (a < 4503599627370496.0 && std::fmod(cuartos, 2.0) == 1.0) {
        const double entero = std::floor(a);
        const bool tresCuartos = a - entero == 0.75;
        return (v < 0 ? QStringLiteral("-") : QString()) + digitosEnteros(entero) +
               (tresCuartos ? QStringLiteral(".8") : QStringLiteral(".3"));
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return latin1(buf, r.ptr);
}

namespace {
QString textoCampos(const CamposFecha& c) {
    const int h12 = c.hora % 12 == 0 ? 12 : c.hora % 12;
    return QStringLiteral("%1-%2-%3 %4:%5 %6")
        .arg(c.anio)
        .arg(c.mes, 2, 10, QChar(u'0'))
        .arg(c.dia, 2, 10, QChar(u'0'))
        .arg(h12, 2, 10, QChar(u'0'))
        .arg(c.minuto, 2, 10, QChar(u'0'))
        .arg(c.hora < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
} // namespace

QString fmtFechaHora(const FechaHora& f) { return textoCampos(camposDe(f)); }

QString fmtFechaHora(const QDateTime& f) {
    const QDate d = f.date();
    const QTime t = f.time();
    return textoCampos(CamposFecha{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0});
}

QString fmtFechaIso(const QString& iso) {
    if (iso.isEmpty()) return QString();
    const auto f = leerIso(iso);
    return f ? fmtFechaHora(*f) : iso;
}
