/*
 * Reads a weight in stages: the text goes through minusculas, sinComas settles its commas, and the
 * first unsigned number found is scaled when pounds are named.
 */
#include "disparo.h"

#include "texto.h"

#include <QRegularExpression>
#include <cmath>

namespace {

constexpr double gramosPorLibra = 453.592;

// Thousands groups lose their commas; every other comma becomes a decimal point.
QString sinComas(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u',') {
            r += s[i];
            continue;
        }
        // The index stays on the comma, so the digits counted here are still copied afterwards:
        // "12,5" becomes 12.5 and "1,2345" becomes 1.2345.
        qsizetype digitos = 0;
        while (i + 1 + digitos < s.size() && s[i + 1 + digitos].isDigit()) ++digitos;
        if (digitos != 3) r += u'.';
    }
    return r;
}

} // namespace

double disparoEnGramos(const QString& texto) {
    const QString t = sinComas(minusculas(texto));
    static const QRegularExpression numero(QStringLiteral("(\\d+(\\.\\d+)?)"));
    const QRegularExpressionMatch m = numero.match(t);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    double v = m.captured(1).toDouble(&ok);
    // A run of digits too long for a double gives 0, like text without a number.
    if (!ok || !std::isfinite(v)) return 0;
    if (t.contains(QStringLiteral("lb"))) v *= gramosPorLibra;
    return v;
}

double gramosALibras(double gramos) { return gramos / gramosPorLibra; }
