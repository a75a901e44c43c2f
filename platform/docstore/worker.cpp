#include "worker.h"

#include <algorithm>

namespace docstore {

namespace {

const int kRetryFirstMs = 200;
const int kRetryMaxMs = 2000;

Error offline() {
    return Error::make(ErrorCode::Unavailable,
                       QStringLiteral("The store server cannot be reached just now."));
}

// Filters, orders and limits documents given in ascending id order.
QList<DocumentSnapshot> select(const Query& q, QList<DocumentSnapshot> docs) {
    QList<DocumentSnapshot> out;
    if (q.filters().isEmpty() && q.orderField().isEmpty()) {
        out = std::move(docs);
    } else {
        out.reserve(docs.size());
        for (DocumentSnapshot& d : docs)
            if (q.matches(d.data)) out.append(std::move(d));
    }
    auto before = [&q](const DocumentSnapshot& a, const DocumentSnapshot& b) {
        return q.before(a.id, a.data, b.id, b.data);
    };
    if (!q.orderField().isEmpty() || !std::is_sorted(out.begin(), out.end(), before))
        std::stable_sort(out.begin(), out.end(), before);
    if (q.limitCount() > 0 && out.size() > q.limitCount()) out.resize(q.limitCount());
    return out;
}

} // namespace

Worker::Worker(std::unique_ptr<SqlBackend> backend, int pollMs, SnapshotSink sink, ErrorSink errors)
    : m_backend(std::move(backend))
    , m_sink(std::move(sink))
    , m_errors(std::move(errors)) {
    m_poll.setParent(this);
    m_retry.setParent(this);
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &Worker::tick);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Worker::reconnect);
    // A burst of notices (another client's batch) becomes one read of the changes.
    m_backend->onNotice = [this] {
        if (m_refreshQueued) return;
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
}

Worker::~Worker() = default;

Error Worker::start() {
    SqlStatus s = m_backend->open();
    if (s.ok()) s = m_backend->maxRevision(&m_lastRev);
    if (!s.ok()) {
        m_backend->close();
        return s.error;
    }
    m_connected = true;
    m_poll.start();
    return {};
}

void Worker::stop() {
    m_stopped = true;
    m_poll.stop();
    m_retry.stop();
    if (m_connected) processWrites();
    while (!m_queue.empty()) {
        PendingWrite w = std::move(m_queue.front());
        m_queue.pop_front();
        w.done(Error::make(ErrorCode::Cancelled,
                           QStringLiteral("The store was closed before the write was sent.")));
    }
    m_backend->close();
    m_connected = false;
}

void Worker::write(QList<WriteOp> ops, WriteDone done) {
    m_queue.push_back({std::move(ops), std::move(done)});
    if (m_connected) processWrites();
}

void Worker::processWrites() {
    bool committed = false;
    while (m_connected && !m_queue.empty()) {
        const SqlStatus s = m_backend->commit(m_queue.front().ops);
        if (s.connectionLost) { // kept at the head; sent again once the server is back
            connectionLost();
            return;
        }
        PendingWrite w = std::move(m_queue.front());
        m_queue.pop_front();
        committed = committed || s.ok();
        w.done(s.error);
    }
    if (committed && !m_stopped) refresh(); // own commits reach the listeners at once
}

void Worker::tick() {
    if (!m_connected) return;
    if (!m_backend->canReconnect()) {
        if (m_backend->othersCommitted()) refresh();
        return;
    }
    // The shared server: a heartbeat that notices a lost connection and any missed notice.
    qint64 max = 0;
    const SqlStatus s = m_backend->maxRevision(&max);
    if (s.connectionLost) return connectionLost();
    if (s.ok() && max != m_lastRev) refresh();
}

void Worker::refresh() {
    if (!m_connected || m_stopped || !tracking()) return;
    QList<StoredRow> rows;
    const SqlStatus s = m_backend->changesSince(m_lastRev, &rows);
    if (s.connectionLost) return connectionLost();
    if (!s.ok() || rows.isEmpty()) return;

    QSet<QString> touched;
    for (StoredRow& r : rows) {
        m_lastRev = std::max(m_lastRev, r.rev);
        auto c = m_collections.find(r.collection);
        if (c != m_collections.end() && c->loaded) {
            auto d = c->docs.find(r.id);
            if (d == c->docs.end() || d->rev < r.rev) {
                if (r.deleted)
                    c->docs.remove(r.id);
                else
                    c->docs.insert(r.id, CachedDoc{r.rev, r.data});
                touched.insert(r.collection);
            }
        }
        for (auto& [id, l] : m_listeners) {
            if (!l.isDocument || !l.currentKnown || l.ref.id() != r.id ||
                l.ref.collectionPath() != r.collection)
                continue;
            if (l.current && l.current->rev >= r.rev) continue;
            if (r.deleted)
                l.current.reset();
            else
                l.current = CachedDoc{r.rev, r.data};
        }
    }
    for (auto& [id, l] : m_listeners) {
        if (l.isDocument ? l.currentKnown : touched.contains(l.query.collectionPath())) deliver(id, l);
    }
}

bool Worker::settle(const SqlStatus& s) {
    if (s.connectionLost)
        connectionLost();
    else if (!s.ok())
        m_loadError = s.error;
    return s.ok();
}

bool Worker::loadCollection(CollectionCache& cache, const QString& path) {
    QList<StoredRow> rows;
    if (!settle(m_backend->readCollection(path, &rows))) return false;
    cache.docs.clear();
    for (StoredRow& r : rows)
        cache.docs.insert(r.id, CachedDoc{r.rev, std::move(r.data)});
    cache.loaded = true;
    return true;
}

bool Worker::loadDocument(Listener& l) {
    std::optional<StoredRow> row;
    if (!settle(m_backend->readDocument(l.ref, &row))) return false;
    l.current.reset();
    if (row && !row->deleted) l.current = CachedDoc{row->rev, std::move(row->data)};
    l.currentKnown = true;
    return true;
}

bool Worker::startTracking() {
    if (tracking()) return true;
    // Nothing was followed so far: the feed starts here, before the first load.
    qint64 max = 0;
    if (!settle(m_backend->maxRevision(&max))) return false;
    m_lastRev = max;
    return true;
}

void Worker::listenQuery(quint64 id, const Query& query) {
    const bool feedReady = !m_connected || startTracking();
    Listener l;
    l.query = query;
    CollectionCache& cache = m_collections[query.collectionPath()];
    ++cache.listeners;
    const bool wasLoaded = cache.loaded;
    Listener& stored = m_listeners.emplace(id, std::move(l)).first->second;
    if (!m_connected) return; // loaded once the server is back
    if (!feedReady) {
        m_errors(id, m_loadError);
        return;
    }
    if (wasLoaded) {
        refresh();
    } else if (!loadCollection(cache, query.collectionPath())) {
        if (m_connected) m_errors(id, m_loadError);
        return;
    }
    if (!stored.delivered) deliver(id, stored);
}

void Worker::listenDocument(quint64 id, const DocumentRef& ref) {
    const bool feedReady = !m_connected || startTracking();
    Listener l;
    l.isDocument = true;
    l.ref = ref;
    Listener& stored = m_listeners.emplace(id, std::move(l)).first->second;
    if (!m_connected) return;
    if (feedReady && loadDocument(stored))
        deliver(id, stored);
    else if (m_connected)
        m_errors(id, m_loadError);
}

void Worker::unlisten(quint64 id) {
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) return;
    if (!it->second.isDocument) {
        auto c = m_collections.find(it->second.query.collectionPath());
        if (c != m_collections.end() && --c->listeners <= 0) m_collections.erase(c);
    }
    m_listeners.erase(it);
}

QList<DocumentSnapshot> Worker::evaluate(const Query& q, const QMap<QString, CachedDoc>& docs) const {
    QList<DocumentSnapshot> all;
    all.reserve(docs.size());
    for (auto it = docs.cbegin(); it != docs.cend(); ++it)
        all.append({it.key(), it->data, true});
    return select(q, std::move(all));
}

void Worker::deliver(quint64 id, Listener& l) {
    QuerySnapshot snap;
    QHash<QString, qint64> revs;
    if (l.isDocument) {
        const qint64 rev = l.current ? l.current->rev : -1;
        if (l.delivered && l.deliveredRevs.value(l.ref.id(), -1) == rev) return;
        snap.docs.append({l.ref.id(), l.current ? l.current->data : Map(), l.current.has_value()});
        snap.changedIds.append(l.ref.id());
        revs.insert(l.ref.id(), rev);
    } else {
        auto c = m_collections.constFind(l.query.collectionPath());
        if (c == m_collections.constEnd() || !c->loaded) return;
        snap.docs = evaluate(l.query, c->docs);
        revs.reserve(snap.docs.size());
        for (const DocumentSnapshot& d : snap.docs) {
            const qint64 rev = c->docs.value(d.id).rev;
            revs.insert(d.id, rev);
            auto old = l.deliveredRevs.constFind(d.id);
            if (!l.delivered || old == l.deliveredRevs.constEnd() || *old != rev)
                snap.changedIds.append(d.id);
        }
        for (auto it = l.deliveredRevs.cbegin(); it != l.deliveredRevs.cend(); ++it)
            if (!revs.contains(it.key())) snap.changedIds.append(it.key());
        if (l.delivered && snap.changedIds.isEmpty()) return;
    }
    l.delivered = true;
    l.deliveredRevs = std::move(revs);
    m_sink(id, std::move(snap));
}

void Worker::loadMissing() {
    for (auto& [id, l] : m_listeners) {
        if (!m_connected) return;
        if (l.isDocument) {
            if (!l.currentKnown && loadDocument(l)) deliver(id, l);
            continue;
        }
        CollectionCache& cache = m_collections[l.query.collectionPath()];
        if (!cache.loaded && !loadCollection(cache, l.query.collectionPath())) continue;
        deliver(id, l);
    }
}

void Worker::connectionLost() {
    if (!m_connected) return;
    m_connected = false;
    m_backend->close();
    m_retryMs = kRetryFirstMs;
    if (!m_stopped) m_retry.start(m_retryMs);
}

void Worker::reconnect() {
    if (m_stopped || m_connected) return;
    qint64 max = 0;
    SqlStatus s = m_backend->open();
    if (s.ok()) s = m_backend->maxRevision(&max);
    if (!s.ok()) {
        m_backend->close();
        m_retryMs = std::min(m_retryMs * 2, kRetryMaxMs);
        m_retry.start(m_retryMs);
        return;
    }
    m_connected = true;
    if (max < m_lastRev) { // another database behind the same name: start over from what it holds
        for (CollectionCache& c : m_collections)
            c.loaded = false;
        for (auto& [id, l] : m_listeners)
            l.currentKnown = false;
        m_lastRev = max;
    }
    refresh(); // catch up from the last revision held
    loadMissing();
    processWrites();
}

DocumentResult Worker::readDocument(const DocumentRef& ref, Source source) {
    DocumentResult r;
    r.doc.id = ref.id();
    if (ref.collectionPath().isEmpty() || ref.id().isEmpty()) {
        r.error = Error::make(ErrorCode::InvalidArgument,
                              QStringLiteral("A document needs a collection path and an id."));
        return r;
    }
    if (m_connected) {
        std::optional<StoredRow> row;
        const SqlStatus s = m_backend->readDocument(ref, &row);
        if (s.ok()) {
            if (row && !row->deleted) r.doc = {ref.id(), std::move(row->data), true};
            return r;
        }
        if (!s.connectionLost) {
            r.error = s.error;
            return r;
        }
        connectionLost();
    }
    if (source == Source::Default) { // what this client holds
        auto c = m_collections.constFind(ref.collectionPath());
        if (c != m_collections.constEnd() && c->loaded) {
            if (auto d = c->docs.constFind(ref.id()); d != c->docs.constEnd())
                r.doc = {ref.id(), d->data, true};
            return r;
        }
        for (const auto& [id, l] : m_listeners) {
            if (l.isDocument && l.currentKnown && l.ref == ref) {
                if (l.current) r.doc = {ref.id(), l.current->data, true};
                return r;
            }
        }
    }
    r.error = offline();
    return r;
}

QueryResult Worker::readQuery(const Query& query, Source source) {
    QueryResult r;
    if (query.collectionPath().isEmpty()) {
        r.error = Error::make(ErrorCode::InvalidArgument, QStringLiteral("A query needs a collection path."));
        return r;
    }
    if (m_connected) {
        QList<StoredRow> rows;
        const SqlStatus s = m_backend->readCollection(query.collectionPath(), &rows);
        if (s.ok()) {
            QList<DocumentSnapshot> docs;
            docs.reserve(rows.size());
            for (StoredRow& row : rows)
                docs.append({std::move(row.id), std::move(row.data), true});
            r.docs = select(query, std::move(docs));
            return r;
        }
        if (!s.connectionLost) {
            r.error = s.error;
            return r;
        }
        connectionLost();
    }
    auto c = m_collections.constFind(query.collectionPath());
    if (source == Source::Default && c != m_collections.constEnd() && c->loaded) {
        r.docs = evaluate(query, c->docs);
        return r;
    }
    r.error = offline();
    return r;
}

} // namespace docstore
