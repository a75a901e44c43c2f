/*
 * Turns saves and deletions of records into writes to the company's store. Saves build a document
 * map, then go through registrar when the record has its own key, or through anadir when the store
 * makes the id; single deletions go through borrar. These three join the open Grupo if there is
 * one, and otherwise send at once and leave the outcome to vigilar. The batches of materials and
 * movements, and the temperature requests, go to the store directly, outside any group. A write
 * with no destination is dropped quietly, except a request, whose handle reports it.
 */
#include "almacen.h"
#include "grupo.h"
#include "leidos.h"
#include "nube.h"
#include "sync.h"

#include <model/fechahora.h>
#include <model/reloj.h>

using docstore::Map;
using docstore::Value;

namespace {

// Where a write goes, or none: before the store has answered, without a store or a company.
std::optional<nube::Destino> paraEscribir(const QString& coleccion) {
    // An open store is not enough: destino could already answer while nubeLista is still false.
    if (!nubeLista) return std::nullopt;
    return nube::destino(coleccion);
}

// A whole-document write under a key, handing back its outcome; an empty id never names a
// document, and a write that is not sent yields Unavailable at once.
docstore::WriteHandle fijarYSeguir(const QString& coleccion, const QString& id, const Map& doc) {
    const auto d = id.isEmpty() ? std::nullopt : paraEscribir(coleccion);
    if (!d)
        return docstore::WriteHandle::ready(docstore::Error::make(
            docstore::ErrorCode::Unavailable, QStringLiteral("The write was not sent: the store has not answered yet.")));
    // Neither joins a group nor calls vigilar: following the outcome is up to the caller that gets
    // the handle.
    return d->store->set(d->doc(id), doc);
}

// A keyed record: only what differs from what this device last read of its document.
void registrar(const QString& coleccion, const QString& id, const Map& doc) {
    if (id.isEmpty()) return;
    const auto d = paraEscribir(coleccion);
    if (!d) return;
    if (nube::Grupo* g = nube::Grupo::abierto()) {
        // When prepararRegistro gives nothing, nothing joins the group.
        if (const auto e = nube::prepararRegistro(*d, id, doc, nube::sumablesDe(coleccion)))
            g->anadirRegistro(coleccion, *d, *e);
        return;
    }
    // The id goes along so that, after a failure for good, vigilar can bring this record back to
    // the stored state.
    nube::vigilar(nube::escribirRegistro(*d, id, doc, nube::sumablesDe(coleccion)), coleccion, {id});
}

// Every call makes a new document, so calling twice with the same record stores it twice.
void anadir(const QString& coleccion, const Map& doc) {
    if (const auto d = paraEscribir(coleccion)) {
        if (nube::Grupo* g = nube::Grupo::abierto()) return g->anadirNuevo(coleccion, *d, doc);
        const docstore::AddResult a = d->store->add(docstore::CollectionRef(d->coleccion), doc);
        // The reference already has its id while the write is still under way, which lets vigilar
        // name the record.
        nube::vigilar(a.written, coleccion, {a.ref.id()});
    }
}

void borrar(const QString& coleccion, const QString& id) {
    if (id.isEmpty()) return;
    if (const auto d = paraEscribir(coleccion)) {
        // Forgotten before either path: a later save under the same key must not be compared with
        // the document being deleted.
        nube::olvidarLeido(d->coleccion, id);
        if (nube::Grupo* g = nube::Grupo::abierto()) return g->anadirBorrado(coleccion, *d, id);
        nube::vigilar(d->store->remove(d->doc(id)), coleccion, {id});
    }
}

QString ahoraIso() { return escribirIso(FechaHora::ahora()); }

} // namespace

// A record whose document is gone, taken out by a refill, is not saved, since that would bring the
// document back. The check goes by address, so pass the record itself: a copy has another address.
// The other keyed saves do the same.
void Nube::guardarMaquina(const Maquina& m) {
    if (!_retirado(&m)) registrar(QStringLiteral("maquinas"), _idSeguro(m.nombre), _maqMap(m));
}
void Nube::guardarMolde(const Molde& m) {
    if (!_retirado(&m)) registrar(QStringLiteral("moldes"), _idSeguro(m.codigo), _moldeMap(m));
}
void Nube::guardarMaterial(const MaterialDravont& m) {
    if (!_retirado(&m)) registrar(QStringLiteral("materiales"), _idSeguro(m.codigo), _matMap(m));
}
// Saves many materials in one batch. Null entries, retired records, codes that give no id and
// records with nothing prepared are skipped.
void Nube::guardarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista) {
    const auto d = paraEscribir(QStringLiteral("materiales"));
    if (!d) return;
    docstore::WriteBatch lote = d->store->batch();
    QList<nube::EscrituraRegistro> escrituras;
    for (const auto& m : lista) {
        if (!m || _retirado(m.get())) continue;
        const QString id = _idSeguro(m->codigo);
        if (id.isEmpty()) continue;
        if (auto e = nube::prepararRegistro(*d, id, _matMap(*m), nube::sumablesDe(QStringLiteral("materiales")))) {
            // Added to the batch before the move on the next line, which empties e. The list keeps
            // the prepared writes for a possible second sending.
            nube::anadirRegistro(lote, *e);
            escrituras.append(std::move(*e));
        }
    }
    if (lote.size() == 0) return;
    // A material deleted on another device meanwhile fails the whole batch, which then changed
    // nothing: the others are sent one by one, and the deleted one stays deleted.
    const std::weak_ptr<docstore::Store> store = d->store;
    QStringList ids;
    for (const nube::EscrituraRegistro& x : std::as_const(escrituras)) ids.append(x.ref.id());
    // One handle serves both vigilar and the retry below.
    const docstore::WriteHandle enviado = lote.commit();
    nube::vigilar(enviado, QStringLiteral("materiales"), ids);
    // Holds the store weakly, so a pending write does not keep it open; if it has closed by then,
    // there is no retry. The prepared writes are captured by copy, because this function has
    // returned when the answer comes.
    enviado.then([store, escrituras](const docstore::Error& e) {
        const std::shared_ptr<docstore::Store> s = store.lock();
        if (e.code != docstore::ErrorCode::NotFound || !s) return;
        // With five materials and one deleted elsewhere, the batch fails with NotFound and five
        // single writes follow: four can succeed, and the fifth fails alone. Other errors are not
        // retried here.
        for (const nube::EscrituraRegistro& x : escrituras)
            nube::vigilar(nube::enviarRegistro(*s, x), QStringLiteral("materiales"), {x.ref.id()});
    });
}
// The order's id is used as it is, without _idSeguro, unlike the keys made from names and codes.
void Nube::guardarOrden(const OrdenProduccion& o) {
    if (!_retirado(&o)) registrar(QStringLiteral("ordenes"), o.id, _ordenMap(o));
}
void Nube::guardarUsuario(const Usuario& u) {
    if (!_retirado(&u)) registrar(QStringLiteral("usuarios"), _idSeguro(u.nombre), _usuarioMap(u));
}
void Nube::guardarMovimiento(const Movimiento& m) { anadir(QStringLiteral("movimientos"), _movMap(m)); }
void Nube::guardarEventoOperador(const EventoOperador& e) { anadir(QStringLiteral("eventosOperador"), _eventoMap(e)); }
void Nube::guardarEdicionTurno(const EdicionTurno& e) { anadir(QStringLiteral("edicionesProduccion"), _edicionMap(e)); }

// Six texts in a row have the same type, so swapped arguments compile without complaint; check the
// order at each call. The time is taken here, not from the caller.
void Nube::guardarEventoMaquina(const QString& evento, const QString& maquina, const QString& motivo,
                                const QString& orden, const QString& usuario, const QString& moldeDestino,
                                double sobranteLb, const QString& sobranteUbicacion) {
    anadir(QStringLiteral("eventosMaquina"), Map{{QStringLiteral("maquina"), maquina},
                                                 {QStringLiteral("evento"), evento},
                                                 {QStringLiteral("orden"), orden},
                                                 {QStringLiteral("motivo"), motivo},
                                                 {QStringLiteral("usuario"), usuario},
                                                 {QStringLiteral("fechaHora"), ahoraIso()},
                                                 {QStringLiteral("moldeDestino"), moldeDestino},
                                                 {QStringLiteral("sobranteLb"), Value(double(sobranteLb))},
                                                 {QStringLiteral("sobranteUbicacion"), sobranteUbicacion}});
}

// The role comes before the user. The "fechaHora" written here is what accesosStream sorts by.
void Nube::guardarAcceso(const QString& rol, const QString& usuario) {
    anadir(QStringLiteral("accesos"), Map{{QStringLiteral("usuario"), usuario},
                                          {QStringLiteral("rol"), rol},
                                          {QStringLiteral("fechaHora"), ahoraIso()},
                                          {QStringLiteral("origen"), QStringLiteral("app")}});
}

docstore::WriteHandle Nube::guardarSolicitud(const QString& codigo, const QString& grado, const QString& nombre,
                                             const QString& proveedor, const QString& usuario) {
    // One clock reading gives both the id's milliseconds and the request time.
    const qint64 micros = reloj::ahoraMicros();
    const QString clave = _idSeguro(codigo);
    // With clave "PP10" and micros 1700000000123456 the id is "temp_PP10_1700000000123". A code
    // that gives no key leaves the id empty, and fijarYSeguir then returns Unavailable without
    // sending.
    const QString id = clave.isEmpty() ? QString() : QStringLiteral("temp_") + clave + u'_' + QString::number(micros / 1000);
    return fijarYSeguir(QStringLiteral("solicitudes"), id,
          Map{{QStringLiteral("tipo"), QStringLiteral("temperatura")},
              {QStringLiteral("codigo"), codigo},
              {QStringLiteral("material"), nombre},
              {QStringLiteral("grado"), grado},
              {QStringLiteral("proveedor"), proveedor},
              {QStringLiteral("estado"), QStringLiteral("pendiente")},
              {QStringLiteral("fechaSolicitud"), escribirIso(FechaHora::desdeMicros(micros))},
              {QStringLiteral("solicitadoPor"), usuario},
              {QStringLiteral("resultadoTemperatura"), Value()},
              {QStringLiteral("resultadoFuente"), QString()},
              {QStringLiteral("fechaResolucion"), QString()},
              {QStringLiteral("notaResultado"), QString()}});
}

// Leaves the material's movements and photos in place; borrarMaterial takes those too.
void Nube::borrarSoloMaterial(const QString& codigo) { borrar(QStringLiteral("materiales"), _idSeguro(codigo)); }

// The code is taken by value because the coroutine still needs it after its first wait, when the
// caller's string may be gone. The material and its photos are dealt with before that wait, the
// movements after it.
QCoro::Task<> Nube::borrarMaterial(QString codigo) {
    borrarSoloMaterial(codigo);
    borrarFotosDe(QStringLiteral("mat"), codigo);
    if (_idSeguro(codigo).isEmpty()) co_return;
    const auto d = paraEscribir(QStringLiteral("movimientos"));
    if (!d) co_return;
    const std::shared_ptr<docstore::Store> store = d->store; // kept open while this waits
    // Searches with the code as written, not the _idSeguro form: movements hold it as a field.
    QCoro::Task<docstore::QueryResult> lectura =
        store->get(docstore::Query(d->coleccion).where(QStringLiteral("codigo"), Value(codigo)));
    const docstore::QueryResult r = co_await std::move(lectura);
    QStringList ids;
    if (!r.error) {
        for (const auto& m : r.docs) ids.append(m.id);
    } else if (r.error.code == docstore::ErrorCode::Unavailable) {
        // The server is away: the movements this device holds go (the write waits for the server).
        ids = nube::idsMovimientosDe(codigo);
    } else {
        // On any other error the list of movements is unknown, so none is deleted.
        co_return;
    }
    // One batch, however many movements: all of them go, or none.
    docstore::WriteBatch lote = store->batch();
    for (const QString& id : ids) lote.remove(d->doc(id));
    const docstore::WriteHandle borrado = lote.commit();
    nube::vigilar(borrado, QStringLiteral("movimientos"), ids); // a failure leaves the movements, told
    // The task ends only when the deletion has its outcome, and store stays held until then.
    co_await borrado;
}

void Nube::borrarSoloMaquina(const QString& nombre) { borrar(QStringLiteral("maquinas"), _idSeguro(nombre)); }

// The photos are found by kind and name, so they need their own call; deleting the machine's
// document does not touch them.
void Nube::borrarMaquina(const QString& nombre) {
    borrarSoloMaquina(nombre);
    borrarFotosDe(QStringLiteral("maq"), nombre);
}

void Nube::borrarMolde(const QString& codigo) {
    borrar(QStringLiteral("moldes"), _idSeguro(codigo));
    borrarFotosDe(QStringLiteral("mol"), codigo);
}

void Nube::borrarUsuario(const QString& nombre) { borrar(QStringLiteral("usuarios"), _idSeguro(nombre)); }

// Follows the 100 latest accesses, newest first. Without a store or a company it returns an empty
// subscription and neither handler is called. It asks destino directly, so it does not wait for
// nubeLista as the writes do.
docstore::Subscription Nube::accesosStream(docstore::Store::QueryHandler alRecibir, docstore::Store::ErrorHandler alFallar) {
    const auto d = nube::destino(QStringLiteral("accesos"));
    if (!d) return {};
    return d->store->listen(docstore::Query(d->coleccion).orderByDescending(QStringLiteral("fechaHora")).limit(100),
                            std::move(alRecibir), std::move(alFallar));
}
