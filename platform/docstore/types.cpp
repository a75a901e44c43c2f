/*
 * Orders document values and applies that order to queries. compareValues ranks the kinds first
 * and looks inside numbers, texts or maps only when the ranks tie; maps call back into it for
 * their nested values. Query::matches uses it for equality and Query::before for sorting, so a
 * filter on 1 also finds 1.0.
 */
#include "types.h"

#include <cmath>

namespace docstore {

namespace {

int kindRank(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Bool:
        return 1;
    case Value::Type::Int:
    case Value::Type::Double:
        return 2;
    case Value::Type::String:
        return 3;
    case Value::Type::Map:
        return 4;
    case Value::Type::Delete:
    case Value::Type::Increment:
        return 5;
    }
    return 5;
}

int compareNumbers(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
    const double x = a.toDouble(), y = b.toDouble();
    // NaN sorts below the other numbers and equals itself, which keeps the order consistent for
    // sorting.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
    if (x != y) return x < y ? -1 : 1;
    // Equal as reals: an integer beyond 2^53 still orders exactly against the real.
    if (a.isInt() != b.isInt()) {
        const qint64 i = a.isInt() ? a.toInt() : b.toInt();
        const double d = a.isInt() ? y : x;
        // A real of 2^63 or more exceeds every qint64, and casting it would be undefined.
        if (d >= 9.2233720368547758e18) return a.isInt() ? -1 : 1;
        const qint64 di = qint64(d);
        // For 9007199254740993 against 9007199254740992.0, x equals y but i is greater than di, so
        // the integer sorts after.
        if (i != di) return (i < di) == a.isInt() ? -1 : 1;
    }
    return 0;
}

int compareMaps(const Map& a, const Map& b) {
    const auto& ea = a.entries();
    const auto& eb = b.entries();
    for (qsizetype i = 0; i < ea.size() && i < eb.size(); ++i) {
        // Entries are compared in stored order, so the same keys inserted in another order make
        // unequal maps.
        if (const int c = ea[i].first.compare(eb[i].first)) return c < 0 ? -1 : 1;
        if (const int c = compareValues(ea[i].second, eb[i].second)) return c;
    }
    return ea.size() == eb.size() ? 0 : (ea.size() < eb.size() ? -1 : 1);
}

} // namespace

int compareValues(const Value& a, const Value& b) {
    const int ra = kindRank(a), rb = kindRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (a.type()) {
    case Value::Type::Bool:
        return int(a.toBool()) - int(b.toBool());
    case Value::Type::Int:
    case Value::Type::Double:
        return compareNumbers(a, b);
    case Value::Type::String: {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::Map:
        return compareMaps(a.toMap(), b.toMap());
    // Nulls tie with each other, and so do markers, whatever their delta.
    default:
        return 0;
    }
}

bool Query::matches(const Map& data) const {
    for (const Filter& f : m_filters) {
        const Value* v = data.find(f.field);
        if (!v || compareValues(*v, f.value) != 0) return false;
    }
    // A null stored under the order key still counts as present.
    return m_orderDesc.isEmpty() || data.contains(m_orderDesc);
}

bool Query::before(const QString& idA, const Map& a, const QString& idB, const Map& b) const {
    if (!m_orderDesc.isEmpty()) {
        const int c = compareValues(a.value(m_orderDesc), b.value(m_orderDesc));
        if (c != 0) return c > 0;
    }
    return idA < idB;
}

} // namespace docstore
