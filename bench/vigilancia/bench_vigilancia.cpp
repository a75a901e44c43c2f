// How soon another connection's commit to the SQLite store reaches a listener, beside a bare
// file watch on the write-ahead log measured in the same run (alternating rounds).
//   bench_vigilancia [--rounds N] [--pg-only]
// With DRAVONT_TEST_PG_URI set, the shared server's counterpart follows (see aviso_pg.h).
#include "aviso_pg.h"

#include <docstore/store.h>

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>

using namespace docstore;

namespace {

// The steady clock is shared by all threads, so a stamp from the writer's thread can be subtracted
// from one taken on the main thread.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Another connection to the file, on its own thread, writing as the store itself does.
class Writer : public QObject {
public:
    // Only keeps the path: the object is built on the main thread, and a QSqlDatabase connection
    // may be used only from the thread that opened it, so write() opens it.
    explicit Writer(QString file)
        : m_file(std::move(file)) {}
    std::atomic<qint64> started{0};
    std::atomic<qint64> committed{0};

    void write(int round) {
        if (!m_db.isOpen()) {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            m_db.setDatabaseName(m_file);
            m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
            if (!m_db.open()) qFatal("writer: %s", qPrintable(m_db.lastError().text()));
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = NORMAL")); // as the store writes
        }
        QSqlQuery q(m_db);
        // Stamped after the connection is open, so the first round does not include opening it.
        started.store(nowNs());
        // BEGIN IMMEDIATE takes the write lock before MAX(rev) is read, so no other writer can
        // take the same revision. The chain stops at the first failure, and the comma expression
        // binds the three values in placeholder order and yields only the result of exec().
        const bool ok =
            q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
            q.prepare(QStringLiteral(
                "INSERT INTO docstore_documents (collection, id, data, rev, deleted) VALUES (?, ?, ?, "
                "(SELECT COALESCE(MAX(rev), 0) + 1 FROM docstore_documents), 0) "
                "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, rev = excluded.rev, deleted = 0")) &&
            (q.addBindValue(QStringLiteral("bench/x/eventos")), q.addBindValue(QStringLiteral("r%1").arg(round)),
             q.addBindValue(QStringLiteral("{\"n\":%1}").arg(round)), q.exec()) &&
            q.exec(QStringLiteral("COMMIT"));
        if (!ok) qFatal("writer: %s", qPrintable(q.lastError().text()));
        committed.store(nowNs());
    }
    void close() {
        m_db.close();
        // The handle must be dropped first, since removeDatabase expects no QSqlDatabase object
        // still using the connection.
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

private:
    QString m_file;
    QSqlDatabase m_db;
};

struct Figures {
    QList<double> ms;
    void print(const char* what) const {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("  %-30s median %8.3f ms   worst %8.3f ms   best %8.3f ms   (%lld rounds)\n", what,
                    s[s.size() / 2], s.last(), s.first(), qlonglong(s.size()));
    }
    // Sorts a copy, so `ms` keeps the order of the rounds; at least one sample is needed.
    double median() const {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--rounds") rounds = QByteArray(argv[i + 1]).toInt();
    const QString uri = qEnvironmentVariable("DRAVONT_TEST_PG_URI");
    if (app.arguments().contains(QStringLiteral("--pg-only"))) {
        if (!uri.isEmpty()) avisoPostgres(uri, rounds);
        return 0;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vigilancia.sqlite"));
    OpenResult opened = QCoro::waitFor(Store::open(StoreOptions{Backend::Sqlite, file}));
    if (!opened.store) qFatal("open: %s", qPrintable(opened.error));
    std::shared_ptr<Store> store = opened.store;
    // The listened collection holds a document before the rounds start.
    QCoro::waitFor(store->set(Store::doc(QStringLiteral("bench/x/eventos"), QStringLiteral("seed")),
                              {{QStringLiteral("n"), Value(0)}}));

    QThread thread;
    Writer writer(file);
    writer.moveToThread(&thread);
    thread.start();

    Figures ours, bare, commit;
    int round = -1; // the round under way
    bool bareRound = false;
    // True from the start of a round until its first sighting, so later events of the same write
    // add no second sample.
    bool armed = false;
    const int total = 2 * rounds;
    std::function<void()> next;

    auto finish = [&](Figures& f) {
        if (!armed) return;
        armed = false;
        f.ms.append(double(nowNs() - writer.started.load()) / 1e6);
        // The change can be noticed before the writer's thread has stored its commit time, so that
        // figure is read 5 ms later; the next round starts at 15 ms, after it.
        QTimer::singleShot(5, &app, [&] {
            commit.ms.append(double(writer.committed.load() - writer.started.load()) / 1e6);
        });
        QTimer::singleShot(15, &app, [&] { next(); });
    };

    QFileSystemWatcher watch;
    watch.addPath(file + QStringLiteral("-wal"));
    QObject::connect(&watch, &QFileSystemWatcher::fileChanged, &app, [&](const QString& path) {
        // The watcher drops a file that was removed or replaced, so the path is added again if it
        // exists.
        if (!watch.files().contains(path) && QFileInfo::exists(path)) watch.addPath(path);
        if (bareRound) finish(bare);
    });
    Subscription sub = store->listen(Query(QStringLiteral("bench/x/eventos")), [&](const QuerySnapshot& s) {
        if (bareRound || !armed) return;
        // A late delivery from an earlier round carries another id and is not taken for this one.
        if (s.changedIds.contains(QStringLiteral("r%1").arg(round))) finish(ours);
    });

    next = [&] {
        // `round` starts at -1, so with 50 rounds of each kind the total is 100: rounds 0 to 99
        // are measured and the next call ends the run.
        if (++round == total) {
            // The connection must be closed on the thread that opened it, and the blocking call
            // makes sure this is done before the loop ends.
            QMetaObject::invokeMethod(&writer, [&] { writer.close(); }, Qt::BlockingQueuedConnection);
            app.quit();
            return;
        }
        bareRound = round % 2 == 1;
        armed = true;
        // A copy, because the lambda runs on the writer's thread while `round` belongs to the main
        // one.
        const int r = round;
        QMetaObject::invokeMethod(&writer, [&writer, r] { writer.write(r); });
    };
    // The listener's first delivery first; then the rounds.
    QTimer::singleShot(200, &app, [&] { next(); });
    app.exec();
    sub.cancel();
    // The thread must have finished before its QThread object is destroyed, which would otherwise
    // end the process.
    thread.quit();
    thread.wait();

    std::printf("Another connection's commit -> callback, SQLite (from the writer's BEGIN):\n");
    ours.print("store listener (alCambiar)");
    bare.print("bare watch on the -wal");
    commit.print("(the commit itself)");
    // The floor keeps the division defined if the bare median is zero.
    std::printf("  ratio of medians %.2f\n", ours.median() / std::max(bare.median(), 1e-6));
    if (uri.isEmpty()) std::printf("PostgreSQL: DRAVONT_TEST_PG_URI is not set; skipped\n");
    else avisoPostgres(uri, rounds);
    return 0;
}
