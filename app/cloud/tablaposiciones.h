#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <vector>

// A hash table of positions into an array kept elsewhere: it holds only the positions (four
// bytes each, open addressing with linear probing), and finds one through a hash and a test that
// the caller makes on its own element. The caller passes `hashDe`, the hash of the element at a
// position, wherever positions move inside the table.
class TablaPosiciones {
public:
    // The position `esta` accepts among those put under `hash` (-1 when none).
    template <typename Esta>
    qint32 buscar(size_t hash, Esta esta) const {
        if (m_huecos.empty()) return -1;
        for (size_t i = hash & m_mascara;; i = (i + 1) & m_mascara) {
            const quint32 v = m_huecos[i];
            if (v == 0) return -1;
            if (esta(qint32(v - 1))) return qint32(v - 1);
        }
    }
    // Puts a position under its hash (it is not in the table yet).
    template <typename HashDe>
    void poner(size_t hash, qint32 pos, HashDe hashDe) {
        if ((m_cuantos + 1) * 4 > m_huecos.size() * 3) crecer(std::max<size_t>(16, m_huecos.size() * 2), hashDe);
        size_t i = hash & m_mascara;
        while (m_huecos[i] != 0) i = (i + 1) & m_mascara;
        m_huecos[i] = quint32(pos) + 1;
        ++m_cuantos;
    }
    // Puts a position under its hash unless a position that `mismo` accepts is in its way (then
    // answers false and puts nothing): an insert that also tells a repeated key, comparing only
    // the positions that share the probe.
    template <typename Mismo, typename HashDe>
    bool ponerSiFalta(size_t hash, qint32 pos, Mismo mismo, HashDe hashDe) {
        if ((m_cuantos + 1) * 4 > m_huecos.size() * 3) crecer(std::max<size_t>(16, m_huecos.size() * 2), hashDe);
        size_t i = hash & m_mascara;
        for (; m_huecos[i] != 0; i = (i + 1) & m_mascara)
            if (mismo(qint32(m_huecos[i] - 1))) return false;
        m_huecos[i] = quint32(pos) + 1;
        ++m_cuantos;
        return true;
    }
    // Takes out a position that is in the table under `hash`; those after it move up.
    template <typename HashDe>
    void quitar(size_t hash, qint32 pos, HashDe hashDe) {
        size_t i = hueco(hash, pos);
        for (size_t j = (i + 1) & m_mascara; m_huecos[j] != 0; j = (j + 1) & m_mascara) {
            const size_t casa = hashDe(qint32(m_huecos[j] - 1)) & m_mascara;
            const bool quedaAhi = i <= j ? (i < casa && casa <= j) : (i < casa || casa <= j);
            if (quedaAhi) continue;
            m_huecos[i] = m_huecos[j];
            i = j;
        }
        m_huecos[i] = 0;
        --m_cuantos;
    }
    // The position `de`, in the table under `hash`, is now `a`.
    void renumerar(size_t hash, qint32 de, qint32 a) { m_huecos[hueco(hash, de)] = quint32(a) + 1; }
    // Room for n positions without growing.
    template <typename HashDe>
    void reservar(size_t n, HashDe hashDe) {
        size_t tam = 16;
        while (n * 4 > tam * 3) tam *= 2;
        if (tam > m_huecos.size()) crecer(tam, hashDe);
    }
    void vaciar() {
        m_huecos = {};
        m_mascara = 0;
        m_cuantos = 0;
    }
    size_t size() const { return m_cuantos; }

private:
    size_t hueco(size_t hash, qint32 pos) const {
        size_t i = hash & m_mascara;
        while (m_huecos[i] != quint32(pos) + 1) i = (i + 1) & m_mascara;
        return i;
    }
    template <typename HashDe>
    void crecer(size_t tam, HashDe hashDe) {
        std::vector<quint32> viejos(tam, 0);
        viejos.swap(m_huecos);
        m_mascara = tam - 1;
        for (quint32 v : viejos) {
            if (v == 0) continue;
            size_t i = hashDe(qint32(v - 1)) & m_mascara;
            while (m_huecos[i] != 0) i = (i + 1) & m_mascara;
            m_huecos[i] = v;
        }
    }
    std::vector<quint32> m_huecos; // a position + 1, or 0 for an empty slot
    size_t m_mascara = 0;
    size_t m_cuantos = 0;
};
