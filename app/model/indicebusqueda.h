#pragma once

// The search of a long list by text: the records in whose lower-cased fields the lower-cased
// search text occurs, in list order. The lower-cased fields of all records are kept in one
// text, field after field with a NUL after each, so a keystroke scans one block of memory
// instead of visiting every record's strings. A record's fields are lower-cased again only
// when their text has changed since; a search text that extends the previous one (holds it)
// is looked for only in the previous result.

#include "texto.h"

#include <QList>
#include <QString>
#include <QStringMatcher>
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename Registro, std::size_t N> class IndiceBusqueda {
public:
    using Campos = std::array<const QString*, N> (*)(const Registro&);
    using Lista = QList<std::shared_ptr<Registro>>;
    explicit IndiceBusqueda(Campos campos)
        : m_campos(campos) {}

    // The positions in `lista` of the records whose lower-cased fields hold the lower-cased
    // `busqueda` (not trimmed), ascending; none for an empty text, which keeps them all.
    std::shared_ptr<const std::vector<int>> posiciones(const Lista& lista, const QString& busqueda) {
        if (busqueda.isEmpty()) return nullptr;
        const bool cambiada = sincronizar(lista);
        const QString q = minusculas(busqueda);
        const bool estrechar = !cambiada && m_hallados && q.contains(m_anterior);
        auto hallados = std::make_shared<std::vector<int>>();
        if (q.contains(QChar(0)))
            buscarCampoACampo(q, *hallados);
        else if (estrechar)
            buscarEntre(q, *m_hallados, *hallados);
        else
            buscarEnTodo(q, *hallados);
        m_anterior = q;
        m_hallados = std::move(hallados);
        return m_hallados;
    }

    // As posiciones, when since the last search, with the same text, only the records
    // `cambiados` changed, in place (the list holds the same records in the same places): only
    // their keys are made again and only they are looked at again. Anything else (another text,
    // a record not in its place, keys not all made) is a whole search.
    std::shared_ptr<const std::vector<int>>
    posicionesTrasCambios(const Lista& lista, const QString& busqueda,
                          const std::vector<const Registro*>& cambiados) {
        const std::optional<std::vector<std::size_t>> sitios = sitiosDe(lista, busqueda, cambiados);
        if (!sitios) return posiciones(lista, busqueda);
        std::vector<std::size_t> distintos;
        for (std::size_t k : *sitios)
            if (!igual(m_entradas[k], *lista.at(qsizetype(k)))) distintos.push_back(k);
        if (distintos.empty()) return m_hallados;
        rehacer(lista, distintos);
        const QStringMatcher m(m_anterior);
        std::shared_ptr<std::vector<int>> hallados;
        for (std::size_t k : distintos) {
            const bool esta = buscar(m, claves(k), m_anterior, 0) >= 0;
            const auto donde = std::lower_bound(m_hallados->begin(), m_hallados->end(), int(k));
            if (esta == (donde != m_hallados->end() && *donde == int(k))) continue;
            if (!hallados) hallados = std::make_shared<std::vector<int>>(*m_hallados);
            const auto en = std::lower_bound(hallados->begin(), hallados->end(), int(k));
            if (esta)
                hallados->insert(en, int(k));
            else
                hallados->erase(en);
        }
        if (hallados) m_hallados = std::move(hallados);
        return m_hallados;
    }

    // Makes the keys of up to `cuantos` more records of `lista`, ahead of a search, so that the
    // first search does not make them all at once; keys kept for another list are dropped. True
    // when there are no more to make (a record changed meanwhile is seen by the next search).
    bool preparar(const Lista& lista, qsizetype cuantos) {
        qsizetype m = qsizetype(m_entradas.size());
        if (m == lista.size()) return true;
        if (m > lista.size() || (m > 0 && m_entradas.back().r != lista.at(m - 1).get())) {
            m_entradas.clear();
            m_inicios.clear();
            m_texto.clear();
            m_sitios.clear();
            m = 0;
        }
        anadirAlFinal(lista, std::min(lista.size(), m + cuantos));
        m_hallados.reset(); // it was worked out over fewer records
        return qsizetype(m_entradas.size()) == lista.size();
    }

    // The records themselves, in list order.
    Lista filtrar(const Lista& lista, const QString& busqueda) {
        const std::shared_ptr<const std::vector<int>> p = posiciones(lista, busqueda);
        if (!p) return lista;
        Lista r;
        r.reserve(qsizetype(p->size()));
        for (int i : *p) r.append(lista.at(i));
        return r;
    }

private:
    static bool mismoTexto(const QString& a, const QString& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    }

    // A record as last lower-cased (the record is only compared, never read through this): its
    // fields then. The copies share the record's text, so a field still holding that very text
    // is unchanged; a field written since holds other text, as a shared text is copied before
    // it changes.
    struct Entrada {
        const Registro* r = nullptr;
        std::array<QString, N> origen;
    };

    bool igual(const Entrada& e, const Registro& r) const {
        if (e.r != &r) return false;
        const auto f = m_campos(r);
        for (std::size_t i = 0; i < N; ++i)
            if (!mismoTexto(e.origen[i], *f[i])) return false;
        return true;
    }

    // The keys of a record's fields now, each followed by a NUL, into `claves`.
    void clavesDe(const Registro& r, QString& claves) const {
        for (const QString* campo : m_campos(r)) {
            anadirMinusculas(claves, *campo);
            claves.append(QChar(0));
        }
    }

    // Keys for the records of `lista` from the first one not kept up to `hasta`.
    void anadirAlFinal(const Lista& lista, qsizetype hasta) {
        if (m_inicios.empty()) m_inicios.push_back(0);
        // Room for them, growing by at least half, as a slice at a time comes.
        const std::size_t lugar = std::max(std::size_t(hasta) + 1, m_inicios.capacity() * 3 / 2);
        if (m_inicios.capacity() < std::size_t(hasta) + 1) {
            m_entradas.reserve(lugar);
            m_inicios.reserve(lugar);
        }
        for (qsizetype j = qsizetype(m_entradas.size()); j < hasta; ++j) {
            const Registro& r = *lista.at(j);
            Entrada& e = m_entradas.emplace_back();
            e.r = &r;
            const auto f = m_campos(r);
            for (std::size_t i = 0; i < N; ++i) e.origen[i] = *f[i];
            clavesDe(r, m_texto);
            m_inicios.push_back(m_texto.size());
        }
    }

    // The records kept, in their places, are the first ones of `lista`: the records whose fields
    // changed get new keys (rehacer); the records after them get theirs. False when the records
    // kept are not the first ones of `lista`, in that order.
    bool alDiaEnSuSitio(const Lista& lista, bool& cambiada) {
        cambiada = false;
        const qsizetype n = lista.size();
        const qsizetype m = qsizetype(m_entradas.size());
        if (m > n) return false;
        for (qsizetype k = 0; k < m; ++k)
            if (m_entradas[std::size_t(k)].r != lista.at(k).get()) return false;
        cambiada = m < n; // those after the kept ones get their keys last, after the text before them
        std::vector<std::size_t> distintos;
        for (std::size_t k = 0; k < std::size_t(m); ++k)
            if (!igual(m_entradas[k], *lista.at(qsizetype(k)))) distintos.push_back(k);
        if (!distintos.empty()) {
            cambiada = true;
            rehacer(lista, distintos);
        }
        anadirAlFinal(lista, n);
        return true;
    }

    // New keys for the kept records at `ks` (ascending), from their fields in `lista`: written
    // over their old ones when as long, else the joined text is copied in a few long pieces
    // around them.
    void rehacer(const Lista& lista, const std::vector<std::size_t>& ks) {
        std::vector<std::pair<std::size_t, QString>> otroLargo; // record, its new keys
        QString nuevas;
        for (std::size_t k : ks) {
            Entrada& e = m_entradas[k];
            const Registro& r = *lista.at(qsizetype(k));
            const auto f = m_campos(r);
            for (std::size_t i = 0; i < N; ++i) e.origen[i] = *f[i];
            nuevas.clear();
            clavesDe(r, nuevas);
            const qsizetype desde = m_inicios[k];
            if (nuevas.size() <= m_inicios[k + 1] - desde) {
                // Over the old ones, the rest filled with NULs (which no key-wide search holds).
                std::copy(nuevas.cbegin(), nuevas.cend(), m_texto.begin() + desde);
                std::fill(m_texto.begin() + desde + nuevas.size(), m_texto.begin() + m_inicios[k + 1],
                          QChar(0));
            } else {
                // With room to grow a little, so that the next longer keys fit.
                nuevas.append(QString(kHolgura, QChar(0)));
                otroLargo.emplace_back(k, nuevas);
            }
        }
        if (otroLargo.empty()) return;
        QString texto;
        texto.reserve(m_texto.size() + 64);
        std::vector<qsizetype> inicios(m_inicios.size(), 0);
        std::size_t hecho = 0; // records before it are in `texto`
        for (const auto& [k, claves] : otroLargo) {
            const qsizetype desplazamiento = texto.size() - m_inicios[hecho];
            texto.append(QStringView(m_texto).sliced(m_inicios[hecho], m_inicios[k] - m_inicios[hecho]));
            for (std::size_t i = hecho; i < k; ++i) inicios[i] = m_inicios[i] + desplazamiento;
            inicios[k] = texto.size();
            texto.append(claves);
            hecho = k + 1;
        }
        const qsizetype desplazamiento = texto.size() - m_inicios[hecho];
        texto.append(QStringView(m_texto).sliced(m_inicios[hecho], m_texto.size() - m_inicios[hecho]));
        for (std::size_t i = hecho; i < m_inicios.size(); ++i) inicios[i] = m_inicios[i] + desplazamiento;
        m_texto = std::move(texto);
        m_inicios = std::move(inicios);
    }

    // Where the records `cambiados` are kept, when the last search was for `busqueda` over
    // every record of `lista`, in their places; none otherwise.
    std::optional<std::vector<std::size_t>> sitiosDe(const Lista& lista, const QString& busqueda,
                                                     const std::vector<const Registro*>& cambiados) {
        if (!m_hallados || busqueda.isEmpty() || qsizetype(m_entradas.size()) != lista.size())
            return std::nullopt;
        if (minusculas(busqueda) != m_anterior || m_anterior.contains(QChar(0))) return std::nullopt;
        if (m_sitios.size() != m_entradas.size()) {
            m_sitios.clear();
            m_sitios.reserve(m_entradas.size());
            for (std::size_t k = 0; k < m_entradas.size(); ++k)
                m_sitios.emplace(m_entradas[k].r, k);
            if (m_sitios.size() != m_entradas.size()) return std::nullopt; // a record listed twice
        }
        std::vector<std::size_t> ks;
        ks.reserve(cambiados.size());
        for (const Registro* r : cambiados) {
            const auto it = m_sitios.find(r);
            if (it == m_sitios.end() || m_entradas[it->second].r != r ||
                lista.at(qsizetype(it->second)).get() != r)
                return std::nullopt;
            ks.push_back(it->second);
        }
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        return ks;
    }

    // Brings the kept keys up to `lista`; true when anything had changed.
    bool sincronizar(const Lista& lista) {
        bool cambiada = false;
        if (alDiaEnSuSitio(lista, cambiada)) return cambiada;
        const qsizetype n = lista.size();

        // The records already kept reuse their keys unless a field changed.
        std::unordered_map<const Registro*, std::size_t> previa;
        previa.reserve(m_entradas.size());
        for (std::size_t i = 0; i < m_entradas.size(); ++i) previa.emplace(m_entradas[i].r, i);
        std::vector<Entrada> entradas;
        entradas.resize(std::size_t(n));
        std::vector<qsizetype> inicios(std::size_t(n) + 1, 0);
        QString texto;
        texto.reserve(m_texto.size() + 16);
        for (qsizetype j = 0; j < n; ++j) {
            const Registro& r = *lista.at(j);
            Entrada& e = entradas[std::size_t(j)];
            inicios[std::size_t(j)] = texto.size();
            const auto vieja = previa.find(&r);
            if (vieja != previa.end() && igual(m_entradas[vieja->second], r)) {
                const std::size_t v = vieja->second;
                e = std::move(m_entradas[v]);
                texto.append(QStringView(m_texto).sliced(m_inicios[v], m_inicios[v + 1] - m_inicios[v]));
                continue;
            }
            e.r = &r;
            const auto f = m_campos(r);
            for (std::size_t i = 0; i < N; ++i) e.origen[i] = *f[i];
            clavesDe(r, texto);
        }
        inicios[std::size_t(n)] = texto.size();
        m_sitios.clear();
        m_entradas = std::move(entradas);
        m_inicios = std::move(inicios);
        m_texto = std::move(texto);
        return true;
    }

    QStringView claves(std::size_t i) const {
        return QStringView(m_texto).sliced(m_inicios[i], m_inicios[i + 1] - m_inicios[i]);
    }

    // Where q (no NUL in it) next occurs in v from `desde`, or -1.
    static qsizetype buscar(const QStringMatcher& m, QStringView v, QStringView q, qsizetype desde) {
        return q.size() == 1 ? v.indexOf(q.front(), desde) : m.indexIn(v, desde);
    }

    void buscarEnTodo(const QString& q, std::vector<int>& hallados) const {
        const QStringMatcher m(q);
        const QStringView todo(m_texto);
        std::size_t i = 0;
        for (qsizetype p = buscar(m, todo, q, 0); p >= 0;) {
            // The record whose keys hold p; the search goes on at the next record.
            i = std::size_t(std::upper_bound(m_inicios.begin() + qsizetype(i), m_inicios.end(), p) -
                            m_inicios.begin()) -
                1;
            hallados.push_back(int(i));
            ++i;
            if (i + 1 >= m_inicios.size()) break;
            p = buscar(m, todo, q, m_inicios[i]);
        }
    }

    void buscarEntre(const QString& q, const std::vector<int>& antes, std::vector<int>& hallados) const {
        const QStringMatcher m(q);
        for (int i : antes)
            if (buscar(m, claves(std::size_t(i)), q, 0) >= 0) hallados.push_back(i);
    }

    // A search text with a NUL in it could span two keys in the joined text: field by field.
    void buscarCampoACampo(const QString& q, std::vector<int>& hallados) const {
        for (std::size_t i = 0; i < m_entradas.size(); ++i)
            for (const QString& campo : m_entradas[i].origen)
                if (minusculas(campo).contains(q)) {
                    hallados.push_back(int(i));
                    break;
                }
    }

    static constexpr qsizetype kHolgura = 8;
    Campos m_campos;
    std::vector<Entrada> m_entradas;  // in list order
    std::vector<qsizetype> m_inicios; // per record where its keys start in m_texto, then its end
    // The keys of all records, each followed by a NUL (and, after keys rewritten, by more NULs).
    QString m_texto;
    QString m_anterior;               // the previous search text, lower-cased
    // Where each record is kept, made when first needed after the records kept changed.
    std::unordered_map<const Registro*, std::size_t> m_sitios;
    std::shared_ptr<const std::vector<int>> m_hallados; // its result, positions in the list
};
