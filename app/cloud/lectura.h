#pragma once

#include <model/fechahora.h>

#include <docstore/json.h>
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

// A reader over one document: its decoded map, or its stored text read in place (only the
// values that fields take are made). Both give the same answers for the same document.
class Doc {
public:
    explicit Doc(const docstore::Map& m) : m_(&m) {}
    explicit Doc(const docstore::JsonObject& o) : json_(&o) {}
    Doc(Doc&& o) noexcept;
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    QString texto(const QString& clave, const QString& defecto = QString()) const;
    qint64 entero(const QString& clave) const;                // 0 when none
    double real(const QString& clave) const;                  // 0 when none
    std::optional<double> realONada(const QString& clave) const;
    bool verdad(const QString& clave) const;                  // only the boolean true
    std::optional<FechaHora> fechaONada(const QString& clave) const;
    FechaHora fecha(const QString& clave) const;              // unreadable: the current time
    // Empty unless a map; read from the text, it lasts until the next key is read.
    const docstore::Map& mapa(const QString& clave) const;
    // A reader over a nested map (over an empty one unless the key holds a map).
    Doc dentro(const QString& clave) const;

private:
    Doc() : m_(&vacio()) {}
    static const docstore::Map& vacio();
    const docstore::Value& valor(const QString& clave) const;
    qsizetype campo(const QString& clave) const;
    const docstore::Map* m_ = nullptr;
    const docstore::JsonObject* json_ = nullptr;
    std::optional<docstore::JsonObject> propio_; // a nested map's view that this reader owns
    mutable docstore::Value actual_;              // the value last made from the text
    // Where the next key is looked for first: documents hold their keys in the order they
    // are read.
    mutable qsizetype siguiente_ = 0;
};

} // namespace lectura
