#pragma once

#include "types.h"

namespace docstore {

// What a write does to a stored document, the same for both backends.
// Check writes nothing: inside a batch it holds the whole batch back unless the stored
// document holds, at each key of its data, exactly that value (null for a missing key).
enum class WriteKind { Set, Merge, Update, Delete, Check };

struct WriteOp {
    WriteKind kind = WriteKind::Set;
    DocumentRef ref;
    Map data;
};

// Refuses a document that cannot be written this way: a delete marker only means something
// in a merge or an update.
Error checkWrite(WriteKind kind, const DocumentRef& ref, const Map& data);

// The document after the write, given the stored one (none when missing). A merge merges
// nested maps key by key; an update replaces its top-level keys. Keys keep their place;
// new keys are appended. Update of a missing document is the caller's error.
Map applyWrite(WriteKind kind, const std::optional<Map>& stored, const Map& data);

// Whether the stored document (none when missing) holds what a check expects.
bool holdsExpected(const std::optional<Map>& stored, const Map& expected);

// A client-generated document id: 20 letters and digits.
QString newDocumentId();

} // namespace docstore
