#pragma once

#include <model/registros.h>

#include <docstore/value.h>
#include <docstore/store.h>

#include <QCoro/QCoroTask>
#include <functional>

#include <QString>
#include <optional>

namespace lectura {
class Doc;
}

// The cloud store layer: paths, ids and the codecs of every document kind. Static members only.
class Nube {
public:
    Nube() = delete;

    // The path "empresas/<company>/<name>" of a company collection; none while the company
    // identifier is empty (nothing is ever addressed outside a company) or for a name that is
    // not one of the company's collections.
    static std::optional<QString> col(const QString& nombre);
    // The names of the company's collections.
    static const QStringList& colecciones();

    // A document id from a name or code: trimmed, every "/" replaced by "-".
    static QString _idSeguro(const QString& texto);

    // Numbers from any stored value (null is absent): numbers directly, anything else from its
    // trimmed text form; none when unreadable.
    static std::optional<qint64> _numI(const docstore::Value& v);
    static std::optional<double> _numD(const docstore::Value& v);

    // Decoders: never fail; what cannot be read takes the field's default.
    static MaterialDravont _matDe(const docstore::Map& m);
    static Maquina _maqDe(const docstore::Map& m);
    static Molde _moldeDe(const docstore::Map& m);
    static Movimiento _movDe(const docstore::Map& m);
    static EventoOperador _eventoDe(const docstore::Map& m);
    static EdicionTurno _edicionDe(const docstore::Map& m);
    static OrdenProduccion _ordenDe(const QString& id, const docstore::Map& m);
    static RegistroProduccion _prodDe(const docstore::Map& m, const QString& docId);
    // The same decoders over a reader (a map, or the stored text read in place).
    static Movimiento _movDeDoc(const lectura::Doc& d);
    static EventoOperador _eventoDeDoc(const lectura::Doc& d);
    static EdicionTurno _edicionDeDoc(const lectura::Doc& d);
    static OrdenProduccion _ordenDeDoc(const QString& id, const lectura::Doc& d);
    static RegistroProduccion _prodDeDoc(const lectura::Doc& d, const QString& docId);
    static Usuario _usuarioDe(const QString& id, const docstore::Map& m);

    // Encoders: every key of the collection, in its fixed order and value type.
    static docstore::Map _matMap(const MaterialDravont& r);
    static docstore::Map _maqMap(const Maquina& r);
    static docstore::Map _moldeMap(const Molde& r);
    static docstore::Map _ordenMap(const OrdenProduccion& r);
    static docstore::Map _movMap(const Movimiento& r);
    static docstore::Map _prodMap(const RegistroProduccion& r);
    static docstore::Map _edicionMap(const EdicionTurno& r);
    static docstore::Map _eventoMap(const EventoOperador& r);
    static docstore::Map _usuarioMap(const Usuario& r);
    // ---- Sync: full load, live listeners, writers, photos, verified shift writes ----
    // (state that screens read, nubeLista and the rest, is in cloud/sync.h)
public:
    // Reads the company's collections into the lists; ends either way (see nubeLista, nubeError).
    static QCoro::Task<> cargarTodo();
    // Registers the one change callback and opens the ten listeners unless they are open.
    static void escuchar(std::function<void()> alCambiar);
    static void dejarDeEscuchar();
    // Lets a started write run to its end with its outcome ignored.
    static void _ignorar(docstore::WriteHandle escritura);
    // A record that a refill took out of its list because its document was deleted; such a
    // record is never written back.
    static bool _retirado(const void* registro);

    // Photos of an item ("mat", "mol", "maq" and its key). sincronizarFotos answers the
    // positions in the list of the photos the store will not hold (too large, or past the third).
    static QList<int> sincronizarFotos(const QString& tipo, const QString& codigo, const QList<QByteArray>& fotos);
    static void borrarFotosDe(const QString& tipo, const QString& codigo);
    static void _recibirFotos(const QList<docstore::DocumentSnapshot>& docs);
    static void _adjuntarFotos(const QList<docstore::DocumentSnapshot>& docs);
    static void _aplicarFotosLocal(const QString& tipo, const QString& codigo, const QList<QByteArray>& fotos);
    static QCoro::Task<> _cargarFotosEnFondo();

    // Writers: nothing is sent while nubeLista is false or the key is empty; not waited for.
    static void guardarMaquina(const Maquina& maquina);
    static void guardarMolde(const Molde& molde);
    static void guardarMaterial(const MaterialDravont& material);
    // Several materials in one store batch, each document as guardarMaterial writes it (a
    // material without a key is left out); committed together or not at all.
    static void guardarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista);
    static void guardarOrden(const OrdenProduccion& orden);
    static void guardarUsuario(const Usuario& usuario);
    static void guardarMovimiento(const Movimiento& movimiento);
    static void guardarEventoOperador(const EventoOperador& evento);
    static void guardarEdicionTurno(const EdicionTurno& edicion);
    static void guardarEventoMaquina(const QString& evento, const QString& maquina, const QString& motivo,
                                     const QString& orden, const QString& usuario,
                                     const QString& moldeDestino = QString(), double sobranteLb = 0,
                                     const QString& sobranteUbicacion = QString());
    static void guardarAcceso(const QString& rol, const QString& usuario);
    // The drying-temperature request; unlike the others it hands back the write's outcome (a
    // request that is not sent yields an error at once), so the user can be told.
    static docstore::WriteHandle guardarSolicitud(const QString& codigo, const QString& grado, const QString& nombre,
                                                  const QString& proveedor, const QString& usuario);

    // Deletions, by the key as the record holds it.
    static void borrarSoloMaterial(const QString& codigo);
    // Deletes the material, its photos and (waited for here, in one batch) its movements.
    static QCoro::Task<> borrarMaterial(QString codigo);
    static void borrarSoloMaquina(const QString& nombre);
    static void borrarMaquina(const QString& nombre);
    static void borrarMolde(const QString& codigo);
    static void borrarUsuario(const QString& nombre);

    // The newest 100 access entries, live; an inactive subscription without a store or company.
    static docstore::Subscription accesosStream(docstore::Store::QueryHandler alRecibir,
                                                docstore::Store::ErrorHandler alFallar = {});

    // Shift records whose writes are confirmed by reading the server's copy back.
    static QCoro::Task<bool> guardarProduccionVerificado(std::shared_ptr<RegistroProduccion> registro);
    static QCoro::Task<bool> actualizarProduccionVerificado(std::shared_ptr<RegistroProduccion> registro);

    struct FotoPendiente {
        QString codigo;
        QList<QByteArray> fotos;
        QString tipo;
    };
    static QList<docstore::Subscription> _subs;
    // Photo sets changed before photos were first received, in the order first queued.
    static QList<std::pair<QString, FotoPendiente>> _fotosPendientes;
    // Tests: awaited before each server read of the verified writes (1 for the first read).
    static std::function<QCoro::Task<>(int lectura)> _antesDeLeerPrueba;
    // The verified writes' wait for the store to confirm the write, and their confirmation
    // deadline; tests shorten them.
    struct PlazosVerificado {
        qint64 escrituraMs = 10000;
        qint64 confirmacionMs = 10000;
    };
    static PlazosVerificado _plazosVerificado;
};

