#pragma once

#include "documentrules.h"
#include "types.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace docstore {

// One stored row: the document's state at its revision (data empty when deleted).
struct StoredRow {
    QString collection;
    QString id;
    qint64 rev = 0;
    bool deleted = false;
    Map data;
    QByteArray json; // instead of data, when the read keeps the stored text
    std::shared_ptr<void> made; // instead of both, the decoder's object (RowForm::decoder)
};

// What a read makes of each row's stored text: a map, the text itself, or the object of the
// caller's decoder (which outlives the read: the query holds it).
struct RowForm {
    bool storedText = false;
    const TextDecoder* decoder = nullptr;
};

// Rows as an engine streams them, decoded in chunks on other threads while the next chunk
// is read, so decoding overlaps the read (measured on the full-read benchmark).
class RowStream {
public:
    // The rows keep their JSON text (StoredRow::json), only checked to be readable, or their
    // decoder's object, as the form says, instead of a decoded map.
    explicit RowStream(RowForm form = {});
    ~RowStream();
    // The JSON text is copied; it is decoded unless the row is deleted.
    void append(StoredRow row, QByteArrayView json);
    // Waits for the decoding and hands over the rows in order; unreadable rows (written by
    // other software) are left out rather than failing the read, and their ids are put in
    // `unreadable` ("collection/id" when the rows name their collection).
    void finish(QList<StoredRow>* rows, QStringList* unreadable);

private:
    struct Chunk;
    void launch();
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::deque<std::future<void>> m_decoding;
    bool keepsText() const { return m_form.storedText && !m_form.decoder; } // a text of each row's own
    RowForm m_form;
};

// How a database operation went: Ok, a refusal to report (NotFound, Internal), or the
// connection is gone (only the shared server; the caller reconnects and tries again).
struct SqlStatus {
    Error error;
    bool connectionLost = false;
    bool ok() const { return error.ok(); }
};

// The database side of the store, the same SQL over both engines: one table of rows
// (collection, id, JSON text, revision, tombstone) and one of format marks. Revisions come
// from one increasing sequence; writers are serialised, so revisions commit in order and
// "what changed since revision N" misses nothing. Lives on the store's worker thread.
class SqlBackend {
public:
    virtual ~SqlBackend();

    // Opens (or reopens) the connection and makes sure the tables exist.
    virtual SqlStatus open() = 0;
    virtual void close();
    // The shared server can go away and come back; the embedded file cannot.
    virtual bool canReconnect() const = 0;
    // Whether another client may have committed since the last call (cheap; polled).
    virtual bool othersCommitted() = 0;
    // Called with every change notice: from the shared server, or when the embedded file
    // changed on disk (then othersCommitted() tells whether another client committed).
    std::function<void()> onNotice;
    // The changes that the notices since the last call carried, when they follow on from
    // revision `since` without a gap: their rows in revision order and the revision they reach.
    // False when the changes must be read instead (a notice without them, a gap).
    virtual bool noticedChanges(qint64 since, QList<StoredRow>* rows, qint64* upTo);

    // Applies the writes in one transaction. With a write id, the server records it in the same
    // transaction, and a write whose id it already holds is not applied again (it was, and its
    // answer was lost); `forget` names ids whose answer arrived, which need keeping no more.
    virtual SqlStatus commit(const QList<WriteOp>& ops, const QString& writeId = {}, const QStringList& forget = {});
    // Ends a statement that waits on a silent server from another thread: its connection is cut,
    // so the waiting call fails as a lost connection. Thread-safe.
    virtual void interrupt() {}
    SqlStatus readDocument(const DocumentRef& ref, std::optional<StoredRow>* row);
    // The rows in the given form (a decoded map by default).
    virtual SqlStatus readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form = {});
    // The same read, with the newest revision stored just before it: every change after that
    // revision was stored after the read began.
    virtual SqlStatus readCollectionAfter(const QString& collection, QList<StoredRow>* rows, qint64* before,
                                          RowForm form = {});
    virtual SqlStatus changesSince(qint64 rev, QList<StoredRow>* rows);
    SqlStatus maxRevision(qint64* rev);
    // The documents the last collection or change read left out because they cannot be read.
    const QStringList& lastUnreadable() const { return m_unreadable; }
    // Another connection of the same database for whole-collection reads only, not yet opened
    // (open() makes only the connection); null when the engine has none.
    virtual std::unique_ptr<SqlBackend> readConnection() const { return nullptr; }
    // Whether the database was found damaged (then nothing is read from it).
    bool damaged() const { return !m_damage.ok(); }

protected:
    SqlBackend();
    // Starts the write transaction with the writers' lock held.
    virtual bool beginWrite(QSqlQuery& q) = 0;
    // Tells a refused statement from a lost connection.
    virtual bool connectionGone() = 0;
    // The statements that create the tables; run once on a new database.
    SqlStatus createTables(const QStringList& statements);
    SqlStatus failure(const QString& what, const QSqlQuery& q);
    SqlStatus failure(const QString& what, const QString& detail);
    void prepareStatements();
    // The document a set, merge or update leaves, from the stored one (none when absent);
    // NotFound for an update of a missing document.
    static SqlStatus written(const WriteOp& op, const std::optional<Map>& stored, Map* doc);
    // A check of a batch: Conflict unless the stored document holds what it expects.
    static SqlStatus checked(const WriteOp& op, const std::optional<Map>& stored);

    QString m_connectionName;
    QSqlDatabase m_db;
    QStringList m_unreadable;
    // Set when the database is found damaged: every read and write fails with it, so nothing
    // is written into a damaged file and nobody works from a part of its content.
    Error m_damage;

private:
    SqlStatus readRows(QSqlQuery& q, bool withCollection, QList<StoredRow>* rows, RowForm form = {});
    std::unique_ptr<QSqlQuery> m_maxRev, m_readDoc, m_upsert, m_tombstone, m_readCollection, m_changes;
};

// The format mark of the tables.
inline constexpr const char* kFormatVersion = "1";
// The newest revision stored (0 in an empty store).
inline constexpr const char* kMaxRevisionSql = "SELECT COALESCE(MAX(rev), 0) FROM docstore_documents";
// A collection's documents (columns id, data, rev) and the rows changed since a revision
// (collection, id, data, rev, deleted).
inline constexpr const char* kReadCollectionSql =
    "SELECT id, data, rev FROM docstore_documents WHERE collection = ? AND deleted = 0 ORDER BY id";
inline constexpr const char* kChangesSql =
    "SELECT collection, id, data, rev, deleted FROM docstore_documents WHERE rev > ? ORDER BY rev";
// A document written (collection, id, JSON text) and deleted (collection, id). The next revision
// is read inside the statement: the writers' lock is already held, so no other writer can take
// the same number.
inline constexpr const char* kUpsertSql =
    "INSERT INTO docstore_documents (collection, id, data, rev, deleted) VALUES (?, ?, ?, "
    "(SELECT COALESCE(MAX(rev), 0) + 1 FROM docstore_documents), 0) "
    "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, rev = excluded.rev, deleted = 0";
inline constexpr const char* kTombstoneSql =
    "UPDATE docstore_documents SET data = NULL, deleted = 1, "
    "rev = (SELECT COALESCE(MAX(rev), 0) + 1 FROM docstore_documents) "
    "WHERE collection = ? AND id = ? AND deleted = 0";

} // namespace docstore
