#pragma once

#include "value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace docstore {

enum class ErrorCode {
    Ok,
    NotFound,        // update of a missing document
    InvalidArgument, // empty path or id, a delete marker where it means nothing
    Unavailable,     // the server cannot be reached (now, or within the open's time limit)
    Cancelled,       // the store was closed before the operation ended
    Internal,        // the database refused the operation
    Conflict,        // a batch's check found the document changed: nothing was written
};

struct Error {
    ErrorCode code = ErrorCode::Ok;
    QString message; // one clear sentence; empty when ok

    bool ok() const { return code == ErrorCode::Ok; }
    explicit operator bool() const { return !ok(); } // true when there is an error
    static Error make(ErrorCode c, const QString& m) { return Error{c, m}; }
};

// Where a read looks: Default asks the server and, while it cannot be reached, answers
// from what this client already holds; Server asks the server only and fails offline.
enum class Source { Default, Server };

struct SetOptions {
    bool merge = false; // merge into the stored document instead of replacing it
};

class DocumentRef {
public:
    DocumentRef() = default;
    DocumentRef(QString collectionPath, QString id)
        : m_collection(std::move(collectionPath))
        , m_id(std::move(id)) {}
    const QString& collectionPath() const { return m_collection; }
    const QString& id() const { return m_id; }
    QString path() const { return m_collection + QLatin1Char('/') + m_id; }
    bool operator==(const DocumentRef& o) const = default;

private:
    QString m_collection; // "empresas/<company>/materiales"; kept as given, never split
    QString m_id;         // any text; a "/" in it is data, not a sub-path
};

// Makes an object of the caller's own from a document's stored JSON text (UTF-8): a read given
// one (Query::decodedBy) hands each document to it while the rows still arrive, on the store's
// threads and several documents at once, so that a long read never holds its texts whole.
// Answers none when the text cannot be read: the document is then left out as unreadable.
class TextDecoder {
public:
    virtual ~TextDecoder() = default;
    virtual std::shared_ptr<void> decode(const QString& id, QByteArrayView json) const = 0;
};

struct Filter {
    QString field;
    Value value;
};

// A collection, optionally narrowed: equality filters (all must hold), a descending order on
// one key (documents without that key are left out) and a limit. Without an order the
// documents come in ascending id order.
class Query {
public:
    Query() = default;
    explicit Query(QString collectionPath)
        : m_collection(std::move(collectionPath)) {}

    Query where(const QString& field, const Value& value) const {
        Query q = *this;
        q.m_filters.append({field, value});
        return q;
    }
    Query orderByDescending(const QString& field) const {
        Query q = *this;
        q.m_orderDesc = field;
        return q;
    }
    Query limit(int n) const {
        Query q = *this;
        q.m_limit = n;
        return q;
    }
    // A read (get) whose documents carry their stored JSON text (DocumentSnapshot::json)
    // instead of a decoded `data`, for callers that decode it themselves. Which documents
    // come, their order, revisions and unreadable ids are as in the plain read. Listeners
    // ignore it.
    Query storedText() const {
        Query q = *this;
        q.m_storedText = true;
        return q;
    }

    // A read (get) whose documents carry the decoder's object (DocumentSnapshot::made) instead
    // of a decoded `data` or their text; which documents come, their order, revisions and
    // unreadable ids are as in the plain read. Listeners ignore it.
    Query decodedBy(std::shared_ptr<const TextDecoder> decoder) const {
        Query q = *this;
        q.m_decoder = std::move(decoder);
        return q;
    }

    const QString& collectionPath() const { return m_collection; }
    const QList<Filter>& filters() const { return m_filters; }
    const QString& orderField() const { return m_orderDesc; }
    int limitCount() const { return m_limit; } // 0: no limit
    bool wantsStoredText() const { return m_storedText; }
    const std::shared_ptr<const TextDecoder>& decoder() const { return m_decoder; }

    // Whether a stored document belongs to the result (filters and the order key).
    bool matches(const Map& data) const;
    // Result order: descending on the order key, then ascending id.
    bool before(const QString& idA, const Map& a, const QString& idB, const Map& b) const;

private:
    QString m_collection;
    QList<Filter> m_filters;
    QString m_orderDesc;
    int m_limit = 0;
    bool m_storedText = false;
    std::shared_ptr<const TextDecoder> m_decoder;
};

class CollectionRef : public Query {
public:
    CollectionRef() = default;
    explicit CollectionRef(QString path)
        : Query(std::move(path)) {}
    const QString& path() const { return collectionPath(); }
    DocumentRef doc(const QString& id) const { return DocumentRef(collectionPath(), id); }
};

struct DocumentSnapshot {
    QString id;
    Map data;
    bool exists = false;
    qint64 rev = 0; // the stored revision it was read at (0 when unknown)
    // From a read of Query::storedText(): the stored JSON text, UTF-8 (data is then empty).
    QByteArray json;
    // From a read of Query::decodedBy(): the decoder's object (data and json are then empty).
    std::shared_ptr<void> made;
};

} // namespace docstore

// Its members move in memory as bytes: a held collection's list shifts with memmove.
Q_DECLARE_TYPEINFO(docstore::DocumentSnapshot, Q_RELOCATABLE_TYPE);

namespace docstore {

struct QuerySnapshot {
    QList<DocumentSnapshot> docs;
    QStringList changedIds; // since the previous delivery; every id on the first
    // Set when docs hold only the changed documents that exist (a changes-only listener, see
    // ListenOptions) rather than the whole result.
    bool partial = false;
};

struct DocumentResult {
    DocumentSnapshot doc;
    Error error;
};

struct QueryResult {
    QList<DocumentSnapshot> docs;
    Error error;
    // Ids of stored documents of the collection that cannot be read (another program's or a
    // damaged text): left out of docs, yet they are there (and can be deleted or overwritten).
    QStringList unreadableIds;
    // The store's revision when the read began: every change stored later has a greater one
    // (-1 when unknown, as for an answer from what the client holds).
    qint64 rev = -1;
};

// How a listener of a whole collection starts, and what its snapshots hold.
struct ListenOptions {
    // Every snapshot after the first holds only the documents that changed (`partial`), so the
    // store keeps no copy of the collection for this listener. A narrowed query (filters, order,
    // limit) is delivered whole as ever.
    bool changesOnly = false;
    // A read of the same whole collection that the listener takes up (a failed read or one of
    // unknown revision is not): the collection is not read again, and every change stored after
    // that read reaches the listener. With changesOnly its first snapshot holds just those
    // changes (partial, possibly none); without, the read's documents brought up to date.
    std::optional<QueryResult> after;
};

// Order of values of different kinds, and equality across integers and reals (1 == 1.0).
int compareValues(const Value& a, const Value& b);

} // namespace docstore
