/*
 * Keeps documents as rows of SQL tables, reading them by key, collection or revision and writing
 * batches of them in one transaction. An engine's open() sets up m_db and then calls
 * prepareStatements(); the reads and writes bind to those queries, and a null query pointer stands
 * for a closed store. Reads of many rows go through readRows() into a RowStream, which cuts them
 * into chunks, decodes full chunks on pool threads and joins them again in the order read.
 * commit() works under the writers' lock that beginWrite() takes and rolls back when a later step
 * fails.
 */
#include "sqlbackend.h"

#include "json.h"

#include <QSqlError>
#include <QThreadPool>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <thread>
#include <vector>

namespace docstore {

// Qt keeps connections in a registry by name, and adding a second one under the same name replaces
// the first. The UUID lets several backends, such as a store and its read connection, be open at
// once.
SqlBackend::SqlBackend()
    : m_connectionName(QStringLiteral("docstore-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SqlBackend::~SqlBackend() {
    SqlBackend::close();
}

// The order matters: the queries and then m_db must let go of the connection before
// removeDatabase(), which otherwise finds it still in use. A second call does nothing, since the
// pointers are null and m_db is no longer valid.
void SqlBackend::close() {
    m_maxRev.reset();
    m_readDoc.reset();
    m_upsert.reset();
    m_tombstone.reset();
    m_readCollection.reset();
    m_changes.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

SqlStatus SqlBackend::failure(const QString& what, const QSqlQuery& q) {
    return failure(what, q.lastError().text());
}

// Asks the engine once whether the connection is gone and derives both the flag and the error code
// from that answer, so they agree: Unavailable when lost, Internal when the statement itself was
// refused.
SqlStatus SqlBackend::failure(const QString& what, const QString& detail) {
    SqlStatus s;
    s.connectionLost = connectionGone();
    s.error = Error::make(s.connectionLost ? ErrorCode::Unavailable : ErrorCode::Internal,
                          QStringLiteral("%1: %2").arg(what, detail));
    return s;
}

// Runs the statements in list order and stops at the first that fails. Nothing here takes back the
// ones already run, so a list has to bear being run again from its start.
SqlStatus SqlBackend::createTables(const QStringList& statements) {
    QSqlQuery q(m_db);
    for (const QString& sql : statements)
        if (!q.exec(sql)) return failure(QStringLiteral("Could not create the store's tables"), q);
    return {};
}

// Needs an open m_db whose tables exist, because the statements name them. Setting the pointers is
// also what makes the other methods treat the store as connected.
void SqlBackend::prepareStatements() {
    auto make = [this](const char* sql) {
        auto q = std::make_unique<QSqlQuery>(m_db);
        // Rows are only stepped through once, so the driver need not cache those already passed;
        // this has to be set before the query runs.
        q->setForwardOnly(true);
        q->prepare(QLatin1String(sql));
        return q;
    };
    m_maxRev = make(kMaxRevisionSql);
    m_readDoc = make("SELECT data, rev, deleted FROM docstore_documents WHERE collection = ? AND id = ?");
    m_upsert = make(kUpsertSql);
    m_tombstone = make(kTombstoneSql);
    m_readCollection = make(kReadCollectionSql);
    m_changes = make(kChangesSql);
}

// An engine whose notices carry no rows keeps this answer, and its caller reads the changes with
// changesSince() instead.
bool SqlBackend::noticedChanges(qint64, QList<StoredRow>*, qint64*) {
    return false;
}

SqlStatus SqlBackend::maxRevision(qint64* rev) {
    if (!m_maxRev)
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store is not connected.")), true};
    // An aggregate without GROUP BY yields one row even for an empty table, where COALESCE makes
    // it 0. So next() returning false means a failure, not an empty store.
    if (!m_maxRev->exec() || !m_maxRev->next())
        return failure(QStringLiteral("Could not read the store"), *m_maxRev);
    *rev = m_maxRev->value(0).toLongLong();
    // A finished query no longer holds its result open, which in SQLite would keep a read
    // transaction alive; the prepared statement stays usable.
    m_maxRev->finish();
    return {};
}

// Three outcomes are not errors: no row leaves `row` empty, a tombstone gives a row with `deleted`
// set and no data, and a live document gives its decoded map. Unlike the collection reads, text
// that cannot be decoded fails the call.
SqlStatus SqlBackend::readDocument(const DocumentRef& ref, std::optional<StoredRow>* row) {
    row->reset();
    if (m_damage) return {m_damage, false};
    if (!m_readDoc)
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store is not connected.")), true};
    m_readDoc->addBindValue(ref.collectionPath());
    m_readDoc->addBindValue(ref.id());
    if (!m_readDoc->exec()) return failure(QStringLiteral("Could not read a document"), *m_readDoc);
    if (m_readDoc->next()) {
        StoredRow r;
        r.collection = ref.collectionPath();
        r.id = ref.id();
        r.rev = m_readDoc->value(1).toLongLong();
        r.deleted = m_readDoc->value(2).toInt() != 0;
        if (!r.deleted) {
            std::optional<Map> m = decodeJson(m_readDoc->value(0).toString());
            if (!m) {
                m_readDoc->finish();
                return {Error::make(ErrorCode::Internal,
                                    QStringLiteral("The stored document %1 cannot be read.").arg(ref.path())),
                        false};
            }
            r.data = std::move(*m);
        }
        *row = std::move(r);
    }
    m_readDoc->finish();
    return {};
}

namespace {
// Small chunks keep the decoding that is left after the last row short; up to six threads
// keep up with a local server (both measured on the plant benchmark's full load).
const qsizetype kStreamChunkRows = 2048;
// Limits how many chunks one stream has in the pool. Half the hardware threads are taken, within 2
// to 6: 8 threads give 4, 32 give 6, and an unknown count, reported as 0, gives 2.
size_t streamDecodeThreads() {
    static const size_t n = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 6);
    return n;
}
// The decoding runs on threads that outlive a read: a new thread per chunk starts each on fresh
// memory, and the kernel's work of handing it out and taking it back came to a good part of a read.
QThreadPool& decodingThreads() {
    // One pool serves all streams, so its size is set apart from the limit of a single stream. The
    // initialiser of `sized` runs once, even when two threads get here first together.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(2, int(std::thread::hardware_concurrency())));
        pool.setExpiryTimeout(60000);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}
} // namespace

struct RowStream::Chunk {
    QList<StoredRow> rows;
    QByteArray texts;                                   // the texts to decode, one after another
    std::vector<std::pair<qsizetype, qsizetype>> spans; // each row's text in `texts`
    std::vector<char> bad;
    qsizetype badCount = 0;

    // The texts of the chunk are let go of once decoded.
    void decode(const RowForm& form) {
        // One flag per row, at the row's own index. Tombstones are skipped with their flag at 0,
        // so they reach the caller as readable rows.
        bad.assign(rows.size(), 0);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].deleted) continue;
            // Evaluated only by the branches that need it: when the rows keep their own text,
            // `spans` is empty and must not be indexed. The view points into `texts`, which is
            // released at the end of this method.
            auto text = [&] { return QByteArrayView(texts.constData() + spans[i].first, spans[i].second); };
            if (form.decoder) {
                rows[i].made = form.decoder->decode(rows[i].id, text());
                bad[i] = !rows[i].made;
            } else if (form.storedText) {
                bad[i] = !isDocumentJson(rows[i].json);
            } else if (std::optional<Map> m = decodeJson(text())) {
                rows[i].data = std::move(*m);
            } else {
                bad[i] = 1;
            }
            badCount += bad[i];
        }
        texts = QByteArray();
        spans = {};
    }
};

RowStream::RowStream(RowForm form)
    : m_form(form) {}

// The tasks hold plain pointers to chunks, so a stream given up before finish() must wait for them
// before m_chunks is destroyed.
RowStream::~RowStream() {
    for (auto& f : m_decoding)
        f.wait();
}

// Hands the last chunk to the pool, after which the reading thread must not touch it until its
// future is ready. The chunk lives behind a unique_ptr, so its address holds while m_chunks grows.
void RowStream::launch() {
    Chunk* c = m_chunks.back().get();
    // A packaged_task can only be moved, while the pool takes a copyable function, hence the
    // shared pointer.
    auto task = std::make_shared<std::packaged_task<void()>>([c, f = m_form] { c->decode(f); });
    m_decoding.push_back(task->get_future());
    decodingThreads().start([task] { (*task)(); });
    // Holds the reader back when decoding falls behind. With a limit of 4, the fourth launch waits
    // for the oldest chunk and leaves three pending. get() also passes on an exception thrown
    // while decoding.
    if (m_decoding.size() >= streamDecodeThreads()) {
        m_decoding.front().get();
        m_decoding.pop_front();
    }
}

void RowStream::append(StoredRow row, QByteArrayView json) {
    // A full chunk is launched only when a further row arrives, so the last one stays for
    // finish(). Of 5000 rows, two chunks of 2048 go to the pool and the remaining 904 are decoded
    // by the caller; 2048 rows or fewer use no pool thread.
    if (m_chunks.empty() || m_chunks.back()->rows.size() == kStreamChunkRows) {
        // The texts of a chunk take about as much room as the last one's.
        const qsizetype lastTexts = m_chunks.empty() ? 0 : m_chunks.back()->texts.size();
        if (!m_chunks.empty()) launch();
        auto c = std::make_unique<Chunk>();
        c->rows.reserve(kStreamChunkRows);
        if (!keepsText()) {
            c->spans.reserve(kStreamChunkRows);
            c->texts.reserve(lastTexts + lastTexts / 8);
        }
        m_chunks.push_back(std::move(c));
    }
    Chunk& c = *m_chunks.back();
    if (keepsText()) {
        if (!row.deleted) row.json = json.toByteArray();
        c.rows.append(std::move(row));
        return;
    }
    // A deleted row still gets a span, of length 0, so that spans and rows share their indexes.
    // Texts of 10 and 5 bytes with a tombstone between them give (0, 10), (10, 0) and (10, 5).
    const qsizetype len = row.deleted ? 0 : json.size();
    c.spans.emplace_back(c.texts.size(), len);
    c.texts.append(json.data(), len);
    c.rows.append(std::move(row));
}

void RowStream::finish(QList<StoredRow>* rows, QStringList* unreadable) {
    unreadable->clear();
    // The last chunk was never launched, so it is decoded here while the pool works on the others.
    // The bad counts below may be read only after all futures are done.
    if (!m_chunks.empty()) m_chunks.back()->decode(m_form);
    for (auto& f : m_decoding)
        f.get();
    m_decoding.clear();
    qsizetype total = 0;
    for (const auto& c : m_chunks)
        total += c->rows.size() - c->badCount;
    // Taking the list whole replaces `rows`, so this shortcut needs it empty and no row left out.
    if (rows->isEmpty() && m_chunks.size() == 1 && m_chunks.front()->badCount == 0) {
        *rows = std::move(m_chunks.front()->rows); // one chunk read whole: its list is the answer
        m_chunks.clear();
        return;
    }
    rows->reserve(rows->size() + total);
    for (auto& c : m_chunks) {
        if (c->badCount == 0) {
            rows->append(std::move(c->rows));
        } else {
            for (qsizetype i = 0; i < c->rows.size(); ++i)
                if (!c->bad[i])
                    rows->append(std::move(c->rows[i]));
                else
                    unreadable->append(c->rows[i].collection.isEmpty()
                                           ? c->rows[i].id
                                           : c->rows[i].collection + QLatin1Char('/') + c->rows[i].id);
        }
        c.reset(); // its memory is free for what follows
    }
    m_chunks.clear();
}

SqlStatus SqlBackend::readRows(QSqlQuery& q, bool withCollection, QList<StoredRow>* rows, RowForm form) {
    // With the collection the columns are collection, id, data, rev, deleted; without it they are
    // id, data, rev. The offset makes base + 2 the revision in both, column 3 or 2.
    const int base = withCollection ? 1 : 0;
    RowStream stream(form);
    while (q.next()) {
        StoredRow r;
        if (withCollection) r.collection = q.value(0).toString();
        r.id = q.value(base).toString();
        r.rev = q.value(base + 2).toLongLong();
        r.deleted = withCollection && q.value(base + 3).toInt() != 0;
        const QByteArray json = r.deleted ? QByteArray() : q.value(base + 1).toString().toUtf8();
        stream.append(std::move(r), json);
    }
    QList<StoredRow> read;
    stream.finish(&read, &m_unreadable);
    // next() returns false at the end of the rows and on an error alike, so only lastError() tells
    // a complete read from a broken one. On an error the rows read so far are dropped.
    if (q.lastError().isValid()) return failure(QStringLiteral("Could not read the store"), q);
    q.finish();
    rows->append(std::move(read));
    return {};
}

SqlStatus SqlBackend::readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form) {
    rows->clear();
    if (m_damage) return {m_damage, false};
    if (!m_readCollection)
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store is not connected.")), true};
    m_readCollection->addBindValue(collection);
    if (!m_readCollection->exec())
        return failure(QStringLiteral("Could not read a collection"), *m_readCollection);
    SqlStatus s = readRows(*m_readCollection, false, rows, form);
    // The query does not return the collection, so it is filled in here. The unreadable ones were
    // listed before this, so lastUnreadable() holds bare ids after this read.
    for (StoredRow& r : *rows)
        r.collection = collection;
    return s;
}

SqlStatus SqlBackend::readCollectionAfter(const QString& collection, QList<StoredRow>* rows, qint64* before,
                                          RowForm form) {
    // Revisions commit in order, so the one read first is older than anything the read misses.
    SqlStatus s = maxRevision(before);
    if (s.ok()) s = readCollection(collection, rows, form);
    return s;
}

SqlStatus SqlBackend::changesSince(qint64 rev, QList<StoredRow>* rows) {
    rows->clear();
    if (m_damage) return {m_damage, false};
    if (!m_changes)
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store is not connected.")), true};
    m_changes->addBindValue(rev);
    if (!m_changes->exec()) return failure(QStringLiteral("Could not read the changes"), *m_changes);
    return readRows(*m_changes, true, rows);
}

// `stored` is empty for a missing document and for a tombstone, so an update of a deleted document
// is refused as well. A set always arrives with it empty, because commit() does not read the old
// document for one.
SqlStatus SqlBackend::written(const WriteOp& op, const std::optional<Map>& stored, Map* doc) {
    if (op.kind == WriteKind::Update && !stored)
        return {Error::make(ErrorCode::NotFound, QStringLiteral("The document %1 does not exist.").arg(op.ref.path())),
                false};
    *doc = applyWrite(op.kind, stored, op.data);
    return {};
}

SqlStatus SqlBackend::checked(const WriteOp& op, const std::optional<Map>& stored) {
    if (holdsExpected(stored, op.data)) return {};
    return {Error::make(ErrorCode::Conflict, QStringLiteral("The document %1 was changed meanwhile.").arg(op.ref.path())),
            false};
}

SqlStatus SqlBackend::commit(const QList<WriteOp>& ops, const QString& writeId, const QStringList& forget) {
    if (m_damage) return {m_damage, false};
    if (!m_upsert)
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store is not connected.")), true};
    QSqlQuery tx(m_db);
    if (!beginWrite(tx)) return failure(QStringLiteral("Could not start a write"), tx);
    // The failure passed in is built before this runs, so its error text and connection check
    // describe the failed statement and not the ROLLBACK.
    auto rollback = [&](SqlStatus s) {
        QSqlQuery r(m_db);
        r.exec(QStringLiteral("ROLLBACK"));
        return s;
    };

    bool appliedBefore = false;
    if (!writeId.isEmpty()) {
        QSqlQuery w(m_db);
        w.prepare(QStringLiteral("INSERT INTO docstore_writes (id) VALUES (?) ON CONFLICT DO NOTHING"));
        w.addBindValue(writeId);
        if (!w.exec()) return rollback(failure(QStringLiteral("Could not record a write"), w));
        // No row inserted means the id was already there, so an earlier try was committed. The
        // operations are then skipped, but the transaction still commits, so that the ids in
        // `forget` are removed.
        appliedBefore = w.numRowsAffected() == 0;
        for (const QString& id : forget) {
            QSqlQuery f(m_db);
            f.prepare(QStringLiteral("DELETE FROM docstore_writes WHERE id = ?"));
            f.addBindValue(id);
            if (!f.exec()) return rollback(failure(QStringLiteral("Could not record a write"), f));
        }
    }

    for (const WriteOp& op : ops) {
        if (appliedBefore) break;
        const DocumentRef& ref = op.ref;
        std::optional<Map> stored;
        // A delete needs nothing of the stored text, so a document that cannot be read can go.
        if (op.kind != WriteKind::Set && op.kind != WriteKind::Delete) {
            std::optional<StoredRow> row;
            // Reads on the same connection inside the transaction, so an operation sees what
            // earlier ones in the batch wrote. Text that cannot be decoded ends the whole batch
            // here.
            if (SqlStatus s = readDocument(ref, &row); !s.ok()) return rollback(s);
            if (row && !row->deleted) stored = std::move(row->data);
        }
        if (op.kind == WriteKind::Check) {
            if (SqlStatus c = checked(op, stored); !c.ok()) return rollback(c);
            continue;
        }
        if (op.kind == WriteKind::Delete) {
            m_tombstone->addBindValue(ref.collectionPath());
            m_tombstone->addBindValue(ref.id());
            // Each statement takes the next revision: with 7 the newest, a set and then a delete
            // of an existing document get 8 and 9. Deleting a missing or already deleted document
            // matches no row, succeeds and uses no revision.
            if (!m_tombstone->exec())
                return rollback(failure(QStringLiteral("Could not delete a document"), *m_tombstone));
            continue;
        }
        Map doc;
        if (SqlStatus s = written(op, stored, &doc); !s.ok()) return rollback(s);
        m_upsert->addBindValue(ref.collectionPath());
        m_upsert->addBindValue(ref.id());
        m_upsert->addBindValue(encodeJson(doc));
        if (!m_upsert->exec())
            return rollback(failure(QStringLiteral("Could not write a document"), *m_upsert));
    }
    if (!tx.exec(QStringLiteral("COMMIT")))
        return rollback(failure(QStringLiteral("Could not commit a write"), tx));
    return {};
}

} // namespace docstore
