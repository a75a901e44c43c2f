#include "store.h"

#include "postgresbackend.h"
#include "sqlitebackend.h"
#include "worker.h"

#include <services/deployment.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>

namespace docstore {

// What the store, its subscriptions and its batches share. Owner thread only, except
// where noted.
struct StoreCore {
    struct ListenerEntry {
        Store::QueryHandler onQuery;
        Store::DocumentHandler onDocument;
        Store::ErrorHandler onError;
        QString collection; // a whole collection's listener: its path (it refreshes held)
        DocumentRef ref;    // a document listener: its document
    };

    Backend backend = Backend::Sqlite;
    StoreOptions options;
    QThread thread;
    Worker* worker = nullptr; // lives on thread
    QObject* owner = nullptr; // lives on the owner thread; answers are posted to it
    bool closed = false;
    int heldAtClose = 0;
    quint64 nextId = 1;
    QHash<quint64, std::function<void()>> pending; // cancels an unanswered operation
    QHash<quint64, ListenerEntry> listeners;
    std::function<void(const WriteRecord&)> observer;
    Store::KeptWriteHandler keptFailed;
    QList<std::pair<Error, QList<DocumentRef>>> keptFailures; // told once a handler is set
    // What the listeners were last given, for reads that cannot wait for a silent server.
    QHash<QString, QList<DocumentSnapshot>> heldCollections;
    QHash<QString, DocumentSnapshot> heldDocuments; // by document path
    QTimer* watchdog = nullptr;
    qint64 interruptedBusy = 0; // the wait that was cut last

    // Runs f on the worker thread, after everything posted before it.
    template <typename F> void onWorker(F f) {
        if (closed) return;
        QMetaObject::invokeMethod(worker, std::move(f), Qt::QueuedConnection);
    }
    // Posts f to the owner thread (callable from the worker).
    template <typename F> void onOwner(F f) {
        QMetaObject::invokeMethod(owner, std::move(f), Qt::QueuedConnection);
    }

    // An operation answered later: registered so that closing the store can end it.
    template <typename T> quint64 track(const Completion<T>& c, T cancelled) {
        const quint64 id = nextId++;
        pending.insert(id, [c, cancelled] { c.complete(cancelled); });
        return id;
    }
    template <typename T> void answer(quint64 id, const Completion<T>& c, T value) {
        pending.remove(id);
        c.complete(std::move(value));
    }

    void deliver(quint64 id, const QuerySnapshot& snap) {
        auto it = listeners.constFind(id);
        if (it == listeners.constEnd()) return; // cancelled meanwhile
        const ListenerEntry entry = *it;        // the handler may cancel itself
        if (!entry.collection.isEmpty()) heldCollections.insert(entry.collection, snap.docs);
        if (entry.onDocument) {
            heldDocuments.insert(entry.ref.path(), snap.docs.value(0));
            entry.onDocument(snap.docs.value(0));
        } else if (entry.onQuery) {
            entry.onQuery(snap);
        }
    }

    void fail(quint64 id, const Error& e) {
        auto it = listeners.constFind(id);
        if (it == listeners.constEnd() || !it->onError) return;
        const Store::ErrorHandler onError = it->onError;
        onError(e);
    }

    void keptWriteFailed(const Error& e, const QList<DocumentRef>& refs) {
        if (!keptFailed) {
            keptFailures.append({e, refs});
            return;
        }
        const Store::KeptWriteHandler h = keptFailed;
        h(e, refs);
    }

    // A shared server that stays silent in the middle of a statement: the wait is cut.
    void watch(int silentMs) {
        const qint64 since = worker->busySince();
        if (since == 0 || since == interruptedBusy) return;
        if (Worker::nowMs() - since < silentMs) return;
        interruptedBusy = since;
        worker->interrupt();
    }
    static int silentMs(const StoreOptions& o) {
        if (o.silentServerMs > 0) return o.silentServerMs;
        PostgresBackend::Params p;
        PostgresBackend::parseUri(o.location, &p);
        return p.statementTimeoutMs > 0 ? p.statementTimeoutMs + 10000 : 0;
    }

    // A read answered from what the listeners were given (none when they hold nothing of it).
    std::optional<DocumentResult> heldDocument(const DocumentRef& ref) const {
        DocumentResult r;
        r.doc.id = ref.id();
        auto c = heldCollections.constFind(ref.collectionPath());
        if (c != heldCollections.constEnd()) {
            auto at = std::lower_bound(c->cbegin(), c->cend(), ref.id(),
                                       [](const DocumentSnapshot& d, const QString& id) { return d.id < id; });
            if (at != c->cend() && at->id == ref.id()) r.doc = *at;
            return r;
        }
        auto d = heldDocuments.constFind(ref.path());
        if (d == heldDocuments.constEnd()) return std::nullopt;
        if (d->exists) r.doc = *d;
        return r;
    }
    std::optional<QueryResult> heldQuery(const Query& query) const {
        auto c = heldCollections.constFind(query.collectionPath());
        if (c == heldCollections.constEnd()) return std::nullopt;
        QueryResult r;
        r.docs = selectDocuments(query, *c);
        toQueryForm(query, r.docs, &r.unreadableIds);
        return r;
    }

    // Ends the worker within a bounded time: what is queued is sent while the connection holds;
    // a server that stays silent has the connection cut.
    void shutdown() {
        if (closed) return;
        if (watchdog) watchdog->stop();
        if (worker) {
            Worker* w = worker;
            w->beginClosing();
            QMetaObject::invokeMethod(
                w,
                [w] {
                    w->stop();
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
            if (!thread.wait(std::max(0, options.closeWaitMs))) {
                w->interrupt();
                thread.wait();
            }
            heldAtClose = w->heldAtStop();
            delete w;
            worker = nullptr;
        }
        closed = true;
        // Answers already posted are handed over; what is left ends as cancelled.
        QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
        const auto left = std::move(pending);
        pending.clear();
        for (const auto& cancel : left)
            cancel();
        listeners.clear();
    }

    ~StoreCore() {
        shutdown();
        delete owner;
    }
};

namespace {

Error cancelledError() {
    return Error::make(ErrorCode::Cancelled,
                       QStringLiteral("The store was closed before the operation ended."));
}

// A read on the worker, which hands its answer to the reply it is given; the answer comes back on
// the owner thread. With `held`, a read that the
// worker has not answered within the store's cache wait is answered from it.
template <typename Result, typename Read>
QCoro::Task<Result> askWorker(StoreCore* raw, Read read, std::function<std::optional<Result>()> held = {}) {
    Completion<Result> c;
    Result cancelled;
    cancelled.error = cancelledError();
    if (raw->closed) co_return cancelled;
    const quint64 id = raw->track(c, cancelled);
    // The worker (or a read connection) keeps nothing of the operation once it has posted the answer.
    raw->onWorker([raw, id, c, read = std::move(read)]() mutable {
        read(*raw->worker, [raw, id, c](Result r) {
            raw->onOwner([raw, id, c, r = std::move(r)]() mutable { raw->answer(id, c, std::move(r)); });
        });
    });
    // Weakly: the timer outlives the answer, and the result must be let go of by its caller
    // alone (a large read freed on the owner thread holds it up).
    if (held)
        QTimer::singleShot(std::max(0, raw->options.cacheWaitMs), raw->owner, [raw, id, w = c.weak(), held] {
            const std::optional<Completion<Result>> c = w.lock();
            if (!c || c->isDone()) return;
            if (std::optional<Result> r = held()) raw->answer(id, *c, std::move(*r));
        });
    co_return co_await c;
}

} // namespace

QCoro::Task<OpenResult> Store::open(StoreOptions options) {
    std::unique_ptr<SqlBackend> backend;
    int pollMs = options.safetyPollMs > 0 ? options.safetyPollMs : 1500;
    if (options.backend == Backend::Sqlite) {
        if (options.location.isEmpty())
            co_return OpenResult{nullptr, QStringLiteral("No store file was named.")};
        backend = std::make_unique<SqliteBackend>(options.location);
    } else {
        PostgresBackend::Params params;
        if (const QString e = PostgresBackend::parseUri(options.location, &params); !e.isEmpty())
            co_return OpenResult{nullptr, e};
        backend = std::make_unique<PostgresBackend>(options.location);
        pollMs = 1000; // heartbeat; notices bring changes sooner
    }

    std::shared_ptr<Store> store(new Store);
    auto core = std::make_shared<StoreCore>();
    store->m_core = core;
    core->backend = options.backend;
    core->options = options;
    core->owner = new QObject;
    StoreCore* raw = core.get();
    if (auto* qo = dynamic_cast<QObject*>(backend.get())) qo->moveToThread(&core->thread);
    const bool shared = options.backend == Backend::Postgres;
    core->worker = new Worker(
        std::move(backend), pollMs,
        [raw](quint64 id, QuerySnapshot snap) {
            raw->onOwner([raw, id, snap = std::move(snap)] { raw->deliver(id, snap); });
        },
        [raw](quint64 id, Error e) { raw->onOwner([raw, id, e] { raw->fail(id, e); }); },
        shared ? options.outbox : QString(),
        [raw](Error e, QList<DocumentRef> refs) {
            raw->onOwner([raw, e, refs] { raw->keptWriteFailed(e, refs); });
        });
    core->worker->moveToThread(&core->thread);
    core->thread.setObjectName(QStringLiteral("docstore"));
    core->thread.start();
    if (const int silent = StoreCore::silentMs(options); shared && silent > 0) {
        core->watchdog = new QTimer(core->owner);
        core->watchdog->setInterval(std::clamp(silent / 4, 50, 1000));
        QObject::connect(core->watchdog, &QTimer::timeout, core->owner, [raw, silent] { raw->watch(silent); });
        core->watchdog->start();
    }

    Completion<Error> started;
    const quint64 op = core->track(started, cancelledError());
    core->onWorker([raw, op, started] {
        const Error e = raw->worker->start();
        raw->onOwner([raw, op, started, e] { raw->answer(op, started, e); });
    });
    const Error e = co_await started;
    if (e) co_return OpenResult{nullptr, e.message};
    co_return OpenResult{store, {}};
}

QCoro::Task<OpenResult> Store::open(const services::DeploymentSettings& settings) {
    StoreOptions o;
    if (settings.backend == services::DeploymentSettings::Backend::Postgres) {
        o.backend = Backend::Postgres;
        o.location = settings.postgresUri;
        o.outbox = outboxFileFor(settings);
    } else {
        o.location = settings.sqliteFile;
        if (!o.location.isEmpty()) SqliteBackend::makeFolder(o.location);
    }
    return open(o);
}

QString Store::outboxFileFor(const services::DeploymentSettings& settings) {
    // Settings that were read from no file (tests, tools) keep held writes in memory only.
    if (settings.backend != services::DeploymentSettings::Backend::Postgres || settings.sourceFile.isEmpty())
        return {};
    const QString settingsFile = settings.sourceFile;
    // Named after this device, the server, port, database and user (never the password), so
    // that settings in a folder several devices share still give each device its own.
    const QUrl u(settings.postgresUri);
    const QString who = QStringLiteral("%1\n%2\n%3\n%4\n%5")
                            .arg(QSysInfo::machineHostName(), u.host())
                            .arg(u.port(5432))
                            .arg(u.path(QUrl::FullyDecoded), u.userName(QUrl::FullyDecoded));
    const QByteArray tag = QCryptographicHash::hash(who.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("outbox-%1.sqlite").arg(QString::fromLatin1(tag)));
}

Store::~Store() = default;

int Store::close() {
    m_core->shutdown();
    return m_core->heldAtClose;
}

void Store::setKeptWriteFailureHandler(KeptWriteHandler handler) {
    m_core->keptFailed = std::move(handler);
    if (!m_core->keptFailed) return;
    const auto told = std::move(m_core->keptFailures);
    m_core->keptFailures.clear();
    for (const auto& [e, refs] : told)
        m_core->keptWriteFailed(e, refs);
}

Backend Store::backend() const {
    return m_core->backend;
}

void Store::setWriteObserver(std::function<void(const WriteRecord&)> observer) {
    m_core->observer = std::move(observer);
}

WriteHandle Store::send(StoreCore& core, QList<WriteOp> ops, bool inBatch) {
    if (core.observer)
        for (const WriteOp& op : ops)
            if (op.kind != WriteKind::Check) core.observer(WriteRecord{op.kind, op.ref, op.data, inBatch});
    if (core.closed) return WriteHandle::ready(cancelledError());
    WriteHandle h;
    const quint64 id = core.track(h, cancelledError());
    StoreCore* raw = &core;
    core.onWorker([raw, id, h, ops = std::move(ops)]() mutable {
        raw->worker->write(std::move(ops), [raw, id, h](Error e) {
            raw->onOwner([raw, id, h, e] { raw->answer(id, h, e); });
        });
    });
    return h;
}

WriteHandle Store::set(const DocumentRef& ref, const Map& data, SetOptions options) {
    const WriteKind kind = options.merge ? WriteKind::Merge : WriteKind::Set;
    if (Error e = checkWrite(kind, ref, data)) return WriteHandle::ready(e);
    return send(*m_core, {WriteOp{kind, ref, data}}, false);
}

AddResult Store::add(const CollectionRef& collection, const Map& data) {
    AddResult r;
    r.ref = collection.doc(newId());
    r.written = set(r.ref, data);
    return r;
}

WriteHandle Store::update(const DocumentRef& ref, const Map& data) {
    if (Error e = checkWrite(WriteKind::Update, ref, data)) return WriteHandle::ready(e);
    return send(*m_core, {WriteOp{WriteKind::Update, ref, data}}, false);
}

WriteHandle Store::remove(const DocumentRef& ref) {
    if (Error e = checkWrite(WriteKind::Delete, ref, {})) return WriteHandle::ready(e);
    return send(*m_core, {WriteOp{WriteKind::Delete, ref, {}}}, false);
}

WriteBatch Store::batch() {
    return WriteBatch(m_core);
}

QCoro::Task<DocumentResult> Store::get(DocumentRef ref, Source source) {
    StoreCore* raw = m_core.get();
    std::function<std::optional<DocumentResult>()> held;
    if (source == Source::Default) held = [raw, ref] { return raw->heldDocument(ref); };
    return askWorker<DocumentResult>(
        raw, [ref, source](Worker& w, auto reply) { reply(w.readDocument(ref, source)); }, std::move(held));
}

QCoro::Task<QueryResult> Store::get(Query query, Source source) {
    StoreCore* raw = m_core.get();
    std::function<std::optional<QueryResult>()> held;
    if (source == Source::Default) held = [raw, query] { return raw->heldQuery(query); };
    // Whole-collection reads asked for together are answered side by side.
    const bool counted = !raw->closed && readsWholeCollection(query);
    if (counted) raw->worker->readWaiting();
    return askWorker<QueryResult>(
        raw, [query, source, counted](Worker& w, Worker::QueryDone reply) { w.readQuery(query, source, counted, std::move(reply)); },
        std::move(held));
}

Subscription Store::listen(const Query& query, QueryHandler handler, ErrorHandler onError) {
    return listen(query, std::move(handler), std::move(onError), ListenOptions());
}

Subscription Store::listen(const Query& query, QueryHandler handler, ErrorHandler onError, ListenOptions options) {
    StoreCore* raw = m_core.get();
    const quint64 id = raw->nextId++;
    const bool plain = query.filters().isEmpty() && query.orderField().isEmpty() && query.limitCount() <= 0;
    // Only a listener handed whole collections holds what offline reads may answer from.
    const bool whole = plain && !options.changesOnly;
    raw->listeners.insert(id, {std::move(handler), {}, std::move(onError), whole ? query.collectionPath() : QString(), {}});
    raw->onWorker([raw, id, query, options = std::move(options)] { raw->worker->listenQuery(id, query, options); });
    return Subscription(m_core, id);
}

Subscription Store::listen(const DocumentRef& ref, DocumentHandler handler, ErrorHandler onError) {
    StoreCore* raw = m_core.get();
    const quint64 id = raw->nextId++;
    raw->listeners.insert(id, {{}, std::move(handler), std::move(onError), {}, ref});
    raw->onWorker([raw, id, ref] { raw->worker->listenDocument(id, ref); });
    return Subscription(m_core, id);
}

void Subscription::cancel() {
    const std::shared_ptr<StoreCore> core = m_core.lock();
    if (!core) return;
    const QString collection = core->listeners.value(m_id).collection;
    if (!core->listeners.remove(m_id)) return;
    if (!collection.isEmpty()) { // what nobody listens to any more is not kept current
        bool still = false;
        for (const StoreCore::ListenerEntry& e : std::as_const(core->listeners))
            still = still || e.collection == collection;
        if (!still) core->heldCollections.remove(collection);
    }
    StoreCore* raw = core.get();
    const quint64 id = m_id;
    core->onWorker([raw, id] { raw->worker->unlisten(id); });
}

bool Subscription::isActive() const {
    const std::shared_ptr<StoreCore> core = m_core.lock();
    return core && core->listeners.contains(m_id);
}

WriteBatch& WriteBatch::set(const DocumentRef& ref, const Map& data, SetOptions options) {
    const WriteKind kind = options.merge ? WriteKind::Merge : WriteKind::Set;
    if (Error e = checkWrite(kind, ref, data); e && m_invalid.ok()) m_invalid = e;
    m_ops.append({kind, ref, data});
    return *this;
}

WriteBatch& WriteBatch::update(const DocumentRef& ref, const Map& data) {
    if (Error e = checkWrite(WriteKind::Update, ref, data); e && m_invalid.ok()) m_invalid = e;
    m_ops.append({WriteKind::Update, ref, data});
    return *this;
}

WriteBatch& WriteBatch::remove(const DocumentRef& ref) {
    if (Error e = checkWrite(WriteKind::Delete, ref, {}); e && m_invalid.ok()) m_invalid = e;
    m_ops.append({WriteKind::Delete, ref, {}});
    return *this;
}

WriteBatch& WriteBatch::check(const DocumentRef& ref, const Map& expected) {
    if (Error e = checkWrite(WriteKind::Check, ref, expected); e && m_invalid.ok()) m_invalid = e;
    m_ops.append({WriteKind::Check, ref, expected});
    return *this;
}

WriteHandle WriteBatch::commit() {
    if (m_committed)
        return WriteHandle::ready(
            Error::make(ErrorCode::InvalidArgument, QStringLiteral("The batch was already committed.")));
    m_committed = true;
    const std::shared_ptr<StoreCore> core = m_core.lock();
    if (!core) return WriteHandle::ready(cancelledError());
    if (m_invalid) return WriteHandle::ready(m_invalid);
    return Store::send(*core, std::move(m_ops), true);
}

} // namespace docstore
