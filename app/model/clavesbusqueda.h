#pragma once

// The lower-cased search fields of a list's records, kept between searches: a field is
// lower-cased again only when its text has changed since, so a keystroke does not lower-case
// the whole list.

#include "texto.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstddef>

template <typename Registro, std::size_t N> class ClavesBusqueda {
public:
    using Campos = std::array<const QString*, N> (*)(const Registro&);
    explicit ClavesBusqueda(Campos campos)
        : m_campos(campos) {}

    // True when `consulta` (already lower-cased) occurs in one of the record's fields, lower-cased.
    bool contiene(const Registro& r, const QString& consulta) {
        for (const QString& campo : claves(r).minus)
            if (campo.contains(consulta)) return true;
        return false;
    }
    // Records that left a list of `tamano` are forgotten now and then.
    void podar(qsizetype tamano) {
        if (m_guardadas.size() > 2 * tamano + 64) m_guardadas.clear();
    }

private:
    // A record's fields as they were when lower-cased, and their lower-cased forms. The copies
    // share the record's text, so a field still holding that very text is unchanged (a field
    // written since holds other text, because a shared text is copied before it changes).
    struct Claves {
        std::array<QString, N> origen;
        std::array<QString, N> minus;
    };
    static bool mismoTexto(const QString& a, const QString& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    }
    const Claves& claves(const Registro& r) {
        Claves& c = m_guardadas[&r];
        const auto f = m_campos(r);
        for (std::size_t i = 0; i < N; ++i) {
            if (mismoTexto(c.origen[i], *f[i])) continue;
            c.origen[i] = *f[i];
            c.minus[i] = minusculas(*f[i]);
        }
        return c;
    }

    Campos m_campos;
    QHash<const Registro*, Claves> m_guardadas;
};
