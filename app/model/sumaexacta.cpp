#include "sumaexacta.h"

#include <cmath>
#include <limits>
#include <utility>

void SumaExacta::poner(double x, int cuenta) {
    if (std::isnan(x)) {
        m_nan += cuenta;
        return;
    }
    if (std::isinf(x)) {
        // restar(x) came with -x: it takes out an infinity of the other sign.
        (x * cuenta > 0 ? m_masInfinitos : m_menosInfinitos) += cuenta;
        return;
    }
    std::size_t i = 0;
    for (double y : m_partes) {
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        const double alto = x + y;
        if (std::isinf(alto)) {
            m_desbordada = alto > 0 ? 1 : -1;
            return;
        }
        const double bajo = y - (alto - x);
        if (bajo != 0.0) m_partes[i++] = bajo;
        x = alto;
    }
    m_partes.resize(i);
    m_partes.push_back(x);
}

double SumaExacta::valor() const {
    if (m_nan > 0 || (m_masInfinitos > 0 && m_menosInfinitos > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (m_masInfinitos > 0 || m_desbordada > 0) return std::numeric_limits<double>::infinity();
    if (m_menosInfinitos > 0 || m_desbordada < 0) return -std::numeric_limits<double>::infinity();
    std::size_t n = m_partes.size();
    if (n == 0) return 0.0;
    // From the largest part down, until a part is lost in rounding; then a tie rounded the way
    // the parts below it lean.
    double alto = m_partes[--n], bajo = 0.0;
    while (n > 0) {
        const double x = alto, y = m_partes[--n];
        alto = x + y;
        bajo = y - (alto - x);
        if (bajo != 0.0) break;
    }
    if (n > 0 && ((bajo < 0 && m_partes[n - 1] < 0) || (bajo > 0 && m_partes[n - 1] > 0))) {
        const double y = bajo * 2, x = alto + y;
        if (y == x - alto) alto = x;
    }
    return alto + 0.0; // no negative zero
}
