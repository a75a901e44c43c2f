#pragma once

#include "outbox.h"
#include "readers.h"
#include "sqlbackend.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace docstore {

// Filters, orders and limits documents given in ascending id order (or sorts them when a
// server's collation gave another order). Leaves the given list alone: it may be shared.
QList<DocumentSnapshot> selectDocuments(const Query& q, QList<DocumentSnapshot> docs);
// Documents answered from what the client holds (their maps) or read narrowed (their stored
// texts), in the form the query asks for: with Query::storedText(), the text (the one the store
// writes for a map); with Query::decodedBy(), the decoder's object made from that text, a
// document whose text it cannot read left out and its id put in `unreadable`.
void toQueryForm(const Query& q, QList<DocumentSnapshot>& docs, QStringList* unreadable);
// A read of a whole collection: not filtered, ordered or limited.
bool readsWholeCollection(const Query& q);
// What a backend makes of the rows of a read of the query: a narrowed query's values are looked
// at, so its rows keep their texts for toQueryForm to decode after the selection.
RowForm rowFormOf(const Query& q);

// The store's worker: lives on the store's own thread and owns the database connection.
// Writes go through one FIFO in call order; while the shared server is away they wait in
// it and are sent, in order, once it is back. Listeners are kept current from the change
// feed: own commits at once, other clients' commits when noticed (and on a slow poll).
class Worker final : public QObject {
    Q_OBJECT
public:
    using WriteDone = std::function<void(Error)>;
    using SnapshotSink = std::function<void(quint64 listener, QuerySnapshot snapshot)>;
    using ErrorSink = std::function<void(quint64 listener, Error error)>;

    // Told of a kept write of an earlier run that the server refused for good.
    using KeptWriteFailed = std::function<void(Error, QList<DocumentRef>)>;

    // With an outbox file, writes are kept there until the server has applied them.
    Worker(std::unique_ptr<SqlBackend> backend, int pollMs, SnapshotSink sink, ErrorSink errors,
           QString outboxFile = {}, KeptWriteFailed keptFailed = {});
    ~Worker() override;

    // Since when (monotonic milliseconds) the worker waits on the database; 0 when it does not.
    // Read from other threads.
    qint64 busySince() const;
    // Cuts the connections that wait on a silent server (any thread).
    void interrupt();
    // The store is closing (any thread): no new connection is attempted.
    void beginClosing() { m_closing.store(true); }
    static qint64 nowMs(); // the clock of busySince
    // Writes that stop() left kept in the outbox for the next start.
    int heldAtStop() const { return m_heldAtStop; }

    // All of these run on the worker thread.
    Error start();
    void write(QList<WriteOp> ops, WriteDone done);
    DocumentResult readDocument(const DocumentRef& ref, Source source);
    QueryResult readQuery(const Query& query, Source source);
    // The same read, answered through `done` on the worker thread or a read connection's. A
    // whole-collection read goes to a read connection when other reads wait or run (the writes
    // asked for before it are committed by then); `counted` when readWaiting() told of it.
    using QueryDone = std::function<void(QueryResult)>;
    void readQuery(const Query& query, Source source, bool counted, QueryDone done);
    // A whole-collection read was asked for and waits for the worker (any thread).
    void readWaiting() { ++m_readsWaiting; }
    void listenQuery(quint64 id, const Query& query, const ListenOptions& options = {});
    void listenDocument(quint64 id, const DocumentRef& ref);
    void unlisten(quint64 id);
    // Sends what is queued while the connection holds, cancels the rest (kept in the outbox
    // for the next start, when there is one) and closes.
    void stop();

private:
    struct CachedDoc {
        qint64 rev = 0;
        Map data;
    };
    // A listened collection as this client holds it: the documents in ascending id order
    // (handed to plain listeners as they are, implicitly shared), each with its revision.
    struct CollectionCache {
        QList<DocumentSnapshot> docs;
        bool loaded = false;
        int listeners = 0;

        qsizetype indexOf(const QString& id) const; // -1 when absent
        // Applies rows of this collection from the change feed (newer than what is held);
        // the ids whose document appeared, changed or left go to changed.
        void apply(const QList<StoredRow*>& rows, QSet<QString>* changed);
        // Replaces the whole content; the ids that differ from what was held go to changed.
        void replace(QList<StoredRow> rows, QSet<QString>* changed);
    };
    struct Listener {
        bool isDocument = false;
        Query query;
        DocumentRef ref;
        std::optional<CachedDoc> current; // document listeners: the document as last read
        bool currentKnown = false;
        bool delivered = false;
        qint64 deliveredRev = -1;   // document listeners: what they were given (-1: none)
        QSet<QString> pending;      // query listeners: ids changed in the collection since the last delivery
        QSet<QString> deliveredIds; // narrowed queries: the result they were given
        // Whole-collection listeners: the read they take up, until their collection is held.
        std::optional<QueryResult> seed;
        // Changes-only listeners: handed the changed documents, holding no copy of the collection.
        bool changesOnly = false;
        qint64 since = -1;   // the first delivery holds the changes after it (-1: the whole collection)
        qint64 seenRev = 0;  // the feed's rows up to it are in what was delivered
        bool reread = false; // another database behind the same name: delivered whole again
    };
    struct PendingWrite {
        QList<WriteOp> ops;
        WriteDone done;
        QString writeId; // recorded by the server with the write (shared server only)
        qint64 kept = 0; // its place in the outbox (0: not kept there)
    };
    // Marks the worker as waiting on the database for its lifetime.
    struct Busy {
        explicit Busy(Worker* w);
        ~Busy();
        Worker* worker;
        bool outer;
    };

    void processWrites();
    void refresh();
    // Changes from the feed, in revision order, to the caches and listeners.
    void applyChanges(QList<StoredRow>& rows);
    void tick();
    // The embedded file changed on disk: whether another client committed is looked at now.
    void noticed();
    void lookAgain();
    void connectionLost();
    void reconnect();
    bool tracking() const { return !m_listeners.empty(); }
    bool startTracking();
    // True when the read went well; else notes why (or that the connection is gone).
    bool settle(const SqlStatus& s);
    bool loadCollection(CollectionCache& cache, const QString& path);
    bool loadListened(CollectionCache& cache, Listener& l);
    // The cache from a read taken up, brought up to date from the feed.
    bool seedCollection(CollectionCache& cache, const QString& path, const QueryResult& read);
    // The rows of one collection stored after `since`, up to where the feed stands (the feed
    // brings those after); the feed is brought current first.
    bool catchUp(const QString& path, qint64 since, QList<StoredRow>* out);
    // A changes-only listener's first delivery (or its whole one after a database change).
    void startChanges(quint64 id, Listener& l);
    bool loadDocument(Listener& l);
    void loadMissing();
    void deliver(quint64 id, Listener& l);
    bool deliverQuery(Listener& l, const CollectionCache& c, QuerySnapshot* snap);

    std::unique_ptr<SqlBackend> m_backend;
    std::unique_ptr<ReadConnections> m_readers; // null when the engine has no read connections
    std::atomic<int> m_readsWaiting{0};
    SnapshotSink m_sink;
    ErrorSink m_errors;
    Error m_loadError; // why the last load failed, when the connection held
    bool m_connected = false;
    bool m_stopped = false;
    bool m_refreshQueued = false;
    qint64 m_lastRev = 0;
    std::deque<PendingWrite> m_queue;
    QString m_outboxFile;
    std::unique_ptr<Outbox> m_outbox;
    KeptWriteFailed m_keptFailed;
    QStringList m_answered; // write ids whose answer came: the server may forget them
    std::atomic<qint64> m_busySince{0};
    std::atomic<bool> m_closing{false};
    int m_heldAtStop = 0;
    QHash<QString, CollectionCache> m_collections;
    std::map<quint64, Listener> m_listeners;
    QTimer m_poll;
    QTimer m_retry;
    int m_retryMs = 0;
    QTimer m_recheck;
    int m_recheckStep = 0;
};

} // namespace docstore
