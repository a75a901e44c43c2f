#include "worker.h"
#include "json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <thread>

namespace docstore {

namespace {

const int kRetryFirstMs = 200;
const int kRetryMaxMs = 2000;
// Read connections beside the worker's own, and how long one stays open unused.
const int kReadConnections = 3;
const int kReadConnectionIdleMs = 10000;

qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Error offline() {
    return Error::make(ErrorCode::Unavailable,
                       QStringLiteral("The store server cannot be reached just now."));
}

} // namespace

QList<DocumentSnapshot> selectDocuments(const Query& q, QList<DocumentSnapshot> docs) {
    QList<DocumentSnapshot> out;
    if (q.filters().isEmpty() && q.orderField().isEmpty()) {
        out = std::move(docs);
    } else {
        for (const DocumentSnapshot& d : std::as_const(docs))
            if (q.matches(d.data)) out.append(d);
    }
    auto before = [&q](const DocumentSnapshot& a, const DocumentSnapshot& b) {
        return q.before(a.id, a.data, b.id, b.data);
    };
    if (!q.orderField().isEmpty() || !std::is_sorted(out.cbegin(), out.cend(), before))
        std::stable_sort(out.begin(), out.end(), before);
    if (q.limitCount() > 0 && out.size() > q.limitCount()) out = out.first(q.limitCount());
    return out;
}

void toQueryForm(const Query& q, QList<DocumentSnapshot>& docs, QStringList* unreadable) {
    if (!q.wantsStoredText() && !q.decoder()) return;
    for (DocumentSnapshot& d : docs) {
        if (d.made || !d.json.isEmpty()) continue; // an encoded map is never empty text
        d.json = encodeJson(d.data).toUtf8();
        d.data = Map();
    }
    if (!q.decoder()) return;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < docs.size(); ++i) {
        DocumentSnapshot& d = docs[i];
        if (!d.made) d.made = q.decoder()->decode(d.id, d.json);
        d.json = QByteArray();
        if (!d.made) {
            unreadable->append(d.id);
            continue;
        }
        if (kept != i) docs[kept] = std::move(d);
        ++kept;
    }
    docs.resize(kept);
}

bool readsWholeCollection(const Query& q) {
    return q.filters().isEmpty() && q.orderField().isEmpty() && q.limitCount() <= 0;
}

RowForm rowFormOf(const Query& q) {
    return {q.wantsStoredText() || q.decoder() != nullptr,
            readsWholeCollection(q) ? q.decoder().get() : nullptr};
}

namespace {

bool idBefore(const DocumentSnapshot& d, const QString& id) {
    return d.id < id;
}

qsizetype lowerBound(const QList<DocumentSnapshot>& docs, const QString& id) {
    return std::lower_bound(docs.cbegin(), docs.cend(), id, idBefore) - docs.cbegin();
}

QStringList allIds(const QList<DocumentSnapshot>& docs) {
    QStringList out;
    out.reserve(docs.size());
    for (const DocumentSnapshot& d : docs)
        out.append(d.id);
    return out;
}

// The documents the rows bring past `seenRev` (the newest row of each id), as a partial snapshot:
// ids whose document is there in ascending order, then those gone. Moves seenRev past them.
QuerySnapshot changedOf(const QList<StoredRow*>& rows, qint64* seenRev) {
    QHash<QString, const StoredRow*> newest;
    qint64 seen = *seenRev;
    for (const StoredRow* r : rows) {
        if (r->rev <= *seenRev) continue;
        seen = std::max(seen, r->rev);
        const StoredRow*& n = newest[r->id];
        if (!n || n->rev < r->rev) n = r;
    }
    *seenRev = seen;
    QList<const StoredRow*> sorted = newest.values();
    std::sort(sorted.begin(), sorted.end(), [](const StoredRow* a, const StoredRow* b) { return a->id < b->id; });
    QuerySnapshot snap;
    snap.partial = true;
    QStringList gone;
    for (const StoredRow* r : std::as_const(sorted)) {
        if (r->deleted) {
            gone.append(r->id);
        } else {
            snap.docs.append({r->id, r->data, true, r->rev});
            snap.changedIds.append(r->id);
        }
    }
    snap.changedIds += gone;
    return snap;
}

QList<StoredRow*> pointersTo(QList<StoredRow>& rows) {
    QList<StoredRow*> out;
    out.reserve(rows.size());
    for (StoredRow& r : rows)
        out.append(&r);
    return out;
}

// Up to this many rows of a collection are applied one by one (a binary search and an
// insert or erase each); more are merged into a rebuilt list in one pass.
const qsizetype kApplyOneByOne = 8;

} // namespace

qsizetype Worker::CollectionCache::indexOf(const QString& id) const {
    const qsizetype i = lowerBound(docs, id);
    return i < docs.size() && docs.at(i).id == id ? i : -1;
}

void Worker::CollectionCache::apply(const QList<StoredRow*>& rows, QSet<QString>* changed) {
    if (rows.size() <= kApplyOneByOne) {
        for (StoredRow* r : rows) {
            const qsizetype i = lowerBound(docs, r->id);
            const bool held = i < docs.size() && docs.at(i).id == r->id;
            if (held && docs.at(i).rev >= r->rev) continue;
            if (held && r->deleted) {
                docs.remove(i);
            } else if (held) {
                docs[i].data = std::move(r->data);
                docs[i].rev = r->rev;
            } else if (!r->deleted) {
                docs.insert(i, {r->id, std::move(r->data), true, r->rev});
            } else {
                continue; // the removal of a document this client never held
            }
            changed->insert(r->id);
        }
        return;
    }
    // Many rows: sort them by id (the newest row of an id wins) and merge.
    QList<StoredRow*> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const StoredRow* a, const StoredRow* b) {
        return a->id < b->id || (a->id == b->id && a->rev < b->rev);
    });
    QList<DocumentSnapshot> old = std::move(docs);
    docs = QList<DocumentSnapshot>();
    docs.reserve(old.size() + sorted.size());
    qsizetype i = 0;
    for (qsizetype j = 0; j < sorted.size(); ++j) {
        StoredRow* r = sorted.at(j);
        if (j + 1 < sorted.size() && sorted.at(j + 1)->id == r->id) continue; // an older row of the id
        for (; i < old.size() && old.at(i).id < r->id; ++i)
            docs.append(std::move(old[i]));
        const bool held = i < old.size() && old.at(i).id == r->id;
        if (held && old.at(i).rev >= r->rev) {
            docs.append(std::move(old[i]));
            ++i;
            continue;
        }
        if (held) ++i;
        if (!r->deleted) {
            docs.append({r->id, std::move(r->data), true, r->rev});
        }
        if (held || !r->deleted) changed->insert(r->id);
    }
    for (; i < old.size(); ++i)
        docs.append(std::move(old[i]));
}

void Worker::CollectionCache::replace(QList<StoredRow> rows, QSet<QString>* changed) {
    // The backend's order of ids need not be ours (a server collation): sort when it differs.
    auto byId = [](const StoredRow& a, const StoredRow& b) { return a.id < b.id; };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), byId)) std::sort(rows.begin(), rows.end(), byId);
    QList<DocumentSnapshot> next;
    next.reserve(rows.size());
    for (StoredRow& r : rows)
        next.append({std::move(r.id), std::move(r.data), true, r.rev});
    if (changed) { // what differs from the documents held so far
        qsizetype i = 0, j = 0;
        while (i < docs.size() || j < next.size()) {
            if (j == next.size() || (i < docs.size() && docs.at(i).id < next.at(j).id)) {
                changed->insert(docs.at(i++).id);
            } else if (i == docs.size() || next.at(j).id < docs.at(i).id) {
                changed->insert(next.at(j++).id);
            } else {
                if (docs.at(i).rev != next.at(j).rev || docs.at(i).data != next.at(j).data)
                    changed->insert(next.at(j).id);
                ++i;
                ++j;
            }
        }
    }
    docs = std::move(next);
    loaded = true;
}

Worker::Busy::Busy(Worker* w)
    : worker(w)
    , outer(w->m_busySince.load() == 0) {
    if (outer) worker->m_busySince.store(std::max<qint64>(monotonicMs(), 1));
}

Worker::Busy::~Busy() {
    if (outer) worker->m_busySince.store(0);
}

qint64 Worker::nowMs() {
    return monotonicMs();
}

Worker::Worker(std::unique_ptr<SqlBackend> backend, int pollMs, SnapshotSink sink, ErrorSink errors,
               QString outboxFile, KeptWriteFailed keptFailed)
    : m_backend(std::move(backend))
    , m_sink(std::move(sink))
    , m_errors(std::move(errors))
    , m_outboxFile(std::move(outboxFile))
    , m_keptFailed(std::move(keptFailed)) {
    m_poll.setParent(this);
    m_retry.setParent(this);
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &Worker::tick);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Worker::reconnect);
    if (m_backend->readConnection()) {
        // The full load reads its three large collections at once (the rest are small); each
        // read decodes on threads of its own, so more connections would only contend for cores.
        const int count = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kReadConnections);
        SqlBackend* main = m_backend.get();
        m_readers = std::make_unique<ReadConnections>([main] { return main->readConnection(); }, count,
                                                      kReadConnectionIdleMs);
    }
    m_recheck.setParent(this);
    m_recheck.setSingleShot(true);
    connect(&m_recheck, &QTimer::timeout, this, &Worker::lookAgain);
    // A burst of notices (another client's batch) becomes one read of the changes.
    m_backend->onNotice = [this] {
        if (m_refreshQueued) return;
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                noticed();
            },
            Qt::QueuedConnection);
    };
}

Worker::~Worker() {
    if (m_readers) m_readers->stop(); // their reads may hand work back to this worker
}

qint64 Worker::busySince() const {
    const qint64 own = m_busySince.load();
    const qint64 readers = m_readers ? m_readers->busySince() : 0;
    return own == 0 || (readers != 0 && readers < own) ? readers : own;
}

void Worker::interrupt() {
    m_backend->interrupt();
    if (m_readers) m_readers->interrupt();
}

Error Worker::start() {
    const Busy busy(this);
    SqlStatus s = m_backend->open();
    if (s.ok()) s = m_backend->maxRevision(&m_lastRev);
    if (!s.ok()) {
        m_backend->close();
        return s.error;
    }
    m_connected = true;
    m_poll.start();
    if (!m_outboxFile.isEmpty()) {
        auto outbox = std::make_unique<Outbox>();
        if (const QString e = outbox->open(m_outboxFile); !e.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Writes cannot be kept on this device (%1): %2").arg(m_outboxFile, e);
        } else {
            m_outbox = std::move(outbox);
            // Writes an earlier run could not send go first, in their order.
            for (Outbox::Entry& e : m_outbox->load()) {
                QList<DocumentRef> refs;
                for (const WriteOp& op : std::as_const(e.ops))
                    refs.append(op.ref);
                WriteDone told = [this, refs](Error err) {
                    if (err && m_keptFailed) m_keptFailed(err, refs);
                };
                m_queue.push_back({std::move(e.ops), std::move(told), e.writeId, e.seq});
            }
            processWrites();
        }
    }
    return {};
}

void Worker::stop() {
    if (m_readers) m_readers->stop();
    m_stopped = true;
    m_poll.stop();
    m_retry.stop();
    m_recheck.stop();
    if (m_connected) processWrites();
    m_heldAtStop = 0;
    while (!m_queue.empty()) {
        PendingWrite w = std::move(m_queue.front());
        m_queue.pop_front();
        if (w.kept) {
            ++m_heldAtStop;
            w.done(Error::make(ErrorCode::Cancelled,
                               QStringLiteral("The store was closed before the write was sent; it is kept on this "
                                              "device and sent at the next start.")));
        } else {
            w.done(Error::make(ErrorCode::Cancelled,
                               QStringLiteral("The store was closed before the write was sent.")));
        }
    }
    m_outbox.reset();
    m_backend->close();
    m_connected = false;
}

void Worker::write(QList<WriteOp> ops, WriteDone done) {
    PendingWrite w{std::move(ops), std::move(done)};
    if (m_backend->canReconnect()) w.writeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (m_outbox) w.kept = m_outbox->add(w.writeId, w.ops);
    m_queue.push_back(std::move(w));
    if (m_connected) processWrites();
}

void Worker::processWrites() {
    const Busy busy(this);
    bool committed = false;
    while (m_connected && !m_queue.empty()) {
        const PendingWrite& head = m_queue.front();
        const QStringList forget = head.writeId.isEmpty() ? QStringList() : m_answered;
        const SqlStatus s = m_backend->commit(head.ops, head.writeId, forget);
        if (s.connectionLost) { // kept at the head; sent again once the server is back
            connectionLost();
            return;
        }
        if (s.ok()) m_answered.remove(0, forget.size());
        PendingWrite w = std::move(m_queue.front());
        m_queue.pop_front();
        if (w.kept) m_outbox->remove(w.kept);
        if (s.ok() && !w.writeId.isEmpty()) m_answered.append(w.writeId);
        committed = committed || s.ok();
        w.done(s.error);
    }
    if (committed && !m_stopped) refresh(); // own commits reach the listeners at once
}

void Worker::tick() {
    if (!m_connected) return;
    const Busy busy(this);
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

// A changed log is seen before the commit that wrote it is marked done (after the writer's
// sync of the log, which may take long): a notice that finds nothing looks again, each
// time twice as far apart, for about a second.
constexpr int kRecheckMs[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};

void Worker::noticed() {
    if (m_backend->canReconnect()) {
        // The shared server's notices carry small writes: those that follow on from what is
        // held are applied as they came, anything else is read.
        QList<StoredRow> rows;
        qint64 upTo = 0;
        if (!m_backend->noticedChanges(m_lastRev, &rows, &upTo)) return refresh();
        if (!m_connected || m_stopped || !tracking()) return;
        const Busy busy(this);
        applyChanges(rows);
        m_lastRev = std::max(m_lastRev, upTo);
        return;
    }
    m_recheckStep = 0;
    lookAgain();
}

void Worker::lookAgain() {
    if (!m_connected || m_stopped) return;
    const Busy busy(this);
    if (m_backend->othersCommitted()) {
        m_recheck.stop();
        m_recheckStep = int(std::size(kRecheckMs));
        refresh();
    } else if (m_recheckStep < int(std::size(kRecheckMs))) {
        m_recheck.start(kRecheckMs[m_recheckStep++]);
    }
}

void Worker::refresh() {
    if (!m_connected || m_stopped || !tracking()) return;
    const Busy busy(this);
    QList<StoredRow> rows;
    const SqlStatus s = m_backend->changesSince(m_lastRev, &rows);
    if (s.connectionLost) return connectionLost();
    if (s.ok()) applyChanges(rows);
}

void Worker::applyChanges(QList<StoredRow>& rows) {
    if (rows.isEmpty()) return;
    QSet<QString> changesFor; // collections of changes-only listeners given their start
    for (const auto& [id, l] : m_listeners)
        if (l.changesOnly && l.delivered && !l.reread) changesFor.insert(l.query.collectionPath());
    QHash<QString, QList<StoredRow*>> byCollection;
    for (StoredRow& r : rows) {
        m_lastRev = std::max(m_lastRev, r.rev);
        auto c = m_collections.constFind(r.collection);
        if ((c != m_collections.constEnd() && c->loaded) || changesFor.contains(r.collection))
            byCollection[r.collection].append(&r);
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
    // Changes-only listeners first: applying to a held collection moves the rows' documents.
    for (auto& [id, l] : m_listeners) {
        if (!l.changesOnly || !l.delivered || l.reread) continue;
        auto it = byCollection.constFind(l.query.collectionPath());
        if (it == byCollection.constEnd()) continue;
        QuerySnapshot snap = changedOf(*it, &l.seenRev);
        if (!snap.changedIds.isEmpty()) m_sink(id, std::move(snap));
    }
    QHash<QString, QSet<QString>> changed;
    for (auto it = byCollection.cbegin(); it != byCollection.cend(); ++it) {
        auto c = m_collections.find(it.key());
        if (c == m_collections.end() || !c->loaded) continue;
        QSet<QString> ids;
        c->apply(it.value(), &ids);
        if (!ids.isEmpty()) changed.insert(it.key(), std::move(ids));
    }
    for (auto& [id, l] : m_listeners) {
        if (l.isDocument) {
            if (l.currentKnown) deliver(id, l);
            continue;
        }
        if (l.changesOnly) continue;
        auto ids = changed.constFind(l.query.collectionPath());
        if (ids == changed.constEnd()) continue;
        if (l.pending.isEmpty())
            l.pending = *ids;
        else
            l.pending.unite(*ids);
        deliver(id, l);
    }
}

bool Worker::settle(const SqlStatus& s) {
    if (s.connectionLost)
        connectionLost();
    else if (!s.ok())
        m_loadError = s.error;
    return s.ok();
}

namespace {
// Documents left out of a read are named in the log, so that they can be found and mended.
void logUnreadable(const QString& path, const QStringList& ids) {
    if (ids.isEmpty()) return;
    qWarning().noquote() << QStringLiteral("%1 stored document(s) of %2 cannot be read and were left out: %3")
                                .arg(ids.size())
                                .arg(path, ids.join(QStringLiteral(", ")));
}
} // namespace

bool Worker::loadCollection(CollectionCache& cache, const QString& path) {
    QList<StoredRow> rows;
    if (!settle(m_backend->readCollection(path, &rows))) return false;
    logUnreadable(path, m_backend->lastUnreadable());
    // A reload (another database behind the same name): listeners already given the old
    // content are told what differs.
    QList<Listener*> given;
    for (auto& [id, l] : m_listeners)
        if (!l.isDocument && !l.changesOnly && l.delivered && l.query.collectionPath() == path) given.append(&l);
    QSet<QString> changed;
    cache.replace(std::move(rows), given.isEmpty() ? nullptr : &changed);
    for (Listener* l : given)
        l->pending.unite(changed);
    return true;
}

bool Worker::catchUp(const QString& path, qint64 since, QList<StoredRow>* out) {
    refresh();
    if (!m_connected) return false;
    if (since >= m_lastRev) return true;
    QList<StoredRow> rows;
    if (!settle(m_backend->changesSince(since, &rows))) return false;
    for (StoredRow& r : rows)
        if (r.rev <= m_lastRev && r.collection == path) out->append(std::move(r));
    return true;
}

bool Worker::seedCollection(CollectionCache& cache, const QString& path, const QueryResult& read) {
    QList<StoredRow> rows;
    if (!catchUp(path, read.rev, &rows)) return false;
    cache.docs = read.docs; // shared with the reader: no copy
    auto byId = [](const DocumentSnapshot& a, const DocumentSnapshot& b) { return a.id < b.id; };
    if (!std::is_sorted(cache.docs.cbegin(), cache.docs.cend(), byId))
        std::sort(cache.docs.begin(), cache.docs.end(), byId);
    cache.loaded = true;
    QSet<QString> changed; // nobody was given the collection yet
    cache.apply(pointersTo(rows), &changed);
    return true;
}

void Worker::startChanges(quint64 id, Listener& l) {
    const QString& path = l.query.collectionPath();
    QuerySnapshot snap;
    if (l.since >= 0 && !l.reread) {
        QList<StoredRow> rows;
        if (!catchUp(path, l.since, &rows)) {
            if (m_connected) m_errors(id, m_loadError);
            return;
        }
        l.seenRev = std::max(l.since, m_lastRev);
        qint64 from = l.since;
        snap = changedOf(pointersTo(rows), &from);
    } else {
        QList<StoredRow> rows;
        if (!settle(m_backend->readCollection(path, &rows))) {
            if (m_connected) m_errors(id, m_loadError);
            return;
        }
        logUnreadable(path, m_backend->lastUnreadable());
        auto byId = [](const StoredRow& a, const StoredRow& b) { return a.id < b.id; };
        if (!std::is_sorted(rows.cbegin(), rows.cend(), byId)) std::sort(rows.begin(), rows.end(), byId);
        // The feed's rows up to the newest read are in it.
        l.seenRev = 0;
        snap.docs.reserve(rows.size());
        for (StoredRow& r : rows) {
            l.seenRev = std::max(l.seenRev, r.rev);
            snap.changedIds.append(r.id);
            snap.docs.append({std::move(r.id), std::move(r.data), true, r.rev});
        }
    }
    l.reread = false;
    l.delivered = true;
    m_sink(id, std::move(snap));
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

void Worker::listenQuery(quint64 id, const Query& query, const ListenOptions& options) {
    const Busy busy(this);
    const bool feedReady = !m_connected || startTracking();
    const QString& path = query.collectionPath();
    const bool plain = readsWholeCollection(query);
    const bool takesUp = plain && options.after && options.after->error.ok() && options.after->rev >= 0;
    Listener l;
    l.query = query;
    if (plain && options.changesOnly) {
        l.changesOnly = true;
        l.since = takesUp ? options.after->rev : -1;
        Listener& stored = m_listeners.emplace(id, std::move(l)).first->second;
        if (!m_connected) return; // started once the server is back
        if (!feedReady) return m_errors(id, m_loadError);
        return startChanges(id, stored);
    }
    if (takesUp) {
        l.seed = options.after;
        for (DocumentSnapshot& d : l.seed->docs) // a read of the stored text: held as maps
            if (!d.json.isEmpty()) d.data = decodeJson(std::exchange(d.json, QByteArray())).value_or(Map());
    }
    CollectionCache& cache = m_collections[path];
    ++cache.listeners;
    const bool wasLoaded = cache.loaded;
    Listener& stored = m_listeners.emplace(id, std::move(l)).first->second;
    if (!m_connected) return; // loaded once the server is back
    if (!feedReady) {
        m_errors(id, m_loadError);
        return;
    }
    if (wasLoaded) {
        stored.seed.reset();
        refresh();
    } else if (!loadListened(cache, stored)) {
        if (m_connected) m_errors(id, m_loadError);
        return;
    }
    // The new listener's first snapshot; after a reload, what differs to the others.
    for (auto& [lid, other] : m_listeners)
        if (!other.isDocument && !other.changesOnly && other.query.collectionPath() == path &&
            (lid == id || other.delivered))
            deliver(lid, other);
}

// Loads a listened collection, from the read the listener takes up when it has one and nobody
// was given the collection yet (then the seed is let go of).
bool Worker::loadListened(CollectionCache& cache, Listener& l) {
    const QString& path = l.query.collectionPath();
    std::optional<QueryResult> seed = std::move(l.seed);
    l.seed.reset();
    bool given = false;
    for (const auto& [id, other] : m_listeners)
        given = given || (!other.isDocument && !other.changesOnly && other.delivered && other.query.collectionPath() == path);
    if (seed && !given) return seedCollection(cache, path, *seed);
    return loadCollection(cache, path);
}

void Worker::listenDocument(quint64 id, const DocumentRef& ref) {
    const Busy busy(this);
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
    if (!it->second.isDocument && !it->second.changesOnly) {
        auto c = m_collections.find(it->second.query.collectionPath());
        if (c != m_collections.end() && --c->listeners <= 0) m_collections.erase(c);
    }
    m_listeners.erase(it);
}

void Worker::deliver(quint64 id, Listener& l) {
    QuerySnapshot snap;
    if (l.isDocument) {
        const qint64 rev = l.current ? l.current->rev : -1;
        if (l.delivered && l.deliveredRev == rev) return;
        snap.docs.append({l.ref.id(), l.current ? l.current->data : Map(), l.current.has_value(), l.current ? l.current->rev : 0});
        snap.changedIds.append(l.ref.id());
        l.deliveredRev = rev;
    } else {
        auto c = m_collections.constFind(l.query.collectionPath());
        if (c == m_collections.constEnd() || !c->loaded) return;
        const bool any = deliverQuery(l, *c, &snap);
        l.pending.clear();
        if (!any) return;
    }
    l.delivered = true;
    m_sink(id, std::move(snap));
}

// Fills the query listener's next snapshot; false when nothing in its result changed.
bool Worker::deliverQuery(Listener& l, const CollectionCache& c, QuerySnapshot* snap) {
    const Query& q = l.query;
    if (l.delivered && l.pending.isEmpty()) return false;
    if (readsWholeCollection(q)) { // the collection as held, shared; the changed ids as collected
        snap->docs = c.docs;
        if (!l.delivered) {
            snap->changedIds = allIds(c.docs);
            return true;
        }
        QStringList gone;
        for (const QString& changedId : std::as_const(l.pending))
            (c.indexOf(changedId) >= 0 ? snap->changedIds : gone).append(changedId);
        snap->changedIds.sort();
        gone.sort();
        snap->changedIds += gone;
        return true;
    }
    if (l.delivered) { // no changed id in the result before or after: nothing to evaluate
        bool relevant = false;
        for (const QString& changedId : std::as_const(l.pending)) {
            const qsizetype i = c.indexOf(changedId);
            relevant = l.deliveredIds.contains(changedId) || (i >= 0 && q.matches(c.docs.at(i).data));
            if (relevant) break;
        }
        if (!relevant) return false;
    }
    snap->docs = selectDocuments(q, c.docs);
    QSet<QString> ids;
    ids.reserve(snap->docs.size());
    for (const DocumentSnapshot& d : std::as_const(snap->docs)) {
        ids.insert(d.id);
        if (!l.delivered || !l.deliveredIds.contains(d.id) || l.pending.contains(d.id))
            snap->changedIds.append(d.id);
    }
    for (const QString& was : std::as_const(l.deliveredIds))
        if (!ids.contains(was)) snap->changedIds.append(was);
    l.deliveredIds = std::move(ids);
    return !l.delivered || !snap->changedIds.isEmpty();
}

void Worker::loadMissing() {
    for (auto& [id, l] : m_listeners) {
        if (!m_connected) return;
        if (l.isDocument) {
            if (!l.currentKnown && loadDocument(l)) deliver(id, l);
            continue;
        }
        if (l.changesOnly) {
            if (!l.delivered || l.reread) startChanges(id, l);
            continue;
        }
        CollectionCache& cache = m_collections[l.query.collectionPath()];
        if (!cache.loaded && !loadListened(cache, l)) continue;
        deliver(id, l);
    }
}

void Worker::connectionLost() {
    if (!m_connected) return;
    m_connected = false;
    m_backend->close();
    m_retryMs = kRetryFirstMs;
    if (!m_stopped && !m_closing) m_retry.start(m_retryMs);
}

void Worker::reconnect() {
    if (m_stopped || m_connected || m_closing) return;
    const Busy busy(this);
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
        for (auto& [id, l] : m_listeners) {
            l.currentKnown = false;
            l.seed.reset(); // reads of the other database
            l.since = -1;
            l.reread = l.changesOnly;
        }
        m_lastRev = max;
    }
    refresh(); // catch up from the last revision held
    loadMissing();
    processWrites();
}

DocumentResult Worker::readDocument(const DocumentRef& ref, Source source) {
    const Busy busy(this);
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
            if (row && !row->deleted) r.doc = {ref.id(), std::move(row->data), true, row->rev};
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
            if (const qsizetype i = c->indexOf(ref.id()); i >= 0) r.doc = c->docs.at(i);
            return r;
        }
        for (const auto& [id, l] : m_listeners) {
            if (l.isDocument && l.currentKnown && l.ref == ref) {
                if (l.current) r.doc = {ref.id(), l.current->data, true, l.current->rev};
                return r;
            }
        }
    }
    r.error = offline();
    return r;
}

namespace {
// A query's answer from the rows of its collection read after revision `before`.
QueryResult answerOf(const Query& query, QList<StoredRow>& rows, qint64 before, const QStringList& unreadable) {
    QueryResult r;
    r.rev = before;
    r.unreadableIds = unreadable;
    QList<DocumentSnapshot> docs;
    docs.reserve(rows.size());
    // A narrowed query looks at the documents' values: they are decoded for it.
    const RowForm form = rowFormOf(query);
    const bool narrowed = form.storedText && !readsWholeCollection(query);
    for (StoredRow& row : rows) {
        if (narrowed) row.data = decodeJson(row.json).value_or(Map());
        docs.append({std::move(row.id), std::move(row.data), true, row.rev, std::move(row.json),
                     std::move(row.made)});
    }
    rows = {}; // what is left of the rows goes before the answer is handed on
    r.docs = selectDocuments(query, std::move(docs));
    if (narrowed) {
        for (DocumentSnapshot& d : r.docs)
            d.data = Map();
        toQueryForm(query, r.docs, &r.unreadableIds);
    }
    logUnreadable(query.collectionPath(), r.unreadableIds);
    return r;
}
} // namespace

void Worker::readQuery(const Query& query, Source source, bool counted, QueryDone done) {
    if (counted) --m_readsWaiting;
    // Writes go out as soon as they are asked for: with none queued, everything written before
    // this read is committed, and a new read transaction on another connection sees it.
    const bool aside = m_readers && readsWholeCollection(query) && !query.collectionPath().isEmpty() && m_connected &&
                       !m_stopped && m_queue.empty() && !m_backend->damaged() && QCoreApplication::instance() &&
                       (m_readsWaiting.load() > 0 || m_readers->busy());
    if (!aside) return done(readQuery(query, source));
    const bool handed = m_readers->run([this, query, source, done](SqlBackend* b) {
        QList<StoredRow> rows;
        qint64 before = 0;
        const SqlStatus s =
            b ? b->readCollectionAfter(query.collectionPath(), &rows, &before, rowFormOf(query))
              : SqlStatus{};
        if (b && s.ok()) {
            done(answerOf(query, rows, before, b->lastUnreadable()));
            return true;
        }
        // A connection that could not be opened, was lost or refused the read: the worker's own
        // connection answers as it would have (reconnecting, held answers, its own error).
        QMetaObject::invokeMethod(this, [this, query, source, done] { done(readQuery(query, source)); },
                                  Qt::QueuedConnection);
        return false;
    });
    if (!handed) done(readQuery(query, source));
}

QueryResult Worker::readQuery(const Query& query, Source source) {
    const Busy busy(this);
    QueryResult r;
    if (query.collectionPath().isEmpty()) {
        r.error = Error::make(ErrorCode::InvalidArgument, QStringLiteral("A query needs a collection path."));
        return r;
    }
    if (m_connected) {
        QList<StoredRow> rows;
        qint64 before = 0;
        SqlStatus s =
            m_backend->readCollectionAfter(query.collectionPath(), &rows, &before, rowFormOf(query));
        if (s.ok()) return answerOf(query, rows, before, m_backend->lastUnreadable());
        if (!s.connectionLost) {
            r.error = s.error;
            return r;
        }
        connectionLost();
    }
    auto c = m_collections.constFind(query.collectionPath());
    if (source == Source::Default && c != m_collections.constEnd() && c->loaded) {
        r.docs = selectDocuments(query, c->docs);
        toQueryForm(query, r.docs, &r.unreadableIds);
        r.rev = m_lastRev; // a held collection is current to the feed
        return r;
    }
    r.error = offline();
    return r;
}

} // namespace docstore
