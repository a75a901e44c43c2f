#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <variant>

namespace docstore {

class Map;
namespace detail {
struct MapBuilder; // the JSON reader's direct access to a map it fills
}

// One typed value of a document: null, truth value, 64-bit integer, real, text or a
// nested map; plus the field-delete and increment markers, which the server resolves
// against the stored document inside the write's own transaction.
// A real stays a real (1500.0 is not the integer 1500).
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Map, Delete, Increment };

    Value() = default; // null
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(qint64(i)) {}
    Value(qint64 i) : m_v(i) {}
    Value(double d) : m_v(d) {}
    Value(const QString& s) : m_v(s) {}
    Value(QString&& s) : m_v(std::move(s)) {}
    Value(const char* s) = delete; // say QStringLiteral: a bare literal would turn into a bool
    Value(const Map& m);
    Value(Map&& m);

    // The marker that deletes its key in a merged write.
    static Value deleteField();
    // The marker that adds delta to the stored number of its key (a missing or non-number
    // value counts as 0); the stored result is a real. Concurrent increments all count.
    static Value increment(double delta);

    Type type() const { // the kinds are in the order of the variant's alternatives
        const size_t i = m_v.index();
        return i <= size_t(Type::Increment) ? Type(i) : Type::Null;
    }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isMap() const { return type() == Type::Map; }
    bool isDeleteField() const { return type() == Type::Delete; }
    bool isIncrement() const { return type() == Type::Increment; }
    bool isMarker() const { return isDeleteField() || isIncrement(); }
    double incrementDelta() const; // 0 unless an increment marker

    // Each accessor gives its kind's empty value when the value is of another kind.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const; // an integer converts to its real
    QString toString() const;
    const Map& toMap() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    struct DeleteMarker {
        bool operator==(const DeleteMarker&) const { return true; }
    };
    struct IncrementMarker {
        double delta = 0;
        bool operator==(const IncrementMarker& o) const { return delta == o.delta; }
    };
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Map>, DeleteMarker,
                 IncrementMarker>
        m_v;
};

// A document or nested map: keys in the order they were first inserted, each once.
class Map {
public:
    using Entry = std::pair<QString, Value>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    bool contains(const QString& key) const { return find(key) != nullptr; }
    const Value* find(const QString& key) const; // null when the key is absent
    Value value(const QString& key) const;       // null when absent; use contains() to tell
    // Sets a key: replaces the value in place when present, else appends the key.
    void insert(const QString& key, Value value);
    bool remove(const QString& key);
    QStringList keys() const;

    void reserve(qsizetype n) { m_entries.reserve(n); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    // Equal keys in equal order with equal values.
    bool operator==(const Map& o) const { return m_entries == o.m_entries; }
    bool operator!=(const Map& o) const { return !(*this == o); }

private:
    friend struct detail::MapBuilder;
    QList<Entry> m_entries;
};

} // namespace docstore
