/*
 * Holds a document's typed values and its ordered maps. A Value keeps one alternative of a
 * variant, and its accessors answer with an empty value when the kind is another. A Map is a list
 * searched from the front, so insertion order survives and a lookup takes longer as the map grows.
 */
#include "value.h"

namespace docstore {

namespace {
const Map& emptyMap() {
    // toMap returns a reference, so its fallback must outlive the call.
    static const Map m;
    return m;
}
} // namespace

// The map behind the pointer is const, so copies of a Value share it instead of copying its
// entries.
Value::Value(const Map& m) : m_v(std::make_shared<const Map>(m)) {}
Value::Value(Map&& m) : m_v(std::make_shared<const Map>(std::move(m))) {}

Value Value::deleteField() {
    Value v;
    v.m_v = DeleteMarker{};
    return v;
}

Value Value::increment(double delta) {
    Value v;
    v.m_v = IncrementMarker{delta};
    return v;
}

double Value::incrementDelta() const {
    const IncrementMarker* m = std::get_if<IncrementMarker>(&m_v);
    return m ? m->delta : 0.0;
}

bool Value::toBool() const {
    const bool* b = std::get_if<bool>(&m_v);
    return b && *b;
}

qint64 Value::toInt() const {
    const qint64* i = std::get_if<qint64>(&m_v);
    return i ? *i : 0;
}

double Value::toDouble() const {
    if (const double* d = std::get_if<double>(&m_v)) return *d;
    if (const qint64* i = std::get_if<qint64>(&m_v)) return double(*i);
    return 0.0;
}

QString Value::toString() const {
    const QString* s = std::get_if<QString>(&m_v);
    return s ? *s : QString();
}

const Map& Value::toMap() const {
    const auto* m = std::get_if<std::shared_ptr<const Map>>(&m_v);
    return m && *m ? **m : emptyMap();
}

bool Value::operator==(const Value& o) const {
    // Kinds must match here, so 1 and 1.0 differ although compareValues calls them equal.
    if (m_v.index() != o.m_v.index()) return false;
    // Variant equality would compare the shared pointers, not the contents of the maps.
    if (isMap()) return toMap() == o.toMap();
    return m_v == o.m_v;
}

Map::Map(std::initializer_list<Entry> entries) {
    // Going through insert keeps keys unique: a=1, b=2, a=3 ends as a=3, b=2.
    for (const Entry& e : entries) insert(e.first, e.second);
}

const Value* Map::find(const QString& key) const {
    for (const Entry& e : m_entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value Map::value(const QString& key) const {
    const Value* v = find(key);
    return v ? *v : Value();
}

void Map::insert(const QString& key, Value value) {
    for (Entry& e : m_entries) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    m_entries.append({key, std::move(value)});
}

bool Map::remove(const QString& key) {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == key) {
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList Map::keys() const {
    QStringList k;
    k.reserve(m_entries.size());
    for (const Entry& e : m_entries) k.append(e.first);
    return k;
}

} // namespace docstore
