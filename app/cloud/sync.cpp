#include "sync.h"

#include "almacen.h"
#include "leidos.h"
#include "nube.h"
#include "relleno.h"

#include <model/cambios.h>
#include <model/listas.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <model/fechahora.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QThreadPool>

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::QuerySnapshot;

bool nubeLista = false;
QString nubeError;
bool escuchando = false;
std::function<void()> alCambiar;
std::function<void(const QString& motivo)> alFallarEscritura;
bool fotosRecibidas = false;
bool cargandoFotos = false;

QList<docstore::Subscription> Nube::_subs;

namespace nube {

std::shared_ptr<docstore::Store> almacen() {
    services::DocumentStoreService* s = services::registry().documentStore();
    return s ? s->store() : nullptr;
}

std::optional<Destino> destino(const QString& coleccion) {
    std::shared_ptr<docstore::Store> s = almacen();
    const std::optional<QString> c = Nube::col(coleccion);
    if (!s || !c) return std::nullopt;
    return Destino{std::move(s), *c};
}

namespace {
QHash<const void*, std::weak_ptr<void>> retirados;
} // namespace

void retirar(const std::shared_ptr<void>& registro) {
    if (retirados.size() > 1024) // forget those nobody holds any more
        for (auto it = retirados.begin(); it != retirados.end();) it = it->expired() ? retirados.erase(it) : ++it;
    retirados.insert(registro.get(), registro);
}

void olvidarRetirados() { retirados.clear(); }

bool esRetirado(const void* registro) {
    auto it = retirados.constFind(registro);
    return it != retirados.constEnd() && !it->expired();
}

} // namespace nube

bool Nube::_retirado(const void* registro) { return nube::esRetirado(registro); }

void Nube::_ignorar(docstore::WriteHandle escritura) { nube::vigilar(std::move(escritura)); }

namespace {

using relleno::Indice;
using relleno::Reglas;

Indice<MaterialDravont> idxMateriales;
Indice<Movimiento> idxMovimientos;
Indice<RegistroProduccion> idxProduccion;
Indice<EdicionTurno> idxEdiciones;
Indice<Molde> idxMoldes;
Indice<Maquina> idxMaquinas;
Indice<OrdenProduccion> idxOrdenes;
Indice<EventoOperador> idxEventos;
Indice<Usuario> idxUsuarios;

QString sinId(const auto&) { return QString(); }

const Reglas<Molde>& reglasMolde() {
    static const Reglas<Molde> r{[](const Molde& m) { return Nube::_idSeguro(m.codigo); },
                                 [](Molde& m, const QString&, const Map& d) { m = Nube::_moldeDe(d); }, nullptr,
                                 [](const Molde& m) { return m.codigo; },
                                 [](Molde& m) -> ListaFotos& { return m.fotos; }};
    return r;
}
const Reglas<Maquina>& reglasMaquina() {
    static const Reglas<Maquina> r{[](const Maquina& m) { return Nube::_idSeguro(m.nombre); },
                                   [](Maquina& m, const QString&, const Map& d) { m = Nube::_maqDe(d); }, nullptr,
                                   [](const Maquina& m) { return m.nombre; },
                                   [](Maquina& m) -> ListaFotos& { return m.fotos; }};
    return r;
}
const Reglas<Movimiento>& reglasMovimiento() {
    static const Reglas<Movimiento> r{sinId<Movimiento>,
                                      [](Movimiento& m, const QString&, const Map& d) { m = Nube::_movDe(d); },
                                      nullptr, {}, {}, [](const Movimiento& m) { return m.fechaHora; }};
    return r;
}
const Reglas<RegistroProduccion>& reglasProduccion() {
    static const Reglas<RegistroProduccion> r{
        [](const RegistroProduccion& p) { return p.docId; },
        [](RegistroProduccion& p, const QString& id, const Map& d) { p = Nube::_prodDe(d, id); },
        nullptr, {}, {}, [](const RegistroProduccion& p) { return p.fechaHora; }};
    return r;
}
const Reglas<EdicionTurno>& reglasEdicion() {
    static const Reglas<EdicionTurno> r{sinId<EdicionTurno>,
                                        [](EdicionTurno& e, const QString&, const Map& d) { e = Nube::_edicionDe(d); },
                                        nullptr, {}, {}, [](const EdicionTurno& e) { return e.editadoEn; }};
    return r;
}
const Reglas<EventoOperador>& reglasEvento() {
    static const Reglas<EventoOperador> r{sinId<EventoOperador>,
                                          [](EventoOperador& e, const QString&, const Map& d) { e = Nube::_eventoDe(d); },
                                          nullptr, {}, {}, [](const EventoOperador& e) { return e.fechaHora; }};
    return r;
}
const Reglas<Usuario>& reglasUsuario() {
    static const Reglas<Usuario> r{[](const Usuario& u) { return Nube::_idSeguro(u.nombre); },
                                   [](Usuario& u, const QString& id, const Map& d) { u = Nube::_usuarioDe(id, d); },
                                   nullptr, {}, {}};
    return r;
}

} // namespace

namespace relleno {

const Reglas<MaterialDravont>& reglasMaterial() {
    static const Reglas<MaterialDravont> r{
        [](const MaterialDravont& m) { return Nube::_idSeguro(m.codigo); },
        [](MaterialDravont& m, const QString&, const Map& d) { m = Nube::_matDe(d); },
        nullptr,
        [](const MaterialDravont& m) { return m.codigo; },
        [](MaterialDravont& m) -> ListaFotos& { return m.fotos; }};
    return r;
}
const Reglas<OrdenProduccion>& reglasOrden() {
    static const Reglas<OrdenProduccion> r{
        [](const OrdenProduccion& o) { return o.id; },
        [](OrdenProduccion& o, const QString& id, const Map& d) { o = Nube::_ordenDe(id, d); },
        // Creation-time texts, greatest first: ISO texts sort newest first, an empty one last.
        // Equal times keep the store's order (ascending id), so that a record moved in place
        // lands where a whole refill would put it.
        [](const OrdenProduccion& a, const OrdenProduccion& b) {
            return a.fechaCreacion != b.fechaCreacion ? a.fechaCreacion > b.fechaCreacion : a.id < b.id;
        },
        {}, {}};
    return r;
}

} // namespace relleno

namespace {

using relleno::reglasMaterial;
using relleno::reglasOrden;

// Runs f on the thread pool; its value comes back to the awaiting coroutine on its own thread.
template <typename F>
auto enFondo(F f) -> QFuture<decltype(f())> {
    auto promesa = std::make_shared<QPromise<decltype(f())>>();
    QFuture<decltype(f())> futuro = promesa->future();
    promesa->start();
    QThreadPool::globalInstance()->start([promesa, f = std::move(f)]() mutable {
        promesa->addResult(f());
        promesa->finish();
    });
    return futuro;
}

// Lets the event loop turn before the coroutine goes on.
QCoro::Task<> respirar() {
    QCoro::Task<> respiro = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(respiro);
}

// Runs `paso` until it answers true, up to `ms` milliseconds at a time; the event loop turns in
// between.
template <typename F>
QCoro::Task<> aRatos(int ms, F paso) {
    for (;;) {
        QElapsedTimer t;
        t.start();
        bool hecho = false;
        while (!hecho && t.elapsed() < ms) hecho = paso();
        if (hecho) co_return;
        QCoro::Task<> respiro = respirar();
        co_await std::move(respiro);
    }
}

// Held lists take a load's records one at a time: slices of several lists in one turn of the
// event loop would hold the UI thread up together. Each placing waits for the one before.
class TurnoDeColocar {
public:
    // Waits for the placing before; the answer ends this one's turn when it is let go of.
    static QCoro::Task<std::shared_ptr<void>> esperar() {
        Turno t = pedir();
        QFuture<void> antes = std::move(t.antes);
        co_await std::move(antes);
        co_return t.fin;
    }

private:
    // The placing that comes next waits for this one's end (when `fin` is let go of).
    struct Turno {
        QFuture<void> antes;
        std::shared_ptr<void> fin;
    };
    static Turno pedir() {
        auto promesa = std::make_shared<QPromise<void>>();
        promesa->start();
        QFuture<void> antes = std::exchange(ultimo(), promesa->future());
        return {std::move(antes), std::shared_ptr<void>(nullptr, [promesa](void*) { promesa->finish(); })};
    }
    static QFuture<void>& ultimo() {
        static QFuture<void> f = QtFuture::makeReadyFuture();
        return f;
    }
};

// Lets go of what a refill no longer needs on the thread pool (records nobody else holds are
// freed there).
template <typename T>
void soltarEnFondo(T cosa) {
    auto v = std::make_shared<T>(std::move(cosa));
    enFondo([v] {
        *v = T();
        return true;
    });
}

// Full load: every document decoded; held records keep their photos, new ones start without.
// The documents are decoded and ordered, and the list and its index made, on the thread pool;
// the UI thread only swaps them in (or, when the list was no longer empty, places the records
// into it: the same objects for ids still there). `desde` is the index's marca() when the read
// was asked for: what listeners placed after it stays as they left it.
template <typename R>
QCoro::Task<> cargarLista(QList<std::shared_ptr<R>>& lista, Indice<R>& idx, QList<DocumentSnapshot> docs,
                          const Reglas<R>& reglas, qint64 desde) {
    const qint64 vaciados = idx.vaciados();
    auto entrada = std::make_shared<const QList<DocumentSnapshot>>(std::move(docs));
    // A held list is placed into: what it holds at the read's revision is not decoded again.
    // What it holds is taken a few milliseconds at a time (the event loop runs in between), in
    // turn with the other lists (the reads of a load arrive together).
    const bool sobre = !lista.isEmpty();
    std::vector<relleno::Tenido> tenidos;
    if (sobre && relleno::dejaSinDecodificar(reglas)) {
        QCoro::Task<std::shared_ptr<void>> espera = TurnoDeColocar::esperar();
        const std::shared_ptr<void> turno = co_await std::move(espera);
        // Room taken on the thread pool, as for the list (see relleno::Colocada).
        const std::size_t n = std::size_t(idx.entradas());
        QFuture<std::shared_ptr<std::vector<relleno::Tenido>>> lugar = enFondo([n] {
            auto v = std::make_shared<std::vector<relleno::Tenido>>();
            v->reserve(n);
            return v;
        });
        tenidos = std::move(*co_await std::move(lugar));
        tenidos.reserve(std::size_t(idx.entradas())); // (records put in meanwhile)
        qsizetype k = 0;
        QCoro::Task<> pasada = aRatos(2, [&] {
            if (idx.vaciados() != vaciados) return true;
            k = idx.tenidos(tenidos, k, 1024, reglas.instante);
            return k >= idx.entradas();
        });
        co_await std::move(pasada);
    }
    // The documents are freed on the thread pool, never here: by the task once they are decoded,
    // or with its result while some are left undecoded.
    // Handed over behind a pointer: the future keeps a copy of its result, which must not share
    // the lists (they would be copied on the first write, and maybe freed here).
    QFuture<std::shared_ptr<relleno::Colocada<R>>> aparte =
        enFondo([entrada = std::move(entrada), tenidos = std::move(tenidos), sobre, &reglas]() mutable {
            if (sobre)
                return std::make_shared<relleno::Colocada<R>>(
                    relleno::colocarSobre(std::move(entrada), std::move(tenidos), reglas));
            QList<relleno::Decodificado<R>> decodificados = relleno::decodificarTodos(*entrada, reglas);
            entrada.reset(); // the read's documents are not needed to make the list and index
            return std::make_shared<relleno::Colocada<R>>(relleno::colocarAparte(std::move(decodificados), reglas));
        });
    const std::shared_ptr<relleno::Colocada<R>> colocada = co_await std::move(aparte);
    if (idx.vaciados() != vaciados) {
        // The sync started over while this was read (another company, say): nothing is placed.
    } else if (!relleno::intercambiar(lista, idx, *colocada)) {
        // Into the held records a few milliseconds at a time; the event loop runs in between.
        QCoro::Task<std::shared_ptr<void>> espera = TurnoDeColocar::esperar();
        const std::shared_ptr<void> turno = co_await std::move(espera);
        if (idx.vaciados() == vaciados && !relleno::intercambiar(lista, idx, *colocada)) {
            relleno::Colocador<R> colocador(lista, idx, *colocada, reglas, desde);
            QCoro::Task<> tramos = aRatos(4, [&] { return colocador.tramo(256); });
            co_await std::move(tramos);
            colocador.terminar();
        }
    }
    soltarEnFondo(std::move(*colocada));
}

// The ids a snapshot changes in a list: the store's changed ids, except on a listener's first
// snapshot, which holds every id: then only the documents that differ from what the list holds
// (usually nothing, right after a full load).
template <typename R>
QStringList cambiadosEn(const Indice<R>& idx, const QuerySnapshot& s, bool primera) {
    return primera ? relleno::distintos(idx, s.docs) : s.changedIds;
}

// What a refill of the changed ids does to a list, told to the screens that follow it: the
// records placed under those ids before and after it. When the list's size moved by other than
// the records of those ids put in and taken out, the refill also dropped or kept records that no
// refill placed: that is told as a change not known.
template <typename R>
class Anotacion {
public:
    Anotacion(CambiosLista<R>* cambios, const QList<std::shared_ptr<R>>& lista, const Indice<R>& idx,
              const QStringList& ids)
        : m_cambios(cambios), m_lista(lista), m_idx(idx), m_ids(ids), m_tamano(lista.size()) {
        if (!m_cambios) return;
        m_antes.reserve(std::size_t(ids.size()));
        for (const QString& id : ids) m_antes.push_back(idx.registroDe(id));
    }
    void terminar() {
        if (!m_cambios) return;
        std::vector<std::shared_ptr<R>> cambiados, quitados;
        qsizetype saldo = 0; // records put in less those taken out
        for (qsizetype i = 0; i < m_ids.size(); ++i) {
            const std::shared_ptr<R>& antes = m_antes[std::size_t(i)];
            std::shared_ptr<R> ahora = m_idx.registroDe(m_ids.at(i));
            if (antes && antes != ahora) {
                quitados.push_back(antes);
                --saldo;
            }
            if (ahora) {
                if (antes != ahora) ++saldo;
                cambiados.push_back(std::move(ahora));
            }
        }
        if (m_lista.size() - m_tamano != saldo)
            m_cambios->todo();
        else
            m_cambios->anotar(m_tamano, m_lista.size(), std::move(cambiados), std::move(quitados));
    }

private:
    CambiosLista<R>* m_cambios;
    const QList<std::shared_ptr<R>>& m_lista;
    const Indice<R>& m_idx;
    const QStringList& m_ids;
    qsizetype m_tamano;
    std::vector<std::shared_ptr<R>> m_antes;
};

// A snapshot of a list kept in store order: only the changed records are decoded and placed.
template <typename R>
void aplicarPorId(QList<std::shared_ptr<R>>& lista, Indice<R>& idx, const QuerySnapshot& s, const Reglas<R>& reglas,
                  bool llevarFotos, bool primera, CambiosLista<R>* cambios = nullptr) {
    const QStringList ids = cambiadosEn(idx, s, primera);
    Anotacion<R> nota(cambios, lista, idx, ids);
    relleno::rellenarPorId(lista, idx, s.docs, ids, reglas, llevarFotos);
    nota.terminar();
}

// A snapshot of a long time-ordered list: only the changed records move.
template <typename R>
void aplicarCambios(QList<std::shared_ptr<R>>& lista, Indice<R>& idx, const QuerySnapshot& s, const Reglas<R>& reglas,
                    bool primera, CambiosLista<R>* cambios = nullptr) {
    const QStringList ids = cambiadosEn(idx, s, primera);
    Anotacion<R> nota(cambios, lista, idx, ids);
    relleno::rellenarCambios(lista, idx, s.docs, ids, reglas);
    nota.terminar();
}

void cambio() {
    nubeLista = true;
    if (alCambiar) {
        const std::function<void()> f = alCambiar; // the callback may replace itself
        f();
    }
}

// A snapshot handler per collection, in the order the listeners open.
using Manejador = std::function<void(const QuerySnapshot&, bool primera)>;

QList<std::pair<QString, Manejador>> manejadores() {
    return {
        {QStringLiteral("materiales"),
         [](const QuerySnapshot& s, bool p) {
             aplicarPorId(materiales, idxMateriales, s, reglasMaterial(), true, p, &cambiosMateriales);
         }},
        {QStringLiteral("movimientos"),
         [](const QuerySnapshot& s, bool p) {
             aplicarCambios(movimientos, idxMovimientos, s, reglasMovimiento(), p, &cambiosMovimientos);
         }},
        {QStringLiteral("produccion"),
         [](const QuerySnapshot& s, bool p) { aplicarCambios(produccion, idxProduccion, s, reglasProduccion(), p); }},
        {QStringLiteral("edicionesProduccion"),
         [](const QuerySnapshot& s, bool p) { aplicarCambios(edicionesTurnos, idxEdiciones, s, reglasEdicion(), p); }},
        {QStringLiteral("moldes"),
         [](const QuerySnapshot& s, bool p) { aplicarPorId(listaMoldes, idxMoldes, s, reglasMolde(), true, p); }},
        {QStringLiteral("maquinas"),
         [](const QuerySnapshot& s, bool p) { aplicarPorId(listaMaquinas, idxMaquinas, s, reglasMaquina(), true, p); }},
        {QStringLiteral("ordenes"),
         [](const QuerySnapshot& s, bool p) {
             aplicarCambios(listaOrdenes, idxOrdenes, s, reglasOrden(), p, &cambiosOrdenes);
         }},
        {QStringLiteral("eventosOperador"),
         [](const QuerySnapshot& s, bool p) { aplicarCambios(listaEventosOperador, idxEventos, s, reglasEvento(), p); }},
        {QStringLiteral("usuarios"),
         [](const QuerySnapshot& s, bool p) {
             if (!s.docs.isEmpty()) aplicarPorId(listaUsuarios, idxUsuarios, s, reglasUsuario(), false, p);
         }},
        {QStringLiteral("fotos"), [](const QuerySnapshot& s, bool) { Nube::_recibirFotos(s.docs); }},
    };
}

// The collections of records kept under a key whose writes send what differs from a copy of
// what was read. Production records are also written so, but what was read of one is the
// record placed from it (produccionLeida): a copy of 150,000 documents is not kept for the
// few a shift corrects.
bool conClave(const QString& nombre) {
    static const QStringList claves{QStringLiteral("materiales"), QStringLiteral("maquinas"),
                                    QStringLiteral("moldes"), QStringLiteral("ordenes"),
                                    QStringLiteral("usuarios")};
    return claves.contains(nombre);
}

// The long lists: their listeners hand only the changed documents, so the store keeps no copy.
bool soloCambios(const QString& nombre) {
    static const QStringList largas{QStringLiteral("movimientos"), QStringLiteral("produccion"),
                                    QStringLiteral("edicionesProduccion"), QStringLiteral("ordenes"),
                                    QStringLiteral("eventosOperador")};
    return largas.contains(nombre);
}

// The read each list was last filled from by the full load (by collection path), which its
// listener takes up instead of reading the collection again. Long lists keep just its revision.
QHash<QString, docstore::QueryResult> lecturasCarga;

void anotarLectura(const QString& nombre, const docstore::QueryResult& r) {
    const std::optional<QString> c = Nube::col(nombre);
    if (!c) return;
    docstore::QueryResult seguida;
    seguida.rev = r.rev;
    if (!soloCambios(nombre)) seguida.docs = r.docs;
    soltarEnFondo(lecturasCarga.take(*c)); // an earlier load's read, freed on the thread pool
    lecturasCarga.insert(*c, std::move(seguida));
}

// What a full read holds becomes what was read of the collection: its copy is made on the
// thread pool and put in on the UI thread (what changes meanwhile is kept).
QCoro::Task<> anotarLeidosDe(QString nombre, QList<DocumentSnapshot> docs) {
    const std::optional<QString> c = Nube::col(nombre);
    if (!conClave(nombre) || !c) {
        // This frame may end up holding the load's documents last (once the list is placed):
        // they are freed on the thread pool, not where the frame ends.
        soltarEnFondo(std::move(docs));
        co_return;
    }
    auto leida = std::make_shared<const QList<DocumentSnapshot>>(std::move(docs));
    const quint64 marca = nube::empezarLeidos(*c, leida);
    QFuture<std::shared_ptr<nube::Leidos>> hechos =
        enFondo([leida] { return std::make_shared<nube::Leidos>(nube::hacerLeidos(*leida)); });
    const std::shared_ptr<nube::Leidos> h = co_await std::move(hechos);
    soltarEnFondo(nube::ponerLeidos(*c, std::move(*h), marca));
    soltarEnFondo(std::move(leida));
}

// After a write failed for good: the collection is read again and the records of `ids` take
// the stored state (through the collection's own snapshot handler), as does what was read.
QCoro::Task<> reponer(QString nombre, QStringList ids) {
    const std::optional<nube::Destino> d = nube::destino(nombre);
    if (!d) co_return;
    const std::shared_ptr<docstore::Store> store = d->store; // kept open while this waits
    QCoro::Task<docstore::QueryResult> lectura = store->get(docstore::Query(d->coleccion));
    const docstore::QueryResult r = co_await std::move(lectura);
    if (r.error || Nube::col(nombre) != d->coleccion) co_return; // another company meanwhile
    for (const auto& [n, manejador] : manejadores()) {
        if (n != nombre) continue;
        QuerySnapshot s;
        s.docs = r.docs;
        s.changedIds = ids;
        if (conClave(nombre)) nube::anotarCambios(d->coleccion, s, false);
        manejador(s, false);
        cambio();
    }
}

void contarFallo(const docstore::Error& e, const QString& aviso = {}) {
    if (alFallarEscritura) {
        const auto f = alFallarEscritura; // the callback may replace itself
        f(e.code == docstore::ErrorCode::Conflict && !aviso.isEmpty() ? aviso : e.message);
    }
}

struct FalloCarga {
    QString texto;
};

// With a decoder, the store makes the documents into records as the rows arrive.
QCoro::Task<docstore::QueryResult>
leerTodo(QString nombre, std::shared_ptr<const docstore::TextDecoder> decodificador = nullptr) {
    const std::optional<nube::Destino> d = nube::destino(nombre);
    if (!d) {
        if (!nube::almacen()) throw FalloCarga{QStringLiteral("The cloud store is not open.")};
        throw FalloCarga{QStringLiteral("No company is set on this device.")};
    }
    // The long lists are decoded straight from the stored text.
    docstore::Query q(d->coleccion);
    if (decodificador)
        q = q.decodedBy(std::move(decodificador));
    else if (soloCambios(nombre))
        q = q.storedText();
    QCoro::Task<docstore::QueryResult> lectura = d->store->get(q);
    docstore::QueryResult r = co_await std::move(lectura);
    if (r.error) throw FalloCarga{r.error.message};
    co_return r;
}

// Counts the sync's restarts (reiniciarNube): a full load begun before one notes and places
// nothing after it, since what it read belongs to the company or state that was left.
quint64 generacion = 0;
struct CargaSuperada {};
void seguirCarga(quint64 g) {
    if (g != generacion) throw CargaSuperada{};
}

QCoro::Task<> cargarUsuarios(quint64 g) {
    const qint64 desde = idxUsuarios.marca();
    QCoro::Task<docstore::QueryResult> lectura = leerTodo(QStringLiteral("usuarios"));
    docstore::QueryResult r = co_await std::move(lectura);
    seguirCarga(g);
    anotarLectura(QStringLiteral("usuarios"), r);
    QCoro::Task<> copia = anotarLeidosDe(QStringLiteral("usuarios"), r.docs);
    co_await std::move(copia);
    seguirCarga(g);
    if (!r.docs.isEmpty()) {
        co_await cargarLista(listaUsuarios, idxUsuarios, std::move(r.docs), reglasUsuario(), desde);
        co_return;
    }
    // Stored users that cannot be read are still the company's users: the built-in accounts
    // are never written over them (the store names them in the log).
    if (!r.unreadableIds.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No stored user can be read (%1 stored); the built-in accounts "
                                               "were not written.")
                                    .arg(r.unreadableIds.size());
        co_return;
    }
    // An empty company: its users are the accounts this device holds (the built-in ones).
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("usuarios"));
    if (!d) throw FalloCarga{QStringLiteral("No company is set on this device.")};
    const QList<std::shared_ptr<Usuario>> cuentas = listaUsuarios;
    for (const auto& u : cuentas) {
        const QString id = Nube::_idSeguro(u->nombre);
        if (id.isEmpty()) continue;
        const docstore::Error e = co_await d->store->set(d->doc(id), Nube::_usuarioMap(*u));
        seguirCarga(g);
        if (e) throw FalloCarga{e.message};
    }
}

// One step of the full load: its collection is read; its list is refilled from that read.
struct PasoCarga {
    QString coleccion;
    std::function<qint64()> marca; // the list's index marca()
    // The decoder the read is asked with, if any (see paso).
    std::function<std::shared_ptr<const docstore::TextDecoder>()> decodificador;
    std::function<QCoro::Task<>(QList<DocumentSnapshot>, qint64 desde)> rellenar;
    bool fallaSinDetener = false; // a failed read keeps the list as it is and the load goes on
};

// A list filled from its read while the read's copy for merged writes is made beside it.
template <typename R>
QCoro::Task<> cargarYAnotar(QString nombre, QList<std::shared_ptr<R>>& lista, Indice<R>& idx,
                            QList<DocumentSnapshot> docs, const Reglas<R>& reglas, qint64 desde) {
    QCoro::Task<> copia = anotarLeidosDe(nombre, docs);
    QCoro::Task<> carga = cargarLista(lista, idx, std::move(docs), reglas, desde);
    co_await std::move(carga);
    co_await std::move(copia);
}

template <typename R>
PasoCarga paso(const char* coleccion, QList<std::shared_ptr<R>>& lista, Indice<R>& idx, const Reglas<R>& reglas,
               bool fallaSinDetener = false) {
    const QString nombre = QString::fromLatin1(coleccion);
    // A long list kept without a copy of what was read is made into records by the store while
    // its rows arrive, unless the list holds records: then most documents are held at their
    // read's revision, and the refill leaves them undecoded.
    const bool sinCopia = soloCambios(nombre) && !conClave(nombre);
    auto decodificador = [&lista, &reglas, sinCopia]() -> std::shared_ptr<const docstore::TextDecoder> {
        if (!sinCopia || !lista.isEmpty()) return nullptr;
        return std::make_shared<const relleno::DecodificadorDe<R>>(reglas);
    };
    return {nombre, [&idx] { return idx.marca(); }, decodificador,
            [&lista, &idx, &reglas, nombre](QList<DocumentSnapshot> docs, qint64 desde) {
                return cargarYAnotar(nombre, lista, idx, std::move(docs), reglas, desde);
            },
            fallaSinDetener};
}

// How a full load ended: the first failed read's text, or a restart of the sync meanwhile.
struct FinDeCarga {
    std::optional<QString> fallo;
    bool superada = false;
};

// A collection's read taken once it is in, and its list refilled unless the load ended meanwhile.
QCoro::Task<> leerYRellenar(PasoCarga p, QCoro::Task<docstore::QueryResult> lectura, qint64 desde, quint64 g,
                            std::shared_ptr<FinDeCarga> fin) {
    std::optional<docstore::QueryResult> leida;
    try {
        leida = co_await std::move(lectura);
    } catch (const FalloCarga& f) {
        if (!p.fallaSinDetener && !fin->fallo) fin->fallo = f.texto;
    }
    fin->superada = fin->superada || g != generacion;
    if (!leida || fin->fallo || fin->superada) co_return;
    anotarLectura(p.coleccion, *leida);
    QCoro::Task<> relleno = p.rellenar(std::move(leida->docs), desde);
    co_await std::move(relleno);
}

} // namespace

namespace nube {

bool falloDefinitivo(const docstore::Error& e) {
    return e.code == docstore::ErrorCode::Internal || e.code == docstore::ErrorCode::InvalidArgument ||
           e.code == docstore::ErrorCode::Conflict;
}

void vigilar(docstore::WriteHandle escritura, const QString& nombre, const QStringList& ids, const QString& aviso) {
    vigilar(std::move(escritura), QList<std::pair<QString, QStringList>>{{nombre, ids}}, aviso);
}

void vigilar(docstore::WriteHandle escritura, const QList<std::pair<QString, QStringList>>& registros,
             const QString& aviso) {
    // The handle's state lives on in the store until the write ends; nothing waits for it.
    escritura.then([registros, aviso](const docstore::Error& e) {
        if (!falloDefinitivo(e)) return;
        contarFallo(e, aviso);
        for (const auto& [nombre, ids] : registros)
            if (!nombre.isEmpty()) reponer(nombre, ids); // not waited for
    });
}

QStringList idsMovimientosDe(const QString& codigo) {
    QStringList ids;
    for (const auto& m : movimientos)
        if (m->codigo == codigo)
            if (const QString id = idxMovimientos.idDe(m, QString()); !id.isEmpty()) ids.append(id);
    return ids;
}

} // namespace nube

void atenderEscriturasGuardadas() {
    const std::shared_ptr<docstore::Store> store = nube::almacen();
    if (!store) return;
    store->setKeptWriteFailureHandler([](const docstore::Error& e, const QList<docstore::DocumentRef>& refs) {
        if (!nube::falloDefinitivo(e)) return;
        contarFallo(e);
        QHash<QString, QStringList> porColeccion;
        for (const docstore::DocumentRef& ref : refs) {
            const QString nombre = ref.collectionPath().section(u'/', -1);
            if (Nube::col(nombre) == ref.collectionPath()) porColeccion[nombre].append(ref.id());
        }
        for (auto it = porColeccion.cbegin(); it != porColeccion.cend(); ++it) reponer(it.key(), it.value());
    });
}

QCoro::Task<> Nube::cargarTodo() {
    // Materials first (the main screen), then the long lists, the short ones last: the store
    // takes up the reads in this order.
    const QList<PasoCarga> pasos{
        paso("materiales", materiales, idxMateriales, reglasMaterial()),
        paso("movimientos", movimientos, idxMovimientos, reglasMovimiento()),
        paso("produccion", produccion, idxProduccion, reglasProduccion()),
        paso("eventosOperador", listaEventosOperador, idxEventos, reglasEvento()),
        paso("ordenes", listaOrdenes, idxOrdenes, reglasOrden()),
        paso("edicionesProduccion", edicionesTurnos, idxEdiciones, reglasEdicion(), true),
        paso("moldes", listaMoldes, idxMoldes, reglasMolde()),
        paso("maquinas", listaMaquinas, idxMaquinas, reglasMaquina()),
    };
    const quint64 g = generacion;
    // The screens work their figures out again after a load, however it ends.
    cambiosDesconocidos();
    const std::shared_ptr<void> alTerminar(nullptr, [](void*) { cambiosDesconocidos(); });
    // Every collection is asked for at once, the users first; once the users are in, each list
    // is refilled as soon as its own read is in, beside the reads still under way. A read that
    // fails or a restart of the sync ends the load once the refills already begun are done.
    QCoro::Task<> usuarios = cargarUsuarios(g);
    std::vector<QCoro::Task<docstore::QueryResult>> lecturas;
    std::vector<qint64> desde;
    for (const PasoCarga& p : pasos) {
        desde.push_back(p.marca());
        lecturas.push_back(leerTodo(p.coleccion, p.decodificador()));
    }
    auto fin = std::make_shared<FinDeCarga>();
    try {
        co_await std::move(usuarios);
    } catch (const CargaSuperada&) {
        fin->superada = true;
    } catch (const FalloCarga& f) {
        fin->fallo = f.texto;
    }
    std::vector<QCoro::Task<>> rellenos;
    for (qsizetype i = 0; i < pasos.size() && !fin->fallo && !fin->superada; ++i)
        rellenos.push_back(
            leerYRellenar(pasos.at(i), std::move(lecturas[std::size_t(i)]), desde[std::size_t(i)], g, fin));
    for (QCoro::Task<>& r : rellenos) {
        QCoro::Task<> relleno = std::move(r);
        co_await std::move(relleno);
    }
    if (fin->superada || g != generacion) co_return; // what was read belongs to the state that was left
    if (fin->fallo) {
        nubeError = *fin->fallo;
        nubeLista = false;
        co_return;
    }
    nubeLista = true;
    _cargarFotosEnFondo(); // not waited for
}

void Nube::escuchar(std::function<void()> callback) {
    alCambiar = std::move(callback);
    if (escuchando) {
        lecturasCarga.clear(); // the open listeners keep the lists current
        return;
    }
    // Nothing to listen to without a store and a company: a later call opens the listeners.
    const std::shared_ptr<docstore::Store> store = nube::almacen();
    if (!store || !col(QStringLiteral("materiales"))) return;
    escuchando = true;
    for (const auto& [nombre, manejador] : manejadores()) {
        const std::optional<QString> c = col(nombre);
        if (!c) continue;
        auto primera = std::make_shared<bool>(true);
        const QString ruta = conClave(nombre) ? *c : QString();
        const bool cambios = soloCambios(nombre);
        docstore::ListenOptions opciones;
        opciones.changesOnly = cambios;
        if (auto l = lecturasCarga.constFind(*c); l != lecturasCarga.constEnd()) opciones.after = *l;
        _subs.append(store->listen(
            docstore::Query(*c),
            [manejador, primera, ruta, cambios](const QuerySnapshot& s) {
                // A changes-only listener's whole snapshot is a start (its first, or another
                // database behind the same name): the lists are compared with all of it.
                const bool p = cambios ? !s.partial : *primera;
                *primera = false;
                if (!ruta.isEmpty()) nube::anotarCambios(ruta, s, p);
                manejador(s, p);
                cambio();
            },
            [](const docstore::Error&) {}, std::move(opciones)));
    }
    lecturasCarga.clear(); // taken up; the listeners keep what they need
}

void Nube::dejarDeEscuchar() {
    const QList<docstore::Subscription> subs = std::move(_subs);
    _subs.clear();
    for (docstore::Subscription s : subs) s.cancel();
    escuchando = false;
    alCambiar = nullptr;
}

void reiniciarNube() {
    ++generacion;
    Nube::dejarDeEscuchar();
    alFallarEscritura = nullptr;
    nubeLista = false;
    nubeError.clear();
    fotosRecibidas = false;
    cargandoFotos = false;
    Nube::_fotosPendientes.clear();
    nube::olvidarLeidos();
    lecturasCarga.clear();
    idxMateriales.vaciar();
    idxMovimientos.vaciar();
    idxProduccion.vaciar();
    idxEdiciones.vaciar();
    idxMoldes.vaciar();
    idxMaquinas.vaciar();
    idxOrdenes.vaciar();
    idxEventos.vaciar();
    idxUsuarios.vaciar();
    nube::olvidarRetirados();
    cambiosDesconocidos();
}

std::shared_ptr<const RegistroProduccion> produccionLeida(const QString& docId) {
    return docId.isEmpty() ? nullptr : idxProduccion.registroDe(docId);
}

void soltarIndiceDe(const QString& coleccion) {
    const QHash<QString, std::function<void()>> soltar{
        {QStringLiteral("materiales"), [] { idxMateriales = {}; }},
        {QStringLiteral("movimientos"), [] { idxMovimientos = {}; }},
        {QStringLiteral("produccion"), [] { idxProduccion = {}; }},
        {QStringLiteral("edicionesProduccion"), [] { idxEdiciones = {}; }},
        {QStringLiteral("moldes"), [] { idxMoldes = {}; }},
        {QStringLiteral("maquinas"), [] { idxMaquinas = {}; }},
        {QStringLiteral("ordenes"), [] { idxOrdenes = {}; }},
        {QStringLiteral("eventosOperador"), [] { idxEventos = {}; }},
        {QStringLiteral("usuarios"), [] { idxUsuarios = {}; }},
    };
    if (const auto f = soltar.value(coleccion)) f();
}
