#pragma once

#include <model/fechahora.h>

#include <docstore/value.h>

#include <QString>
#include <optional>

// The rules for reading one key of a stored document. A missing key and a null value are
// absent; nothing here fails: an unreadable value falls back to the field's default.
namespace lectura {

// A value in its text form: strings unchanged, integers in digits, reals in the shortest
// round-trip form with a fraction (4512.0), truth values "true"/"false". None when absent.
std::optional<QString> textoDe(const docstore::Value& v);

std::optional<qint64> enteroDe(const docstore::Value& v);
std::optional<double> realDe(const docstore::Value& v);

// A reader over one document.
class Doc {
public:
    explicit Doc(const docstore::Map& m) : m_(m) {}

    QString texto(const QString& clave, const QString& defecto = QString()) const;
    qint64 entero(const QString& clave) const;                // 0 when none
    double real(const QString& clave) const;                  // 0 when none
    std::optional<double> realONada(const QString& clave) const;
    bool verdad(const QString& clave) const;                  // only the boolean true
    std::optional<FechaHora> fechaONada(const QString& clave) const;
    FechaHora fecha(const QString& clave) const;              // unreadable: the current time
    const docstore::Map& mapa(const QString& clave) const;    // empty unless a map

private:
    const docstore::Value& valor(const QString& clave) const;
    const docstore::Map& m_;
    // Where the next key is looked for first: documents hold their keys in the order they
    // are read.
    mutable qsizetype siguiente_ = 0;
};

} // namespace lectura
