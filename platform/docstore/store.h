#pragma once

#include "completion.h"
#include "documentrules.h"
#include "types.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace services {
struct DeploymentSettings;
}

namespace docstore {

class Store;
struct StoreCore;

enum class Backend { Sqlite, Postgres };

struct StoreOptions {
    Backend backend = Backend::Sqlite;
    QString location; // the SQLite file, or the postgresql:// URI
    // Shared server: the file where writes wait until the server has applied them, so they
    // survive the program's end (none: they wait in memory only).
    QString outbox;
    // How long a read that may answer from what the client holds (Source::Default) waits for
    // the server before it does.
    int cacheWaitMs = 3000;
    // How long closing waits for the worker before it cuts the connection to a silent server.
    int closeWaitMs = 3000;
    // A statement still waiting on the shared server after this long has its connection cut
    // (the server fell silent: a network cut that nobody reports); then it reconnects and
    // sends what is held. 0: the statement timeout plus 10 seconds.
    int silentServerMs = 0;
    // SQLite: how often the file is checked for other processes' commits besides watching it
    // on disk (the watch may not work, as on a network share). 0: 1500 ms.
    int safetyPollMs = 0;
};

struct OpenResult {
    std::shared_ptr<Store> store; // null when the open failed
    QString error;                // one clear sentence when it failed
};

// The outcome of a write: co_await it for its error (ok once the database committed it),
// or drop it; dropping never cancels the write.
using WriteHandle = Completion<Error>;

struct AddResult {
    DocumentRef ref; // the new document, with its client-generated id
    WriteHandle written;
};

// What the write observer is told, in call order (a batch tells each of its writes).
struct WriteRecord {
    WriteKind kind = WriteKind::Set;
    DocumentRef ref;
    Map data;
    bool inBatch = false;
};

// A live listener. Cancelling it stops its deliveries, even one already on its way; it is
// safe inside the handler and leaves the other listeners alone. Dropping the object does
// not cancel; closing the store cancels them all.
class Subscription {
public:
    Subscription() = default;
    void cancel();
    bool isActive() const;

private:
    friend class Store;
    Subscription(std::weak_ptr<StoreCore> core, quint64 id)
        : m_core(std::move(core))
        , m_id(id) {}
    std::weak_ptr<StoreCore> m_core;
    quint64 m_id = 0;
};

// Writes that are committed together or not at all, in the order they were added.
class WriteBatch {
public:
    WriteBatch& set(const DocumentRef& ref, const Map& data, SetOptions options = {});
    WriteBatch& update(const DocumentRef& ref, const Map& data);
    WriteBatch& remove(const DocumentRef& ref);
    // The batch is written only while the stored document holds these values (null for a
    // missing key) when the batch is applied; else it fails with Conflict, writing nothing.
    WriteBatch& check(const DocumentRef& ref, const Map& expected);
    qsizetype size() const { return m_ops.size(); }
    // Sends the batch (an empty batch commits too). A batch is committed once.
    WriteHandle commit();

private:
    friend class Store;
    explicit WriteBatch(std::weak_ptr<StoreCore> core)
        : m_core(std::move(core)) {}
    std::weak_ptr<StoreCore> m_core;
    QList<WriteOp> m_ops;
    Error m_invalid;
    bool m_committed = false;
};

// The document store client. Opened on the owner (UI) thread, which is where every
// answer, snapshot and handler arrives; the database work runs on the store's own worker
// thread. Writes are applied in the order they were called.
class Store {
public:
    // Opens with a bounded wait: an unreachable server fails within its connect timeout.
    static QCoro::Task<OpenResult> open(StoreOptions options);
    static QCoro::Task<OpenResult> open(const services::DeploymentSettings& settings);
    ~Store();
    // Ends the store now, as destroying it does: what is queued is sent while the connection
    // holds (within closeWaitMs); afterwards every operation ends at once as cancelled. Answers
    // how many writes were kept in the outbox for the next start.
    int close();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Backend backend() const;
    static CollectionRef collection(const QString& path) { return CollectionRef(path); }
    static DocumentRef doc(const QString& collectionPath, const QString& id) { return {collectionPath, id}; }
    static QString newId() { return newDocumentId(); }

    WriteHandle set(const DocumentRef& ref, const Map& data, SetOptions options = {});
    AddResult add(const CollectionRef& collection, const Map& data);
    // Merges into an existing document; fails with NotFound when there is none.
    WriteHandle update(const DocumentRef& ref, const Map& data);
    WriteHandle remove(const DocumentRef& ref);
    WriteBatch batch();

    QCoro::Task<DocumentResult> get(DocumentRef ref, Source source = Source::Default);
    QCoro::Task<QueryResult> get(Query query, Source source = Source::Default);

    using QueryHandler = std::function<void(const QuerySnapshot&)>;
    using DocumentHandler = std::function<void(const DocumentSnapshot&)>;
    using ErrorHandler = std::function<void(const Error&)>;
    // The whole result at once and after every change, with the ids that changed.
    Subscription listen(const Query& query, QueryHandler handler, ErrorHandler onError = {});
    Subscription listen(const Query& query, QueryHandler handler, ErrorHandler onError, ListenOptions options);
    Subscription listen(const DocumentRef& ref, DocumentHandler handler, ErrorHandler onError = {});

    // Told of every write as it is called, before it is sent (tests record the order).
    void setWriteObserver(std::function<void(const WriteRecord&)> observer);
    // Told, on the owner thread, when a write kept from an earlier run fails now that it is
    // sent (it has no handle any more); failures that came before the handler was set are
    // told when it is set.
    using KeptWriteHandler = std::function<void(const Error&, const QList<DocumentRef>&)>;
    void setKeptWriteFailureHandler(KeptWriteHandler handler);
    // The outbox file of a shared store's settings: beside the settings file, one per server,
    // database and user (empty for the embedded store, or settings read from no file).
    static QString outboxFileFor(const services::DeploymentSettings& settings);

private:
    friend class WriteBatch;
    Store() = default;
    static WriteHandle send(StoreCore& core, QList<WriteOp> ops, bool inBatch);
    std::shared_ptr<StoreCore> m_core;
};

} // namespace docstore
