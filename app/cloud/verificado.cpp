#include "almacen.h"
#include "leidos.h"
#include "lectura.h"
#include "nube.h"
#include "sync.h"

#include <model/reloj.h>

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>

using docstore::DocumentResult;
using docstore::Map;
using docstore::Value;
using namespace std::chrono_literals;

std::function<QCoro::Task<>(int)> Nube::_antesDeLeerPrueba;
Nube::PlazosVerificado Nube::_plazosVerificado;

namespace {

const auto kPausa = 600ms;
// Waits wake at least this often to look at the monotonic clock again.
const qint64 kVigiliaMs = 100;

// Wakes when the operation ends or after `ms`, whichever comes first; true when it ended.
template <typename T>
QCoro::Task<bool> terminaOEspera(docstore::Completion<T> c, qint64 ms) {
    docstore::Completion<bool> despierta;
    c.then([despierta](const T&) { despierta.complete(true); });
    QTimer::singleShot(std::chrono::milliseconds(ms), [despierta] { despierta.complete(false); });
    co_return co_await despierta;
}

// The operation's result, or none once the monotonic clock has passed `limite`.
template <typename T>
QCoro::Task<std::optional<T>> hasta(docstore::Completion<T> c, qint64 limite) {
    while (!c.isDone()) {
        const qint64 resta = limite - reloj::monotonicoMs();
        if (resta <= 0) co_return std::nullopt;
        QCoro::Task<bool> espera = terminaOEspera(c, std::min(resta, kVigiliaMs));
        co_await std::move(espera);
    }
    co_return c.result();
}

// A server read as an operation that can be waited for with a limit (the read itself runs on).
docstore::Completion<DocumentResult> leerServidor(std::shared_ptr<docstore::Store> store, docstore::DocumentRef ref) {
    docstore::Completion<DocumentResult> c;
    [](std::shared_ptr<docstore::Store> s, docstore::DocumentRef r, docstore::Completion<DocumentResult> c) -> QCoro::Task<> {
        QCoro::Task<DocumentResult> leido = s->get(r, docstore::Source::Server);
        c.complete(co_await std::move(leido));
    }(std::move(store), std::move(ref), c);
    return c;
}

bool mismoNumero(const std::optional<double>& a, const std::optional<double>& b) { return a && b && *a == *b; }

QString textoGuardado(const Map& m, const QString& clave) {
    return lectura::textoDe(m.value(clave)).value_or(QString());
}

// The eleven values the update compares, stored against written; the first difference ends it.
bool coincide(const Map& guardado, const Map& escrito) {
    for (const char* k : {"shots", "disparoGramos", "cavidades", "piezas", "scrap"}) {
        const QString clave = QLatin1String(k);
        const bool entero = clave == u"shots" || clave == u"cavidades";
        const Value g = guardado.value(clave), e = escrito.value(clave);
        const bool igual = entero ? (Nube::_numI(g) && Nube::_numI(e) && *Nube::_numI(g) == *Nube::_numI(e))
                                  : mismoNumero(Nube::_numD(g), Nube::_numD(e));
        if (!igual) return false;
    }
    for (const char* k : {"turno", "operador", "razonScrap", "fechaHora", "horaInicio", "horaFin"}) {
        const QString clave = QLatin1String(k);
        if (textoGuardado(guardado, clave) != textoGuardado(escrito, clave)) return false;
    }
    return true;
}

// Reads the server's copy every pause until `confirma` holds or the deadline has passed. Each
// read is given only the time left, so the whole wait always ends.
using Confirma = std::function<bool(const docstore::DocumentSnapshot&)>;

// The caller waits for it, so its arguments outlive it.
QCoro::Task<bool> confirmar(const std::shared_ptr<docstore::Store>& store, const docstore::DocumentRef& ref,
                            const Confirma& confirma) {
    const qint64 plazo = reloj::monotonicoMs() + Nube::_plazosVerificado.confirmacionMs;
    for (int lectura = 1;; ++lectura) {
        if (Nube::_antesDeLeerPrueba) {
            QCoro::Task<> antes = Nube::_antesDeLeerPrueba(lectura);
            co_await std::move(antes);
        }
        QCoro::Task<std::optional<DocumentResult>> leido = hasta(leerServidor(store, ref), plazo);
        const std::optional<DocumentResult> r = co_await std::move(leido);
        if (!r || r->error) co_return false;
        if (r->doc.exists && confirma(r->doc)) co_return true;
        if (reloj::monotonicoMs() > plazo) co_return false;
        co_await QCoro::sleepFor(kPausa);
    }
}

// The write of a production record: what differs from the record this device read under its
// id (an update, which fails when the document was deleted meanwhile), or the whole record when
// none was read.
nube::EscrituraRegistro escrituraProduccion(const nube::Destino& d, const QString& docId,
                                            const Map& escrito) {
    if (const std::shared_ptr<const RegistroProduccion> leido = produccionLeida(docId))
        return {d.doc(docId), nube::diferencia(Nube::_prodMap(*leido), escrito, {}), false};
    return {d.doc(docId), escrito, true};
}

} // namespace

QCoro::Task<bool> Nube::guardarProduccionVerificado(std::shared_ptr<RegistroProduccion> registro) {
    if (!nubeLista || !registro) co_return false;
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("produccion"));
    if (!d) co_return false;
    const std::shared_ptr<docstore::Store> store = d->store;
    if (registro->docId.isEmpty()) registro->docId = docstore::Store::newId();
    const docstore::DocumentRef ref = d->doc(registro->docId);
    // g++ 12 destroys temporaries made inside a co_await expression twice (lambdas turned into
    // std::function, ternaries, copies of arguments): build each task and its arguments in a
    // named local first, then co_await the local.
    const qint64 limite = reloj::monotonicoMs() + _plazosVerificado.escrituraMs;
    const nube::EscrituraRegistro w = escrituraProduccion(*d, registro->docId, _prodMap(*registro));
    const docstore::WriteHandle enviada = w.entera || !w.datos.isEmpty()
                                              ? nube::enviarRegistro(*store, w)
                                              : docstore::WriteHandle::ready(docstore::Error());
    QCoro::Task<std::optional<docstore::Error>> escritura = hasta(enviada, limite);
    const std::optional<docstore::Error> e = co_await std::move(escritura);
    if (!e || *e) co_return false;
    const Confirma existe = [](const docstore::DocumentSnapshot&) { return true; };
    QCoro::Task<bool> confirmado = confirmar(store, ref, existe);
    co_return co_await std::move(confirmado);
}

QCoro::Task<bool> Nube::actualizarProduccionVerificado(std::shared_ptr<RegistroProduccion> registro) {
    if (!nubeLista || !registro || registro->docId.isEmpty()) co_return false;
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("produccion"));
    if (!d) co_return false;
    const std::shared_ptr<docstore::Store> store = d->store;
    const docstore::DocumentRef ref = d->doc(registro->docId);
    // What is compared is what was written, whatever happens to the record meanwhile.
    const Map escrito = _prodMap(*registro);
    // An update in every case, so a record deleted meanwhile is not written back (with nothing
    // to change, the update still tells it is gone).
    nube::EscrituraRegistro cambio = escrituraProduccion(*d, registro->docId, escrito);
    cambio.entera = false;
    QCoro::Task<std::optional<docstore::Error>> escritura =
        hasta(nube::enviarRegistro(*store, cambio), reloj::monotonicoMs() + _plazosVerificado.escrituraMs);
    const std::optional<docstore::Error> e = co_await std::move(escritura);
    if (!e || *e) co_return false;
    const Confirma igual = [escrito](const docstore::DocumentSnapshot& doc) { return coincide(doc.data, escrito); };
    QCoro::Task<bool> confirmado = confirmar(store, ref, igual);
    co_return co_await std::move(confirmado);
}
