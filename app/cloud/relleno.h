#pragma once

#include "almacen.h"
#include "lectura.h"
#include "nube.h"
#include "idcompacto.h"
#include "tablaposiciones.h"

#include <model/registros.h>

#include <docstore/json.h>
#include <docstore/types.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Refilling a process-wide list in place from a read or snapshot of its collection: the record
// of a document id that is still there stays the same object and takes the stored fields, new
// ids get new records, records of deleted documents leave the list. Only documents that changed
// are decoded again.
namespace relleno {

// A record decoded ahead of its refill, with its document's id and revision. A load into a held
// list leaves the documents it finds held at their read's revision undecoded: no record, their
// document instead (see decodificarTodos).
template <typename R>
struct Decodificado {
    QString id;
    qint64 rev = 0;
    std::shared_ptr<R> registro;
    const docstore::DocumentSnapshot* doc = nullptr; // while undecoded
};

// A record a loaded list holds, as a load finds it before its read is decoded: the hash of its
// document id, the revision it was placed from and (lists kept newest first) its instant.
struct Tenido {
    size_t hash = 0;
    qint64 rev = 0;
    qint64 instante = 0;
};

namespace detalle {

// f(0), ..., f(k - 1), each on a thread of its own (this one runs f(0)).
template <typename F>
void aLaVez(qsizetype k, F f) {
    std::vector<std::thread> otros;
    for (qsizetype t = 1; t < k; ++t) otros.emplace_back(f, t);
    if (k > 0) f(qsizetype(0));
    for (std::thread& h : otros) h.join();
}

// [0, n) cut into slices of at least `porHilo` elements, one for each of up to eight threads:
// the bounds, 0 first and n last.
inline std::vector<qsizetype> tramosDe(qsizetype n, qsizetype porHilo) {
    const qsizetype hilos = std::max<qsizetype>(
        1, std::min<qsizetype>(std::clamp(int(std::thread::hardware_concurrency()), 1, 8), (n + porHilo - 1) / porHilo));
    const qsizetype parte = (n + hilos - 1) / hilos;
    std::vector<qsizetype> b;
    for (qsizetype t = 0; t < hilos; ++t) b.push_back(std::min(n, t * parte));
    b.push_back(n);
    return b;
}

// f(desde, hasta) over [0, n) in slices on up to eight threads (this one among them), at least
// `porHilo` elements a thread.
template <typename F>
void enHilos(qsizetype n, qsizetype porHilo, F f) {
    const std::vector<qsizetype> b = tramosDe(n, porHilo);
    aLaVez(qsizetype(b.size()) - 1, [&](qsizetype t) { f(b[t], b[t + 1]); });
}

// Sorts slices on several threads, then merges them pairwise, also side by side.
template <typename T, typename Menor>
void ordenarEnHilos(std::vector<T>& v, Menor menor) {
    const std::vector<qsizetype> b = tramosDe(qsizetype(v.size()), 16384);
    const qsizetype k = qsizetype(b.size()) - 1;
    aLaVez(k, [&](qsizetype t) { std::sort(v.begin() + b[t], v.begin() + b[t + 1], menor); });
    for (qsizetype ancho = 1; ancho < k; ancho *= 2) {
        const qsizetype pares = (k + 2 * ancho - 1) / (2 * ancho);
        aLaVez(pares, [&](qsizetype p) {
            const qsizetype t = 2 * p * ancho;
            if (t + ancho >= k) return;
            std::inplace_merge(v.begin() + b[t], v.begin() + b[t + ancho], v.begin() + b[std::min(k, t + 2 * ancho)],
                               menor);
        });
    }
}

} // namespace detalle

// The document id of every record that a refill placed in a list. A record whose key was changed
// on this device (a rename) is known by the id its key now gives. It also knows the record a
// refill placed under each id, and a fingerprint of the list's members as the last refill left
// them, so that a later refill can tell whether anything else put records in the list since.
template <typename R>
class Indice {
public:
    QString idDe(const std::shared_ptr<R>& r, const QString& natural) const {
        const Entrada* e = vivaDe(r.get());
        return e && mismoNatural(*e, natural) ? e->idTexto() : natural;
    }
    // The record came from the store (so its disappearance there is a deletion).
    bool conocido(const R* r) const { return vivaDe(r) != nullptr; }
    // Known to the store under another key than the one it now holds: renamed here, its new
    // document not delivered yet.
    bool renombrado(const R* r, const QString& natural) const {
        const Entrada* e = vivaDe(r);
        return e && !mismoNatural(*e, natural);
    }
    // The record last placed under a document id (null when none or no longer held).
    std::shared_ptr<R> registroDe(const QString& id) const {
        const qint32 k = posicionDeId(id);
        return k < 0 ? nullptr : m_e[k].registro.lock();
    }
    // What registroDe, revisionDe and renombrado tell of the record placed under an id, in one
    // look-up (`natural` gives the key a record's fields hold now).
    struct Colocado {
        std::shared_ptr<R> registro; // null when none is placed under the id or no longer held
        qint64 rev = -1;
        bool renombrado = false;
    };
    template <typename Natural>
    Colocado colocadoEn(const QString& id, Natural natural) const {
        const qint32 k = posicionDeId(id);
        if (k < 0) return {};
        Colocado c{m_e[k].registro.lock(), m_e[k].rev, false};
        if (!c.registro) return {};
        // A held record has one entry, the one found under its id.
        c.renombrado = m_e[k].enRegistros && !mismoNatural(m_e[k], natural(*c.registro));
        return c;
    }
    // The document id a refill placed the record under ("" when none did).
    QString idColocado(const R* r) const {
        const qint32 k = posicionDe(r);
        return k < 0 ? QString() : m_e[k].idTexto();
    }
    // The stored revision the record placed under an id was decoded from (0 when unknown, -1
    // when no record is placed under it).
    qint64 revisionDe(const QString& id) const {
        const qint32 k = posicionDeId(id);
        return k < 0 || m_e[k].registro.expired() ? -1 : m_e[k].rev;
    }
    qsizetype cuantosIds() const { return qsizetype(m_porId.size()); }
    // The records still held that were placed from a known revision, added to `t` in no order:
    // those of up to `cuantos` entries from `desde` on. Answers where to go on (entradas():
    // done). `instante` gives a record's instant (null: none). Entries may move between calls
    // (the index changed): what is missed then is decoded again by the load.
    template <typename Instante>
    qsizetype tenidos(std::vector<Tenido>& t, qsizetype desde, qsizetype cuantos, const Instante& instante) const {
        const qsizetype n = entradas(), hasta = std::min(n, desde + cuantos);
        for (qsizetype i = desde; i < hasta; ++i) {
            // The records lie all over the heap: asked for a few entries ahead.
            if (i + 16 < n) __builtin_prefetch(m_e[size_t(i) + 16].direccion);
            const Entrada& e = m_e[size_t(i)];
            if (!e.enIds || e.rev <= 0) continue;
            const std::shared_ptr<R> r = e.registro.lock();
            if (r) t.push_back({e.hashId(), e.rev, instante ? instante(*r).micros : 0});
        }
        return hasta;
    }
    qsizetype entradas() const { return qsizetype(m_e.size()); }
    // A mark of the refills so far: colocadoDespues tells the ids placed after it.
    qint64 marca() const { return m_veces; }
    // How many times the index was changed: every change goes through its members.
    qint64 cambios() const { return m_cambios; }
    // How many times the index was emptied (the sync started over).
    qint64 vaciados() const { return m_vaciados; }
    // An index made aside that takes the place of `antes`: its counts go on from there.
    void seguirDe(const Indice& antes) {
        m_veces += antes.m_veces;
        m_cambios = antes.m_cambios + 1;
        m_vaciados = antes.m_vaciados;
    }
    bool colocadoDespues(const QString& id, qint64 marca) const {
        const qint32 k = posicionDeId(id);
        return k >= 0 && !m_e[k].registro.expired() && qint64(m_e[k].vez) > marca;
    }
    bool vacio() const { return m_e.empty(); }
    QStringList ids() const {
        QStringList l;
        l.reserve(cuantosIds());
        for (const Entrada& e : m_e)
            if (e.enIds) l.append(e.idTexto());
        return l;
    }
    void anotar(const std::shared_ptr<R>& r, const QString& id, const QString& natural, qint64 rev) {
        qint32 k = posicionDe(r.get());
        if (k >= 0 && m_e[k].registro.expired()) { // another record that lived at this address
            sacarDeRegistros(k);
            k = -1;
        }
        if (k >= 0 && m_e[k].enIds && !m_e[k].idEs(id)) sacarDeIds(k);
        if (const qint32 f = posicionDeId(id); f >= 0 && f != k) {
            const qint32 ultima = qint32(m_e.size()) - 1;
            sacarDeIds(f);
            if (!m_e[f].enRegistros && k == ultima) k = f; // the last entry moved into f's place
            borrarSiSuelta(f);
        }
        if (k < 0) {
            k = qint32(m_e.size());
            m_e.emplace_back(id, r);
            m_porRegistro.poner(hashDe(r.get()), k, hashRegistro());
            m_e[k].enRegistros = true;
        } else if (!m_e[k].idEs(id)) {
            m_e[k].fijarId(id);
        }
        Entrada& e = m_e[k];
        fijarNatural(e, natural);
        e.rev = rev;
        e.vez = quint64(++m_veces);
        if (!e.enIds) {
            m_porId.poner(IdCompacto::hashDe(id), k, hashId());
            e.enIds = true;
        }
        ++m_cambios;
    }
    void quitar(const R* r) {
        const qint32 k = posicionDe(r);
        if (k < 0) return;
        ++m_cambios;
        if (m_e[k].enIds && !m_e[k].registro.expired()) sacarDeIds(k);
        sacarDeRegistros(k);
    }
    // Forgets an id whose record nobody holds any more.
    void olvidar(const QString& id) {
        const qint32 k = posicionDeId(id);
        if (k >= 0 && m_e[k].registro.expired()) {
            sacarDeIds(k);
            borrarSiSuelta(k);
        }
        ++m_cambios;
    }
    // Forgets the records nobody holds any more.
    void podar() {
        ++m_cambios;
        for (qint32 k = qint32(m_e.size()) - 1; k >= 0; --k)
            if (m_e[k].enRegistros && m_e[k].registro.expired()) sacarDeRegistros(k);
    }
    void vaciar() {
        std::vector<Entrada>().swap(m_e);
        m_porRegistro.vaciar();
        m_porId.vaciar();
        m_naturales.clear();
        m_huella = Huella();
        m_colaRenombrados = false;
        ++m_cambios;
        ++m_vaciados;
    }
    void reservar(qsizetype n) {
        m_e.reserve(size_t(n));
        m_porRegistro.reservar(size_t(n), hashRegistro());
        m_porId.reservar(size_t(n), hashId());
    }
    // The records placed in turn, as anotar of each would place them (`natural` gives a record's
    // natural key). Into an empty index the entries are made on several threads and each table
    // takes its positions without a look-up, a repeated id or record found on the way (then
    // the records are placed one by one).
    template <typename Natural>
    void llenar(const QList<Decodificado<R>>& d, const Natural& natural) {
        auto unoAUno = [&] {
            reservar(d.size());
            for (const auto& x : d) anotar(x.registro, x.id, natural(*x.registro), x.rev);
        };
        if (!vacio()) return unoAUno();
        const qsizetype n = d.size();
        struct Hashes {
            size_t id, registro;
        };
        // Room for the records that changes bring in after the load: the first of them would
        // otherwise move every entry on the UI thread.
        const size_t holgura = size_t(n) / 8 + 64;
        std::vector<Entrada> e;
        e.reserve(size_t(n) + holgura);
        e.resize(static_cast<size_t>(n));
        std::vector<Hashes> h(static_cast<size_t>(n));
        std::vector<qint32> otros; // entries whose natural key is another text
        std::mutex otrosCerrojo;
        detalle::enHilos(n, 16384, [&](qsizetype desde, qsizetype hasta) {
            for (qsizetype k = desde; k < hasta; ++k) {
                if (k + 8 < hasta) { // the ids and the records' shared counts lie all over the heap
                    const Decodificado<R>& y = d.at(k + 8);
                    __builtin_prefetch(y.id.constData());
                    // (the count is made with the record, just before it)
                    __builtin_prefetch(reinterpret_cast<const void*>(quintptr(y.registro.get()) - 16), 1);
                }
                const Decodificado<R>& x = d.at(k);
                Entrada& en = e[size_t(k)];
                en.fijarId(x.id);
                en.direccion = x.registro.get();
                en.registro = x.registro;
                en.rev = x.rev;
                en.vez = quint64(m_veces + k + 1);
                en.enRegistros = 1;
                en.enIds = 1;
                en.natural = claseDeNatural(en, natural(*x.registro));
                if (en.natural == kOtroNatural) {
                    const std::lock_guard<std::mutex> g(otrosCerrojo);
                    otros.push_back(qint32(k));
                }
                h[size_t(k)] = {IdCompacto::hashDe(x.id), hashDe(en.direccion)};
            }
        });
        m_e = std::move(e);
        m_porRegistro.reservar(size_t(n) + holgura, hashRegistro());
        m_porId.reservar(size_t(n) + holgura, hashId());
        // The two tables side by side, each on a thread.
        bool repetido[2] = {false, false};
        detalle::aLaVez(2, [&](qsizetype t) {
            for (qint32 k = 0; k < qint32(n) && !repetido[t]; ++k) {
                const Hashes& hk = h[size_t(k)];
                repetido[t] = t == 0 ? !m_porRegistro.ponerSiFalta(
                                           hk.registro, k,
                                           [&](qint32 j) {
                                               return h[size_t(j)].registro == hk.registro &&
                                                      m_e[j].direccion == m_e[k].direccion;
                                           },
                                           hashRegistro())
                                     : !m_porId.ponerSiFalta(
                                           hk.id, k,
                                           [&](qint32 j) { return h[size_t(j)].id == hk.id && m_e[j].idEs(d.at(k).id); },
                                           hashId());
            }
        });
        if (repetido[0] || repetido[1]) {
            std::vector<Entrada>().swap(m_e);
            m_porRegistro.vaciar();
            m_porId.vaciar();
            return unoAUno();
        }
        for (const qint32 k : otros) m_naturales.insert(m_e[k].direccion, natural(*d.at(k).registro));
        m_veces += n;
        m_cambios += n;
    }

    // The members of a list, whatever their order: their count and two sums of their addresses.
    struct Huella {
        qsizetype n = 0;
        quint64 suma = 0, mezcla = 0;
        void poner(const void* p) { cambiar(p, 1); }
        void sacar(const void* p) { cambiar(p, -1); }
        bool operator==(const Huella&) const = default;

    private:
        void cambiar(const void* p, int signo) {
            const quint64 v = quint64(quintptr(p));
            quint64 h = v * 0x9E3779B97F4A7C15ull; // the address spread over the word
            h ^= h >> 29;
            n += signo;
            suma += signo * v;
            mezcla += signo * h;
        }
    };
    static Huella huellaDe(const QList<std::shared_ptr<R>>& lista) {
        Huella h;
        for (const auto& r : lista) h.poner(r.get());
        return h;
    }
    // What the last refill left in the list; anything added or taken out since changes it.
    void fijarHuella(const Huella& h) { m_huella = h; }
    const Huella& huella() const { return m_huella; }
    // The last whole refill left renamed records after the stored ones (the list is then not in
    // ascending document id order).
    void fijarColaRenombrados(bool c) { m_colaRenombrados = c; }
    bool colaRenombrados() const { return m_colaRenombrados; }

private:
    // The natural key a record had when placed: none, its id (the usual case), or another text,
    // kept apart.
    enum Natural : quint8 { kSinNatural, kNaturalEsId, kOtroNatural };
    // One record the index knows, found by its address (while `enRegistros`) and by the id it
    // was placed under (while `enIds`). A record placed under an id that another record then
    // took keeps its entry by address only; an id whose record left by address keeps its entry
    // by id only.
    struct Entrada {
        IdCompacto id;
        const R* direccion = nullptr;
        std::weak_ptr<R> registro; // also keeps the address from being reused while listed here
        qint64 rev = 0;
        quint64 vez : 59 = 0;      // the marca() that placing it gave
        quint64 enRegistros : 1 = 0;
        quint64 enIds : 1 = 0;
        quint64 natural : 2 = kSinNatural;
        quint64 corto : 1 = 1;     // `id` kept in place (also when it holds nothing)

        Entrada() = default;
        Entrada(const QString& i, const std::shared_ptr<R>& r) : direccion(r.get()), registro(r) { fijarId(i); }
        Entrada(Entrada&& o) noexcept { *this = std::move(o); }
        Entrada& operator=(Entrada&& o) noexcept {
            if (this == &o) return *this;
            id.soltar(corto);
            id.tomar(o.id, o.corto);
            corto = o.corto;
            o.corto = 1;
            direccion = o.direccion;
            registro = std::move(o.registro);
            rev = o.rev;
            vez = o.vez;
            enRegistros = o.enRegistros;
            enIds = o.enIds;
            natural = o.natural;
            return *this;
        }
        ~Entrada() { id.soltar(corto); }
        void fijarId(const QString& i) {
            id.soltar(corto);
            corto = id.poner(i);
        }
        QString idTexto() const { return id.texto(corto); }
        bool idEs(QStringView i) const { return id.igual(i, corto); }
        size_t hashId() const { return id.hash(corto); }
    };
    static_assert(sizeof(Entrada) == 64);

    static size_t hashDe(const R* r) {
        const quint64 h = quint64(quintptr(r)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
    }
    auto hashRegistro() const {
        return [this](qint32 k) { return hashDe(m_e[k].direccion); };
    }
    auto hashId() const {
        return [this](qint32 k) { return m_e[k].hashId(); };
    }
    qint32 posicionDe(const R* r) const {
        return m_porRegistro.buscar(hashDe(r), [&](qint32 k) { return m_e[k].direccion == r; });
    }
    qint32 posicionDeId(const QString& id) const {
        return m_porId.buscar(IdCompacto::hashDe(id), [&](qint32 k) { return m_e[k].idEs(id); });
    }
    // The entry of a record still held.
    const Entrada* vivaDe(const R* r) const {
        const qint32 k = posicionDe(r);
        return k < 0 || m_e[k].registro.expired() ? nullptr : &m_e[k];
    }
    bool mismoNatural(const Entrada& e, const QString& natural) const {
        switch (e.natural) {
        case kSinNatural: return natural.isEmpty();
        case kNaturalEsId: return e.idEs(natural);
        default: return m_naturales.value(e.direccion) == natural;
        }
    }
    // How an entry keeps a record's natural key: none, the id itself, or another text (kept in
    // m_naturales).
    static Natural claseDeNatural(const Entrada& e, const QString& natural) {
        return natural.isEmpty() ? kSinNatural : e.idEs(natural) ? kNaturalEsId : kOtroNatural;
    }
    void fijarNatural(Entrada& e, const QString& natural) {
        if (e.natural == kOtroNatural) m_naturales.remove(e.direccion);
        e.natural = claseDeNatural(e, natural);
        if (e.natural == kOtroNatural) m_naturales.insert(e.direccion, natural);
    }
    void sacarDeIds(qint32 k) {
        m_porId.quitar(m_e[k].hashId(), k, hashId());
        m_e[k].enIds = false;
    }
    void sacarDeRegistros(qint32 k) {
        Entrada& e = m_e[k];
        if (e.natural == kOtroNatural) m_naturales.remove(e.direccion);
        e.natural = kSinNatural;
        m_porRegistro.quitar(hashDe(e.direccion), k, hashRegistro());
        e.enRegistros = false;
        borrarSiSuelta(k);
    }
    // An entry found by neither address nor id goes; the last entry takes its place.
    void borrarSiSuelta(qint32 k) {
        if (m_e[k].enRegistros || m_e[k].enIds) return;
        const qint32 ultima = qint32(m_e.size()) - 1;
        if (k != ultima) {
            Entrada& u = m_e[ultima];
            if (u.enRegistros) m_porRegistro.renumerar(hashDe(u.direccion), ultima, k);
            if (u.enIds) m_porId.renumerar(u.hashId(), ultima, k);
            m_e[k] = std::move(u);
        }
        m_e.pop_back();
    }

    std::vector<Entrada> m_e;
    TablaPosiciones m_porRegistro;
    TablaPosiciones m_porId;
    QHash<const R*, QString> m_naturales; // of the entries whose natural key is another text
    Huella m_huella;
    bool m_colaRenombrados = false;
    qint64 m_veces = 0;
    qint64 m_cambios = 0;
    qint64 m_vaciados = 0;
};

// How one kind of record is refilled.
template <typename R>
struct Reglas {
    // The id a record's own fields give ("" when the store generates it).
    std::function<QString(const R&)> natural;
    // Overwrites every field from the document.
    std::function<void(R&, const QString& id, const docstore::Map&)> decodificar;
    // The list's order (null, and no `instante`: as the store delivers the documents).
    std::function<bool(const R&, const R&)> antes;
    // Records with photos: the key their photo list is carried under, and the list itself.
    std::function<QString(const R&)> claveFotos;
    std::function<ListaFotos&(R&)> fotos;
    // Lists kept newest first: the instant they are ordered by (then `antes` is null).
    std::function<FechaHora(const R&)> instante;
};

// Whether a goes before b in the list's order.
template <typename R>
bool precede(const Reglas<R>& reglas, const R& a, const R& b) {
    return reglas.instante ? reglas.instante(a) > reglas.instante(b) : reglas.antes(a, b);
}

// A stable sort newest first on the instants in `claves` (one per element, in its order); large
// lists on several threads.
template <typename T>
void ordenarPorClaves(QList<T>& l, const std::vector<qint64>& claves) {
    const qsizetype n = l.size();
    std::vector<std::pair<qint64, qsizetype>> c(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) c[size_t(i)] = {claves[size_t(i)], i};
    // Equal instants keep their order: the position decides.
    detalle::ordenarEnHilos(c, [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    QList<T> orden(n);
    T* o = orden.data();
    T* de = l.data();
    detalle::enHilos(n, 16384, [&](qsizetype desde, qsizetype hasta) {
        for (qsizetype j = desde; j < hasta; ++j) o[j] = std::move(de[c[size_t(j)].second]);
    });
    l = std::move(orden);
}

// A stable sort into the list's order; `registro` gives the record of an element. Newest-first
// lists are sorted on their instants, each read once.
template <typename R, typename T, typename F>
void ordenarPor(QList<T>& l, const Reglas<R>& reglas, F registro) {
    if (reglas.instante) {
        std::vector<qint64> claves(size_t(l.size()));
        for (qsizetype i = 0; i < l.size(); ++i) claves[size_t(i)] = reglas.instante(registro(l.at(i))).micros;
        ordenarPorClaves(l, claves);
    } else if (reglas.antes) {
        std::stable_sort(l.begin(), l.end(), [&](const T& a, const T& b) { return reglas.antes(registro(a), registro(b)); });
    }
}

// Documents come in ascending id order (the store's guarantee for queries without an order);
// finds one by id.
inline const docstore::DocumentSnapshot* buscar(const QList<docstore::DocumentSnapshot>& docs, const QString& id) {
    auto it = std::lower_bound(docs.cbegin(), docs.cend(), id,
                               [](const docstore::DocumentSnapshot& d, const QString& v) { return d.id < v; });
    return it != docs.cend() && it->id == id ? &*it : nullptr;
}

// The ids in which the documents differ from what the refills placed: documents at another
// revision than the record placed under their id (or with none placed), and ids placed whose
// document is gone. A list loaded a moment ago is not decoded again when its listener opens.
template <typename R>
QStringList distintos(const Indice<R>& indice, const QList<docstore::DocumentSnapshot>& docs) {
    QStringList r;
    qsizetype colocados = 0;
    for (const auto& d : docs) {
        const qint64 rev = indice.revisionDe(d.id);
        if (rev >= 0) ++colocados;
        if (rev <= 0 || rev != d.rev) r.append(d.id);
    }
    if (indice.cuantosIds() > colocados)
        for (const QString& id : indice.ids())
            if (!buscar(docs, id)) r.append(id);
    return r;
}

template <typename R>
void ordenar(QList<std::shared_ptr<R>>& l, const Reglas<R>& reglas) {
    ordenarPor(l, reglas, [](const std::shared_ptr<R>& r) -> const R& { return *r; });
}

template <typename R>
void soltar(Indice<R>& indice, const std::shared_ptr<R>& r) {
    if (indice.conocido(r.get())) nube::retirar(r);
    indice.quitar(r.get());
}

// The records of a list by the document id the index knows them under. A list holds one record
// per document id, whoever put it there: when a screen inserted its own record for an id that a
// refill had already placed, the placed record stays (screens hold it) and the other is a
// duplicate that the refill drops; among records no refill placed, the first of the id stays.
template <typename R>
QHash<QString, std::shared_ptr<R>> porIdDe(const QList<std::shared_ptr<R>>& lista, const Indice<R>& indice,
                                           const Reglas<R>& reglas) {
    QHash<QString, std::shared_ptr<R>> porId;
    porId.reserve(lista.size());
    for (const auto& r : lista) {
        const QString id = indice.idDe(r, reglas.natural(*r));
        if (id.isEmpty()) continue;
        auto it = porId.find(id);
        if (it == porId.end())
            porId.insert(id, r);
        else if (indice.registroDe(id) == r)
            *it = r; // the placed record wins over one put in before it
    }
    return porId;
}

// The whole list from the documents, in their order (then sorted). With `cambiados`, documents
// outside it keep their record as it is; without, every document is decoded. With
// `llevarFotos`, decoded records take the photo list that a record of the same key held.
template <typename R>
void rellenarTodo(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, const QList<docstore::DocumentSnapshot>& docs,
                  const QStringList* cambiados, const Reglas<R>& reglas, bool llevarFotos) {
    QHash<QString, std::shared_ptr<R>> porId = porIdDe(lista, indice, reglas);
    QHash<QString, ListaFotos> fotosPorClave;
    if (llevarFotos && reglas.fotos)
        for (const auto& r : lista) fotosPorClave.insert(reglas.claveFotos(*r), reglas.fotos(*r));
    QSet<QString> cambio;
    if (cambiados) cambio = QSet<QString>(cambiados->cbegin(), cambiados->cend());
    QList<std::shared_ptr<R>> nueva;
    nueva.reserve(docs.size());
    for (const auto& d : docs) {
        std::shared_ptr<R> r = porId.take(d.id);
        if (!r || !cambiados || cambio.contains(d.id)) {
            if (!r) r = std::make_shared<R>();
            reglas.decodificar(*r, d.id, d.data);
            if (llevarFotos && reglas.fotos) {
                auto f = fotosPorClave.constFind(reglas.claveFotos(*r));
                if (f != fotosPorClave.constEnd()) reglas.fotos(*r) = *f;
            }
        }
        indice.anotar(r, d.id, reglas.natural(*r), d.rev);
        nueva.append(std::move(r));
    }
    bool cola = false;
    for (auto it = porId.cbegin(); it != porId.cend(); ++it) {
        const std::shared_ptr<R>& r = it.value();
        if (cambiados && !cambio.contains(it.key()) && indice.renombrado(r.get(), reglas.natural(*r))) {
            nueva.append(r); // stays until its new document arrives
            cola = true;
        } else {
            soltar(indice, r);
        }
    }
    ordenar(nueva, reglas);
    lista = std::move(nueva);
    indice.fijarHuella(Indice<R>::huellaDe(lista));
    indice.fijarColaRenombrados(cola);
}

namespace detalle {

// Beyond this many changed ids one pass over the list costs less than moving each.
inline constexpr qsizetype kPocos = 64;

// The changed ids once each, in the order given; `cambio` gets the same set.
inline QStringList unaVez(const QStringList& cambiados, QSet<QString>& cambio) {
    QStringList orden;
    cambio.reserve(cambiados.size());
    for (const QString& id : cambiados)
        if (!cambio.contains(id)) {
            cambio.insert(id);
            orden.append(id);
        }
    return orden;
}

// Where a record sits in its ordered list (-1 when it is not there). Searched by its place in
// the order, then by address when the list is not in order after all.
template <typename R>
qsizetype posicionDe(const QList<std::shared_ptr<R>>& lista, const R* r, const Reglas<R>& reglas) {
    auto desde = std::lower_bound(lista.cbegin(), lista.cend(), r,
                                  [&](const std::shared_ptr<R>& a, const R* v) { return precede(reglas, *a, *v); });
    for (auto it = desde; it != lista.cend() && !precede(reglas, *r, **it); ++it)
        if (it->get() == r) return it - lista.cbegin();
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista.at(i).get() == r) return i;
    return -1;
}

// The record of a changed id decoded again from its document (the same object when there was
// one), or null when its document is gone: then the record leaves the index.
template <typename R>
std::shared_ptr<R> deNuevo(Indice<R>& indice, const QList<docstore::DocumentSnapshot>& docs, const QString& id,
                           std::shared_ptr<R> r, const Reglas<R>& reglas) {
    const docstore::DocumentSnapshot* d = buscar(docs, id);
    if (!d) {
        if (r) soltar(indice, r);
        return nullptr;
    }
    if (!r) r = std::make_shared<R>();
    reglas.decodificar(*r, d->id, d->data);
    indice.anotar(r, d->id, reglas.natural(*r), d->rev);
    return r;
}

// The merge of the whole list: records of changed ids are taken out, decoded again and merged
// back in order. Records that no refill placed (made here, not stored yet) leave the list: the
// store's copy comes as its own document.
template <typename R>
void rellenarCambiosTodos(QList<std::shared_ptr<R>>& lista, Indice<R>& indice,
                          const QList<docstore::DocumentSnapshot>& docs, const QStringList& orden,
                          const QSet<QString>& cambio, const Reglas<R>& reglas) {
    QHash<QString, std::shared_ptr<R>> porId = porIdDe(lista, indice, reglas);
    QList<std::shared_ptr<R>> quedan;
    quedan.reserve(lista.size());
    for (const auto& r : lista) {
        const QString id = indice.idDe(r, reglas.natural(*r));
        if (id.isEmpty() || porId.value(id) != r) continue; // not stored yet, or a second record of its id
        if (!indice.conocido(r.get()) && !buscar(docs, id)) continue; // made here, its document not there yet
        if (!cambio.contains(id)) quedan.append(r);
    }
    QList<std::shared_ptr<R>> nuevos;
    for (const QString& id : orden) {
        std::shared_ptr<R> r = porId.take(id);
        if ((r = deNuevo(indice, docs, id, std::move(r), reglas))) nuevos.append(std::move(r));
    }
    ordenar(nuevos, reglas);
    QList<std::shared_ptr<R>> nueva;
    nueva.reserve(quedan.size() + nuevos.size());
    auto menor = [&](const auto& a, const auto& b) { return precede(reglas, *a, *b); };
    std::merge(std::make_move_iterator(quedan.begin()), std::make_move_iterator(quedan.end()),
               std::make_move_iterator(nuevos.begin()), std::make_move_iterator(nuevos.end()),
               std::back_inserter(nueva), menor);
    lista = std::move(nueva);
}

} // namespace detalle

// Only what changed: records of changed ids are taken out, decoded again and put back in the
// ordered list. For the long time-ordered lists, where a change must cost what changed: while the
// list holds just what the last refill left there, a few changed ids are each found through the
// index and moved in place; otherwise the whole list is merged again.
template <typename R>
void rellenarCambios(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, const QList<docstore::DocumentSnapshot>& docs,
                     const QStringList& cambiados, const Reglas<R>& reglas) {
    QSet<QString> cambio;
    const QStringList orden = detalle::unaVez(cambiados, cambio);
    typename Indice<R>::Huella huella = indice.huella();
    bool enSuSitio = cambio.size() <= detalle::kPocos && Indice<R>::huellaDe(lista) == huella;
    // Records found for the changed ids, with where they sit.
    QList<std::pair<QString, std::shared_ptr<R>>> hallados;
    if (enSuSitio) {
        for (const QString& id : orden) {
            std::shared_ptr<R> r = indice.registroDe(id);
            if (r && (indice.renombrado(r.get(), reglas.natural(*r)) || detalle::posicionDe(lista, r.get(), reglas) < 0)) {
                enSuSitio = false; // renamed here, or the index and the list disagree: merge
                break;
            }
            hallados.append({id, std::move(r)});
        }
    }
    if (!enSuSitio) {
        detalle::rellenarCambiosTodos(lista, indice, docs, orden, cambio, reglas);
        indice.fijarHuella(Indice<R>::huellaDe(lista));
        return;
    }
    for (auto& [id, r] : hallados) {
        if (r) {
            lista.removeAt(detalle::posicionDe(lista, r.get(), reglas));
            huella.sacar(r.get());
        }
        r = detalle::deNuevo(indice, docs, id, std::move(r), reglas);
        if (!r) continue;
        auto donde = std::upper_bound(lista.cbegin(), lista.cend(), r, [&](const auto& a, const auto& b) {
            return precede(reglas, *a, *b);
        });
        huella.poner(r.get());
        lista.insert(donde - lista.cbegin(), std::move(r));
    }
    indice.fijarHuella(huella);
}

namespace detalle {

// Where the record placed under `id` sits in a list kept in ascending document id order (-1
// when it is not there). Also where a new record of that id goes (`insertar`).
template <typename R>
qsizetype posicionPorId(const QList<std::shared_ptr<R>>& lista, const Indice<R>& indice, const QString& id) {
    auto it = std::lower_bound(lista.cbegin(), lista.cend(), id, [&](const std::shared_ptr<R>& a, const QString& v) {
        return indice.idColocado(a.get()) < v;
    });
    return it - lista.cbegin();
}

} // namespace detalle

// As rellenarTodo with `cambiados`, for lists kept in the store's order (ascending document
// id, no `antes` nor `instante`), at the cost of what changed: while the list holds just what
// the last refill left there, in id order, each changed record is found by binary search on
// its id, takes its document's fields in place (the same object, its photos carried) or leaves,
// and a new id's record goes where its id sorts. Anything else (many ids, records put in or
// taken out by screens, a rename made here, a photo key that a document moved to another
// record) takes the whole refill.
template <typename R>
void rellenarPorId(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, const QList<docstore::DocumentSnapshot>& docs,
                   const QStringList& cambiados, const Reglas<R>& reglas, bool llevarFotos) {
    auto entero = [&] { rellenarTodo(lista, indice, docs, &cambiados, reglas, llevarFotos); };
    QSet<QString> cambio;
    const QStringList orden = detalle::unaVez(cambiados, cambio);
    typename Indice<R>::Huella huella = indice.huella();
    if (cambio.size() > detalle::kPocos || indice.colaRenombrados() || Indice<R>::huellaDe(lista) != huella)
        return entero();
    const bool fotos = llevarFotos && bool(reglas.fotos);
    struct Plan {
        QString id;
        std::shared_ptr<R> registro;             // the one placed under the id, or null
        const docstore::DocumentSnapshot* doc;   // null when the document is gone
        std::shared_ptr<R> nuevo;                // its fields decoded from the document
    };
    QList<Plan> planes;
    QHash<QString, ListaFotos> fotosPorClave; // of the records this refill touches
    for (const QString& id : orden) {
        std::shared_ptr<R> r = indice.registroDe(id);
        if (r) {
            if (indice.renombrado(r.get(), reglas.natural(*r))) return entero();
            const qsizetype i = detalle::posicionPorId(lista, indice, id);
            if (i >= lista.size() || lista.at(i) != r) return entero(); // the list is not in id order
            if (fotos) fotosPorClave.insert(reglas.claveFotos(*r), reglas.fotos(*r));
        }
        const docstore::DocumentSnapshot* d = buscar(docs, id);
        std::shared_ptr<R> nuevo;
        if (d) {
            nuevo = std::make_shared<R>();
            reglas.decodificar(*nuevo, d->id, d->data);
            // The photos go by key: a document whose key moved takes the whole refill.
            if (fotos && r && reglas.claveFotos(*nuevo) != reglas.claveFotos(*r)) return entero();
        }
        planes.append({id, std::move(r), d, std::move(nuevo)});
    }
    for (Plan& p : planes) {
        if (p.registro && !p.doc) {
            lista.removeAt(detalle::posicionPorId(lista, indice, p.id));
            huella.sacar(p.registro.get());
            soltar(indice, p.registro);
            continue;
        }
        if (!p.doc) continue;
        if (fotos) {
            auto f = fotosPorClave.constFind(reglas.claveFotos(*p.nuevo));
            if (f != fotosPorClave.constEnd()) reglas.fotos(*p.nuevo) = *f;
        }
        std::shared_ptr<R> r = std::move(p.registro);
        const bool nuevo = !r;
        if (nuevo) r = std::move(p.nuevo);
        else *r = std::move(*p.nuevo);
        indice.anotar(r, p.id, reglas.natural(*r), p.doc->rev);
        if (nuevo) {
            huella.poner(r.get());
            lista.insert(detalle::posicionPorId(lista, indice, p.id), std::move(r));
        }
    }
    indice.fijarHuella(huella);
}

// The records read straight from a document's stored text (the long lists' full load): the
// same decoder as from the map.
inline void leerDoc(Movimiento& r, const QString&, const lectura::Doc& d) { r = Nube::_movDeDoc(d); }
inline void leerDoc(RegistroProduccion& r, const QString& id, const lectura::Doc& d) { r = Nube::_prodDeDoc(d, id); }
inline void leerDoc(EdicionTurno& r, const QString&, const lectura::Doc& d) { r = Nube::_edicionDeDoc(d); }
inline void leerDoc(OrdenProduccion& r, const QString& id, const lectura::Doc& d) { r = Nube::_ordenDeDoc(id, d); }
inline void leerDoc(EventoOperador& r, const QString&, const lectura::Doc& d) { r = Nube::_eventoDeDoc(d); }

// A document's stored text into a record (read in place where the record kind reads so, else
// through its map); false when the text cannot be read.
template <typename R>
bool decodificarTexto(R& r, const QString& id, QByteArrayView json, const Reglas<R>& reglas) {
    if constexpr (requires(const lectura::Doc& l) { leerDoc(r, id, l); }) {
        const std::optional<docstore::JsonObject> o = docstore::JsonObject::parse(json);
        if (o) leerDoc(r, id, lectura::Doc(*o));
        return o.has_value();
    } else {
        const std::optional<docstore::Map> m = docstore::decodeJson(json);
        if (m) reglas.decodificar(r, id, *m);
        return m.has_value();
    }
}

// One document into a record: from its map, or from its stored text.
template <typename R>
void decodificarUno(R& r, const docstore::DocumentSnapshot& d, const Reglas<R>& reglas) {
    if (d.json.isEmpty()) {
        reglas.decodificar(r, d.id, d.data);
        return;
    }
    // The store hands only texts it can read: an unreadable one reads as an empty document.
    if (!decodificarTexto(r, d.id, QByteArrayView(d.json), reglas))
        reglas.decodificar(r, d.id, docstore::Map());
}

// A read's documents made into new records by the store as their rows arrive, so that the read
// never holds its texts whole (docstore::Query::decodedBy): decodificarTodos takes them as made.
template <typename R>
class DecodificadorDe final : public docstore::TextDecoder {
public:
    explicit DecodificadorDe(const Reglas<R>& reglas)
        : m_reglas(reglas) {}
    std::shared_ptr<void> decode(const QString& id, QByteArrayView json) const override {
        auto r = std::make_shared<R>();
        if (!decodificarTexto(*r, id, json, m_reglas)) return nullptr;
        return r;
    }

private:
    const Reglas<R>& m_reglas; // the list's, which live as long as the program
};

// Whether a load into a held list may leave documents undecoded: not in an order of the
// records' own fields, which needs every record to sort.
template <typename R>
bool dejaSinDecodificar(const Reglas<R>& reglas) {
    return !reglas.antes;
}

// Every document decoded into a new record, then put in the list's order exactly as
// rellenarTodo orders them (documents' order, then the stable sort). Reads no list, so it may
// run away from the UI thread; large reads are decoded in slices on several threads.
// A load into a held list gives what the list held when the read arrived (`tenidos`): a
// document held at its read's revision is left undecoded, in its place by the held record's
// instant, for placing to take the held record (or to decode it then, should it find otherwise:
// decodificarSiFalta). `docs` must then outlive the answer. Lists in an order of their own
// (`antes`) are decoded whole. A document the store made into its record already
// (DecodificadorDe) is taken as it is.
template <typename R>
QList<Decodificado<R>> decodificarTodos(const QList<docstore::DocumentSnapshot>& docs, const Reglas<R>& reglas,
                                        std::vector<Tenido> tenidos = {}) {
    const qsizetype n = docs.size();
    QList<Decodificado<R>> out(n);
    Decodificado<R>* o = out.data();
    const bool saltar = !tenidos.empty() && dejaSinDecodificar(reglas);
    if (saltar) detalle::ordenarEnHilos(tenidos, [](const Tenido& a, const Tenido& b) { return a.hash < b.hash; });
    auto tenido = [&](const docstore::DocumentSnapshot& d) -> const Tenido* {
        if (!saltar || d.rev <= 0) return nullptr;
        const size_t h = IdCompacto::hashDe(d.id);
        auto it = std::lower_bound(tenidos.cbegin(), tenidos.cend(), h, [](const Tenido& t, size_t v) { return t.hash < v; });
        for (; it != tenidos.cend() && it->hash == h; ++it)
            if (it->rev == d.rev) return &*it;
        return nullptr;
    };
    // Newest-first lists: each record's instant taken while it is at hand, for the sort.
    std::vector<qint64> claves(reglas.instante ? size_t(n) : 0);
    auto tramo = [&](qsizetype desde, qsizetype hasta) {
        for (qsizetype i = desde; i < hasta; ++i) {
            const docstore::DocumentSnapshot& d = docs.at(i);
            std::shared_ptr<R> r = std::static_pointer_cast<R>(d.made);
            if (!r) {
                if (const Tenido* t = tenido(d)) {
                    if (reglas.instante) claves[size_t(i)] = t->instante;
                    o[i] = {d.id, d.rev, nullptr, &d};
                    continue;
                }
                r = std::make_shared<R>();
                decodificarUno(*r, d, reglas);
            }
            if (reglas.instante) claves[size_t(i)] = reglas.instante(*r).micros;
            o[i] = {d.id, d.rev, std::move(r)};
        }
    };
    detalle::enHilos(n, 4096, tramo);
    if (reglas.instante) ordenarPorClaves(out, claves);
    else if (!saltar) ordenarPor(out, reglas, [](const Decodificado<R>& d) -> const R& { return *d.registro; });
    return out;
}

// Decodes a document that decodificarTodos left undecoded; answers whether it had to.
template <typename R>
bool decodificarSiFalta(Decodificado<R>& d, const Reglas<R>& reglas) {
    if (d.registro) return false;
    d.registro = std::make_shared<R>();
    decodificarUno(*d.registro, *d.doc, reglas);
    d.doc = nullptr;
    return true;
}

namespace detalle {

// A held record takes a load's fields; it keeps its photos until the photo documents say
// otherwise.
template <typename R>
void tomarCampos(R& r, R&& nuevo, const Reglas<R>& reglas) {
    ListaFotos fotos;
    if (reglas.fotos) fotos = reglas.fotos(r);
    r = std::move(nuevo);
    if (reglas.fotos) reglas.fotos(r) = std::move(fotos);
}

// Records placed after a load's read began, which the read does not hold, merged into the
// load's ordered list where the list's order puts them.
template <typename R>
void juntar(QList<std::shared_ptr<R>>& lista, QList<std::shared_ptr<R>> despues, const Indice<R>& indice,
            const Reglas<R>& reglas) {
    if (despues.isEmpty()) return;
    const bool porOrden = reglas.instante || reglas.antes;
    auto menor = [&](const std::shared_ptr<R>& a, const std::shared_ptr<R>& b) {
        return porOrden ? precede(reglas, *a, *b) : indice.idColocado(a.get()) < indice.idColocado(b.get());
    };
    std::stable_sort(despues.begin(), despues.end(), menor);
    QList<std::shared_ptr<R>> juntas;
    juntas.reserve(lista.size() + despues.size());
    std::merge(std::make_move_iterator(lista.begin()), std::make_move_iterator(lista.end()),
               std::make_move_iterator(despues.begin()), std::make_move_iterator(despues.end()),
               std::back_inserter(juntas), menor);
    lista = std::move(juntas);
}

} // namespace detalle

// The whole list from records that decodificarTodos made: as rellenarTodo without `cambiados`
// and without carrying photos. A record of an id still there stays the same object and takes
// the new fields (unless it was placed from the read's revision). What a snapshot placed after
// `desde` (the index's marca() when the read began) is not undone by the older read: a record
// at a later revision than the read's stays as it is, one whose document the read does not hold
// stays in the list (its listener tells of its deletion, if it was deleted). Answers the
// previous list, for the caller to let go of.
template <typename R>
QList<std::shared_ptr<R>> colocarTodo(QList<std::shared_ptr<R>>& lista, Indice<R>& indice,
                                      QList<Decodificado<R>>& decodificados, const Reglas<R>& reglas,
                                      qint64 desde = std::numeric_limits<qint64>::max()) {
    QHash<QString, std::shared_ptr<R>> porId = porIdDe(lista, indice, reglas);
    // A record placed under the id, at a later revision than `rev` (known revisions only).
    auto masNuevo = [&](const QString& id, const std::shared_ptr<R>& r, qint64 rev) {
        return rev > 0 && indice.registroDe(id) == r && indice.revisionDe(id) > rev;
    };
    // The record placed under the id from revision `rev` itself.
    auto deEsaRevision = [&](const QString& id, const std::shared_ptr<R>& r, qint64 rev) {
        return rev > 0 && indice.registroDe(id) == r && indice.revisionDe(id) == rev;
    };
    QList<std::shared_ptr<R>> nueva;
    nueva.reserve(decodificados.size());
    QSet<QString> presentes;
    presentes.reserve(decodificados.size());
    bool reordenar = false;
    for (Decodificado<R>& x : decodificados) {
        auto& [id, rev, nuevo, doc] = x;
        std::shared_ptr<R> r = porId.take(id);
        if (r && masNuevo(id, r, rev)) {
            reordenar = true; // changed since the read: kept as the snapshot left it
        } else if (r && (r == nuevo || deEsaRevision(id, r, rev))) {
            // took its fields already (Colocador), or was placed from that revision
            indice.anotar(r, id, reglas.natural(*r), rev);
        } else {
            // (one left undecoded may stand where the held record's instant put it)
            if (decodificarSiFalta(x, reglas)) reordenar = true;
            if (r) detalle::tomarCampos(*r, std::move(*nuevo), reglas);
            else r = std::move(nuevo);
            indice.anotar(r, id, reglas.natural(*r), rev);
        }
        presentes.insert(id);
        nueva.append(std::move(r));
    }
    // Records of documents that are gone leave the list and are never written back, also those
    // that only a screen still holds; those stored since the read stay, in their place.
    if (reordenar) ordenar(nueva, reglas);
    QList<std::shared_ptr<R>> despues;
    for (auto it = porId.cbegin(); it != porId.cend(); ++it) {
        if (indice.registroDe(it.key()) == it.value() && indice.colocadoDespues(it.key(), desde)) {
            despues.append(it.value());
            presentes.insert(it.key());
        } else {
            soltar(indice, it.value());
        }
    }
    detalle::juntar(nueva, std::move(despues), indice, reglas);
    for (const QString& id : indice.ids()) {
        if (presentes.contains(id)) continue;
        if (std::shared_ptr<R> r = indice.registroDe(id)) soltar(indice, r);
        else indice.olvidar(id);
    }
    indice.podar();
    lista.swap(nueva);
    indice.fijarHuella(Indice<R>::huellaDe(lista));
    indice.fijarColaRenombrados(false);
    return nueva;
}

// A full load's list and index made aside, away from the UI thread, from records that
// decodificarTodos made: what colocarTodo gives into an empty list. The decoded records stay
// for colocarTodo in case the list is no longer empty when they are put in.
template <typename R>
struct Colocada {
    QList<Decodificado<R>> decodificados;
    // The list made aside; with only the records made (colocarSobre), empty room for the list
    // that a Colocador makes of them. A load's long blocks are taken on the thread pool, not on
    // the UI thread: the allocator gives memory back to the system on the thread that took it,
    // what was freed there lately all in one go, and the next load frees these blocks (the UI
    // thread was held 10 ms and more giving back 20-30 MB of them in a load over a loaded plant).
    QList<std::shared_ptr<R>> lista;
    Indice<R> indice;
    bool aparte = false; // the list and index were made (else only the records, colocarSobre)
    QList<std::shared_ptr<R>> anterior; // the list it replaced, when the records were placed into it
    // The read, while records of it are left undecoded.
    std::shared_ptr<const QList<docstore::DocumentSnapshot>> documentos;
};

template <typename R>
Colocada<R> colocarAparte(QList<Decodificado<R>> decodificados, const Reglas<R>& reglas) {
    Colocada<R> c;
    c.lista.reserve(decodificados.size()); // exactly: resizing alone would leave room to grow
    c.lista.resize(decodificados.size());
    std::shared_ptr<R>* l = c.lista.data();
    detalle::enHilos(decodificados.size(), 16384, [&](qsizetype desde, qsizetype hasta) {
        for (qsizetype i = desde; i < hasta; ++i) l[i] = decodificados.at(i).registro;
    });
    c.indice.llenar(decodificados, reglas.natural);
    c.indice.fijarHuella(Indice<R>::huellaDe(c.lista));
    c.decodificados = std::move(decodificados);
    c.aparte = true;
    return c;
}

// A full load's records for a held list, which it is placed into: what `tenidos` names at its
// read's revision is left undecoded (decodificarTodos), and no list or index is made aside. The
// read is kept for what is left undecoded.
template <typename R>
Colocada<R> colocarSobre(std::shared_ptr<const QList<docstore::DocumentSnapshot>> docs, std::vector<Tenido> tenidos,
                         const Reglas<R>& reglas) {
    Colocada<R> c;
    c.decodificados = decodificarTodos(*docs, reglas, std::move(tenidos));
    c.documentos = std::move(docs);
    c.lista.reserve(c.decodificados.size());
    return c;
}

// Puts in a list made aside: one swap while the list and its index are still empty (nothing was
// placed or put in meanwhile), else colocarTodo (`desde` as there). What is left in `c` is the
// caller's to let go of.
template <typename R>
bool intercambiar(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, Colocada<R>& c) {
    if (!c.aparte || !lista.isEmpty() || !indice.vacio()) return false;
    c.indice.seguirDe(indice);
    lista.swap(c.lista);
    std::swap(indice, c.indice);
    return true;
}
template <typename R>
void ponerColocada(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, Colocada<R>& c, const Reglas<R>& reglas,
                   qint64 desde) {
    if (!intercambiar(lista, indice, c)) c.anterior = colocarTodo(lista, indice, c.decodificados, reglas, desde);
}

// A full load put into a list that is not empty, in slices between which the event loop runs:
// held records take their new fields a slice at a time (each record whole, the list as it was;
// one placed from the read's revision of its document stays as it is, also with changes made
// here since, which are on their way to the store),
// then one short step puts the new records in and the records of deleted documents out. When
// anything else changed the list or its index in between (a snapshot, a screen), or a record
// was renamed here, that last step is colocarTodo, which gives the same list.
template <typename R>
class Colocador {
public:
    Colocador(QList<std::shared_ptr<R>>& lista, Indice<R>& indice, Colocada<R>& c, const Reglas<R>& reglas,
              qint64 desde)
        : m_lista(lista), m_indice(indice), m_c(c), m_reglas(reglas), m_desde(desde), m_tamano(lista.size()),
          m_cambios(indice.cambios()), m_vaciados(indice.vaciados()) {
        m_fallo = indice.colaRenombrados() || Indice<R>::huellaDe(lista) != indice.huella();
        if (c.lista.isEmpty()) m_elegidos.swap(c.lista); // the room made for it (see Colocada)
        m_elegidos.reserve(c.decodificados.size());
    }
    // Up to `cuantos` more records; true once every record has taken its fields.
    bool tramo(qsizetype cuantos) {
        auto& d = m_c.decodificados;
        if (!sinCambiosAjenos()) return true;
        for (const qsizetype hasta = std::min(d.size(), m_i + cuantos); m_i < hasta && !m_fallo; ++m_i) {
            auto& [id, rev, nuevo, doc] = d[m_i];
            typename Indice<R>::Colocado c = m_indice.colocadoEn(id, m_reglas.natural);
            std::shared_ptr<R> r = std::move(c.registro);
            if (r && c.renombrado) {
                m_fallo = true;
                break;
            }
            const bool conocida = r && rev > 0;
            const qint64 tiene = conocida ? c.rev : 0;
            if (conocida && tiene > rev) {
                m_reordenar = true; // changed since the read: kept as the snapshot left it
            } else if (conocida && tiene == rev) {
                nuevo = r; // placed from that revision already: nothing to take
            } else if (r) {
                // (one left undecoded may stand where the held record's instant put it)
                if (decodificarSiFalta(d[m_i], m_reglas)) m_reordenar = true;
                detalle::tomarCampos(*r, std::move(*nuevo), m_reglas);
                nuevo = r; // for colocarTodo, should it finish the load
                m_indice.anotar(r, id, m_reglas.natural(*r), rev);
                ++m_propios;
            }
            if (r) {
                ++m_tomados;
            } else {
                if (decodificarSiFalta(d[m_i], m_reglas)) m_reordenar = true;
                m_nuevos.append(m_elegidos.size());
            }
            m_elegidos.append(r ? r : nuevo);
        }
        return m_fallo || m_i >= d.size();
    }
    // The last step (after tramo answered true).
    void terminar() {
        if (m_indice.vaciados() != m_vaciados) return; // started over meanwhile: the load is stale
        if (m_fallo || !sinCambiosAjenos() || Indice<R>::huellaDe(m_lista) != m_indice.huella()) {
            m_c.anterior = colocarTodo(m_lista, m_indice, m_c.decodificados, m_reglas, m_desde);
            return;
        }
        auto& d = m_c.decodificados;
        for (const qsizetype i : std::as_const(m_nuevos))
            m_indice.anotar(m_elegidos.at(i), d.at(i).id, m_reglas.natural(*m_elegidos.at(i)), d.at(i).rev);
        if (m_reordenar) ordenar(m_elegidos, m_reglas);
        // Records of ids the read does not hold: those placed since it began stay, the rest leave.
        QList<std::shared_ptr<R>> despues;
        if (m_tomados != m_lista.size()) {
            QSet<const R*> tomados; // the held records the read holds (the others are the list's)
            tomados.reserve(m_tomados);
            for (qsizetype i = 0, k = 0; i < m_elegidos.size(); ++i)
                if (k < m_nuevos.size() && m_nuevos.at(k) == i) ++k;
                else tomados.insert(m_elegidos.at(i).get());
            for (const auto& r : std::as_const(m_lista)) {
                if (tomados.contains(r.get())) continue;
                const QString id = m_indice.idColocado(r.get());
                if (m_indice.colocadoDespues(id, m_desde)) despues.append(r);
                else soltar(m_indice, r);
            }
        }
        detalle::juntar(m_elegidos, std::move(despues), m_indice, m_reglas);
        m_lista.swap(m_elegidos);
        m_c.anterior = std::move(m_elegidos); // the previous list, for the caller to let go of
        m_indice.fijarHuella(Indice<R>::huellaDe(m_lista));
        m_indice.fijarColaRenombrados(false);
    }

private:
    // Neither the index nor the list's length changed but by this load (the last step also
    // compares the list's members with what the last refill left).
    bool sinCambiosAjenos() const {
        return m_lista.size() == m_tamano && m_indice.cambios() == m_cambios + m_propios;
    }
    QList<std::shared_ptr<R>>& m_lista;
    Indice<R>& m_indice;
    Colocada<R>& m_c;
    const Reglas<R>& m_reglas;
    qint64 m_desde;
    qsizetype m_tamano;
    qint64 m_cambios;
    qint64 m_vaciados;
    qint64 m_propios = 0;
    qsizetype m_i = 0;
    bool m_fallo = false;
    bool m_reordenar = false;
    QList<std::shared_ptr<R>> m_elegidos;
    qsizetype m_tomados = 0; // held records taken from the list
    QList<qsizetype> m_nuevos; // where m_elegidos holds a record of an id the list did not hold
};

// How the list of materials is refilled: the store's order, photos under the material's code.
const Reglas<MaterialDravont>& reglasMaterial();
// How the list of production orders is refilled: newest creation time first.
const Reglas<OrdenProduccion>& reglasOrden();

} // namespace relleno
