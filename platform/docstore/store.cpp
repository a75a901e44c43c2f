#include "store.h"

#include "postgresbackend.h"
#include "sqlitebackend.h"
#include "worker.h"

#include <services/deployment.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThread>

namespace docstore {

// What the store, its subscriptions and its batches share. Owner thread only, except
// where noted.
struct StoreCore {
    struct ListenerEntry {
        Store::QueryHandler onQuery;
        Store::DocumentHandler onDocument;
        Store::ErrorHandler onError;
    };

    Backend backend = Backend::Sqlite;
    QThread thread;
    Worker* worker = nullptr; // lives on thread
    QObject* owner = nullptr; // lives on the owner thread; answers are posted to it
    quint64 nextId = 1;
    QHash<quint64, std::function<void()>> pending; // cancels an unanswered operation
    QHash<quint64, ListenerEntry> listeners;
    std::function<void(const WriteRecord&)> observer;

    // Runs f on the worker thread, after everything posted before it.
    template <typename F> void onWorker(F f) {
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
        if (entry.onDocument)
            entry.onDocument(snap.docs.value(0));
        else if (entry.onQuery)
            entry.onQuery(snap);
    }

    void fail(quint64 id, const Error& e) {
        auto it = listeners.constFind(id);
        if (it == listeners.constEnd() || !it->onError) return;
        const Store::ErrorHandler onError = it->onError;
        onError(e);
    }

    ~StoreCore() {
        if (worker) {
            Worker* w = worker;
            QMetaObject::invokeMethod(
                w, [w] { w->stop(); }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
            delete w;
        }
        // Answers already posted are handed over; what is left ends as cancelled.
        QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
        const auto left = std::move(pending);
        for (const auto& cancel : left)
            cancel();
        listeners.clear();
        delete owner;
    }
};

namespace {

Error cancelledError() {
    return Error::make(ErrorCode::Cancelled,
                       QStringLiteral("The store was closed before the operation ended."));
}

// A read on the worker; its answer comes back on the owner thread.
template <typename Result, typename Read> QCoro::Task<Result> askWorker(StoreCore* raw, Read read) {
    Completion<Result> c;
    Result cancelled;
    cancelled.error = cancelledError();
    const quint64 id = raw->track(c, cancelled);
    raw->onWorker([raw, id, c, read = std::move(read)] {
        Result r = read(*raw->worker);
        raw->onOwner([raw, id, c, r = std::move(r)] { raw->answer(id, c, r); });
    });
    co_return co_await c;
}

} // namespace

QCoro::Task<OpenResult> Store::open(StoreOptions options) {
    std::unique_ptr<SqlBackend> backend;
    int pollMs = 250;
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
    core->owner = new QObject;
    StoreCore* raw = core.get();
    if (auto* qo = dynamic_cast<QObject*>(backend.get())) qo->moveToThread(&core->thread);
    core->worker = new Worker(
        std::move(backend), pollMs,
        [raw](quint64 id, QuerySnapshot snap) {
            raw->onOwner([raw, id, snap = std::move(snap)] { raw->deliver(id, snap); });
        },
        [raw](quint64 id, Error e) { raw->onOwner([raw, id, e] { raw->fail(id, e); }); });
    core->worker->moveToThread(&core->thread);
    core->thread.setObjectName(QStringLiteral("docstore"));
    core->thread.start();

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
    } else {
        o.location = settings.sqliteFile;
        if (!o.location.isEmpty()) SqliteBackend::makeFolder(o.location);
    }
    return open(o);
}

Store::~Store() = default;

Backend Store::backend() const {
    return m_core->backend;
}

void Store::setWriteObserver(std::function<void(const WriteRecord&)> observer) {
    m_core->observer = std::move(observer);
}

WriteHandle Store::send(StoreCore& core, QList<WriteOp> ops, bool inBatch) {
    if (core.observer)
        for (const WriteOp& op : ops)
            core.observer(WriteRecord{op.kind, op.ref, op.data, inBatch});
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
    return askWorker<DocumentResult>(m_core.get(),
                                     [ref, source](Worker& w) { return w.readDocument(ref, source); });
}

QCoro::Task<QueryResult> Store::get(Query query, Source source) {
    return askWorker<QueryResult>(m_core.get(),
                                  [query, source](Worker& w) { return w.readQuery(query, source); });
}

Subscription Store::listen(const Query& query, QueryHandler handler, ErrorHandler onError) {
    StoreCore* raw = m_core.get();
    const quint64 id = raw->nextId++;
    raw->listeners.insert(id, {std::move(handler), {}, std::move(onError)});
    raw->onWorker([raw, id, query] { raw->worker->listenQuery(id, query); });
    return Subscription(m_core, id);
}

Subscription Store::listen(const DocumentRef& ref, DocumentHandler handler, ErrorHandler onError) {
    StoreCore* raw = m_core.get();
    const quint64 id = raw->nextId++;
    raw->listeners.insert(id, {{}, std::move(handler), std::move(onError)});
    raw->onWorker([raw, id, ref] { raw->worker->listenDocument(id, ref); });
    return Subscription(m_core, id);
}

void Subscription::cancel() {
    const std::shared_ptr<StoreCore> core = m_core.lock();
    if (!core || !core->listeners.remove(m_id)) return;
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
