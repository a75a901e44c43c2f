/*
 * Trims, folds and reads text so that comparisons and numbers do not depend on the system
 * language. The comparison and the number readers pass their input through recortar first. The
 * readers share one C-locale object, made on first use.
 */
#include "texto.h"

#include <QLocale>
#include <cmath>

namespace {
bool esBlanco(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

// The C locale, refusing group separators: "1,5" is unreadable, not 15.
const QLocale& localeC() {
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        return l;
    }();
    return c;
}
} // namespace

QString recortar(const QString& s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && esBlanco(s.at(a))) ++a;
    while (b > a && esBlanco(s.at(b - 1))) --b;
    // A text of blanks only leaves a == b and gives an empty one.
    return (a == 0 && b == s.size()) ? s : s.mid(a, b - a);
}

QString mayusculas(const QString& s) { return s.toUpper(); }
QString minusculas(const QString& s) { return s.toLower(); }

void anadirMinusculas(QString& destino, const QString& s) {
    // Nothing has been appended yet when a character from 0x80 up is met, so the whole text can
    // still go through minusculas, which may change its length.
    for (const QChar c : s)
        if (c.unicode() >= 0x80) {
            destino.append(minusculas(s));
            return;
        }
    const qsizetype desde = destino.size();
    destino.resize(desde + s.size());
    QChar* d = destino.data() + desde;
    for (const QChar c : s) *d++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

bool igualSinMayusculas(const QString& a, const QString& b) {
    return minusculas(recortar(a)) == minusculas(recortar(b));
}

std::optional<double> leerReal(const QString& s) {
    bool ok = false;
    const double v = localeC().toDouble(recortar(s), &ok);
    // "inf" is read with ok set, so the finite test is what refuses it.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> leerEntero(const QString& s) {
    bool ok = false;
    const qint64 v = localeC().toLongLong(recortar(s), &ok);
    if (!ok) return std::nullopt;
    return v;
}

bool esNumeroNoFinito(const QString& s) {
    // Qt reads "inf" and "nan" as numbers, and an overflow such as "1e999" as an infinity
    // that it marks unreadable.
    return !std::isfinite(localeC().toDouble(recortar(s)));
}
