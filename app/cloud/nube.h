#pragma once

#include <model/registros.h>

#include <docstore/value.h>

#include <QString>
#include <optional>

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
};
