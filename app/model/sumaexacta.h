#pragma once

// A sum of doubles kept exactly, to which values are added and from which they are taken again:
// its value is the exact sum rounded once, so it does not depend on the order of the values, and
// taking a value out gives what a sum without it gives. Kept as a few non-overlapping parts; an
// infinity or a NaN is counted apart, as a plain sum of them would give.

#include <vector>

class SumaExacta {
public:
    void sumar(double x) { poner(x, 1); }
    void restar(double x) { poner(-x, -1); }
    double valor() const;
    // A finite sum overflowed (its value is then the infinity of that sign): the parts no longer
    // hold it.
    bool desbordada() const { return m_desbordada != 0; }

private:
    void poner(double x, int cuenta);
    std::vector<double> m_partes; // non-overlapping, by increasing size
    int m_masInfinitos = 0, m_menosInfinitos = 0, m_nan = 0;
    int m_desbordada = 0; // the sign of an overflow
};
