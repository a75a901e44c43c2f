#include "readers.h"

#include <QCoreApplication>
#include <chrono>
#include <dlfcn.h>

namespace docstore {

namespace {
// The read connections in use: stopped when the application object goes (a store still open
// then would otherwise read, or open connections, while the process's globals are torn down).
std::mutex g_liveLock;
std::vector<ReadConnections*> g_live;
bool g_stopAtExit = false; // registered with the application object

void stopAllAtExit() {
    const std::lock_guard<std::mutex> hold(g_liveLock);
    g_stopAtExit = false;
    for (ReadConnections* r : g_live)
        r->stop();
}

// A reader's answer is let go of on other threads once the caller has taken what it needs. An
// allocator with heaps per thread (mimalloc, in release builds) keeps such memory for the thread
// that took it until that thread allocates again, and an idle reader does not: so for a few
// seconds after each read, the reader asks the allocator to take back what was freed (when the
// process has such an allocator; nothing otherwise).
using Collect = void (*)(bool force);
Collect allocatorCollect() {
    static const Collect c = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "mi_collect"));
    return c;
}
const int kCollectEveryMs = 250;
const int kCollectTimes = 12;

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ReadConnections::ReadConnections(Make make, int count, int idleMs)
    : m_make(std::move(make))
    , m_count(std::max(1, count))
    , m_idleMs(std::max(1, idleMs)) {
    const std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.push_back(this);
    if (!g_stopAtExit && QCoreApplication::instance()) {
        qAddPostRoutine(stopAllAtExit);
        g_stopAtExit = true;
    }
}

ReadConnections::~ReadConnections() {
    {
        const std::lock_guard<std::mutex> hold(g_liveLock);
        std::erase(g_live, this);
    }
    stop();
}

bool ReadConnections::run(Job job) {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_stopping) return false;
    m_jobs.push_back(std::move(job));
    if (m_idle == 0 && int(m_readers.size()) < m_count) {
        auto r = std::make_unique<Reader>();
        Reader* raw = r.get();
        m_readers.push_back(std::move(r));
        raw->thread = std::thread([this, raw] { loop(raw); });
    } else {
        m_wake.notify_one();
    }
    return true;
}

bool ReadConnections::busy() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return !m_jobs.empty() || m_running > 0;
}

qint64 ReadConnections::busySince() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    qint64 oldest = 0;
    for (const auto& r : m_readers)
        if (const qint64 s = r->since.load(); s != 0 && (oldest == 0 || s < oldest)) oldest = s;
    return oldest;
}

void ReadConnections::interrupt() {
    const std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& r : m_readers)
        if (r->backend) r->backend->interrupt();
}

void ReadConnections::stop() {
    const std::lock_guard<std::mutex> joining(m_joinLock); // the store and the application's end may both stop
    std::deque<Job> dropped;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        dropped = std::move(m_jobs);
        m_jobs.clear();
        m_wake.notify_all();
    }
    // Joined without the lock: interrupt() may be called meanwhile to cut a wait. Once stopping,
    // no reader is added.
    for (const auto& r : m_readers)
        if (r->thread.joinable()) r->thread.join();
}

void ReadConnections::loop(Reader* r) {
    std::unique_lock<std::mutex> lock(m_lock);
    auto letGo = [&] {
        std::unique_ptr<SqlBackend> b = std::move(r->backend);
        lock.unlock();
        if (b) b->close();
        b.reset();
        lock.lock();
    };
    int collects = 0; // still to make since the last read
    while (!m_stopping) {
        if (m_jobs.empty()) {
            ++m_idle;
            const bool collecting = collects > 0 && allocatorCollect();
            const bool woken =
                m_wake.wait_for(lock, std::chrono::milliseconds(collecting ? kCollectEveryMs : m_idleMs),
                                [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (woken) continue;
            if (collecting) {
                --collects;
                lock.unlock();
                allocatorCollect()(false);
                lock.lock();
            } else if (r->backend) {
                letGo(); // idle: the server's connection is given back
            }
            continue;
        }
        collects = kCollectTimes;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        r->since.store(std::max<qint64>(nowMs(), 1));
        const bool open = r->backend != nullptr;
        lock.unlock();
        if (!open) {
            std::unique_ptr<SqlBackend> b = m_make();
            if (b && !b->open().ok()) {
                b->close();
                b.reset();
            }
            lock.lock();
            r->backend = std::move(b);
            lock.unlock();
        }
        const bool fit = job(r->backend.get());
        job = nullptr;
        lock.lock();
        r->since.store(0);
        --m_running;
        if (!fit) letGo();
    }
    letGo();
}

} // namespace docstore
