/*
 * Decides whether a write is allowed and works out the document it leaves, on maps in memory with
 * no storage access. A write should pass checkWrite before applyWrite, which relies on what was
 * refused there, such as a delete marker in a whole set. A check is compared by holdsExpected
 * instead, since applyWrite gives its stored map back unchanged.
 */
#include "documentrules.h"

#include "json.h"

#include <QRandomGenerator>

namespace docstore {

namespace {

bool holdsDeleteMarker(const Map& m) {
    for (const auto& [key, v] : m)
        if (v.isDeleteField() || (v.isMap() && holdsDeleteMarker(v.toMap()))) return true;
    return false;
}

bool holdsIncrement(const Map& m) {
    for (const auto& [key, v] : m)
        if (v.isIncrement() || (v.isMap() && holdsIncrement(v.toMap()))) return true;
    return false;
}

// A number plus an increment: a missing or non-number value counts as 0; the sum is a real.
Value incremented(const Value* old, const Value& marker) {
    const double base = old && old->isNumber() ? old->toDouble() : 0.0;
    return Value(base + marker.incrementDelta());
}

// The map as it stands where nothing was stored: deleted keys left out, increments from 0.
Map withoutDeleteMarkers(const Map& m) {
    Map out;
    for (const auto& [key, v] : m) {
        if (v.isDeleteField()) continue;
        if (v.isIncrement()) out.insert(key, incremented(nullptr, v));
        else out.insert(key, v.isMap() ? Value(withoutDeleteMarkers(v.toMap())) : v);
    }
    return out;
}

// Works on a copy of base. With {a:{x:1,y:2}} and the patch {a:{y:3}}, deep gives {a:{x:1,y:3}},
// while shallow puts the patch's map in whole and gives {a:{y:3}}.
Map merged(const Map& base, const Map& patch, bool deep) {
    Map out = base;
    for (const auto& [key, v] : patch) {
        if (v.isDeleteField()) {
            out.remove(key);
        } else if (v.isIncrement()) {
            out.insert(key, incremented(out.find(key), v));
        } else if (deep && v.isMap()) {
            // old points into out, so the merged map is finished before insert changes out. Where
            // no map is held, the patch's own markers are settled against nothing.
            const Value* old = out.find(key);
            out.insert(key, old && old->isMap() ? merged(old->toMap(), v.toMap(), true)
                                                : withoutDeleteMarkers(v.toMap()));
        } else {
            out.insert(key, v);
        }
    }
    return out;
}

} // namespace

Error checkWrite(WriteKind kind, const DocumentRef& ref, const Map& data) {
    if (ref.collectionPath().isEmpty() || ref.id().isEmpty())
        return Error::make(ErrorCode::InvalidArgument,
                           QStringLiteral("A document needs a collection path and an id."));
    // Checked first: the checks below walk the document.
    if (nestedTooDeep(data))
        return Error::make(ErrorCode::InvalidArgument,
                           QStringLiteral("The document nests maps more than %1 levels deep; it was not written.")
                               .arg(kMaxNesting));
    if (kind == WriteKind::Check && (holdsDeleteMarker(data) || holdsIncrement(data)))
        return Error::make(ErrorCode::InvalidArgument, QStringLiteral("A check compares plain values only."));
    if (kind == WriteKind::Set && holdsDeleteMarker(data))
        return Error::make(
            ErrorCode::InvalidArgument,
            QStringLiteral("The field-delete marker can only be used in a merge or an update."));
    // An update puts nested maps in whole, so a delete marker inside one would end up in the
    // document instead of removing a key.
    if (kind == WriteKind::Update) {
        for (const auto& [key, v] : data)
            if (v.isMap() && holdsDeleteMarker(v.toMap()))
                return Error::make(
                    ErrorCode::InvalidArgument,
                    QStringLiteral("An update takes the field-delete marker only for a top-level key."));
    }
    return {};
}

Map applyWrite(WriteKind kind, const std::optional<Map>& stored, const Map& data) {
    switch (kind) {
    case WriteKind::Set: // an increment in a whole set counts from 0
        // checkWrite refuses delete markers for a set, so the rebuild is needed for increments
        // alone.
        return holdsIncrement(data) ? withoutDeleteMarkers(data) : data;
    case WriteKind::Merge:
        return merged(stored.value_or(Map()), data, true);
    case WriteKind::Update:
        return merged(stored.value_or(Map()), data, false);
    case WriteKind::Delete:
        return {};
    case WriteKind::Check:
        return stored.value_or(Map());
    }
    return {};
}

bool holdsExpected(const std::optional<Map>& stored, const Map& expected) {
    // A missing document fails even an empty check.
    if (!stored) return false;
    for (const auto& [key, v] : expected) {
        const Value* held = stored->find(key);
        // A key that is not stored matches only null, and stored keys that were not asked about
        // are ignored: {a:1,b:2} meets {a:1,c:null}.
        if (held ? !(*held == v) : !v.isNull()) return false;
    }
    return true;
}

QString newDocumentId() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(20, Qt::Uninitialized);
    // bounded(62) below gives 0 to 61, which covers the alphabet but not its closing zero. Nothing
    // here looks for an existing document with the same id.
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i)
        id[i] = QLatin1Char(alphabet[rng->bounded(62)]);
    return id;
}

} // namespace docstore
