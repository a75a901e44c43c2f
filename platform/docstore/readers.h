#pragma once

#include "sqlbackend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace docstore {

// Read-only connections of the store beside the worker's own, each on its own thread, so that
// whole-collection reads asked for together are answered side by side. A connection is opened
// when a read needs it and closed once it has been idle for a while; at most `count` exist. They
// stop when the application object goes, so that none works on while the process ends.
class ReadConnections {
public:
    // Makes an unopened read connection of the store's database.
    using Make = std::function<std::unique_ptr<SqlBackend>()>;
    // Runs on a reader thread with its open connection (null when it could not be opened).
    // Answers false when the connection is no longer fit to use: it is closed.
    using Job = std::function<bool(SqlBackend*)>;

    ReadConnections(Make make, int count, int idleMs);
    ~ReadConnections();

    // False when the connections have stopped (the store closes, or the application ended):
    // the caller reads on its own connection.
    bool run(Job job);
    // Whether a read waits or runs.
    bool busy() const;
    // Since when (the worker's clock) the oldest running read waits on the database; 0 when none.
    qint64 busySince() const;
    // Cuts every open connection that waits on a silent server (any thread).
    void interrupt();
    // Ends the threads once their current reads are done; reads not begun are dropped.
    void stop();

private:
    struct Reader {
        std::thread thread;
        std::unique_ptr<SqlBackend> backend; // changed under m_lock, used by its thread alone
        std::atomic<qint64> since{0};
    };
    void loop(Reader* r);

    Make m_make;
    const int m_count;
    const int m_idleMs;
    std::mutex m_joinLock;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::unique_ptr<Reader>> m_readers;
    int m_idle = 0;    // threads waiting for a read
    int m_running = 0; // reads under way
    bool m_stopping = false;
};

} // namespace docstore
