// Scenario benchmark of the document store on both backends. Every figure is printed next
// to what the engine itself takes for the same work in the same run.
//   bench_docstore [--docs N] [--live-docs N] [--pg-only | --sqlite-only] [--reads-only | --live-only]
#include <docstore/store.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace docstore;

namespace {

// Times a document store against the bare database engine. main picks the backends and runBackend
// does one round for each: it opens two clients on the same location plus a raw SQL connection,
// then runs the throughput figures, the live figures and the clean-up. The throughput part writes
// through client a and repeats the work with the raw connection or a command line tool. The live
// part writes on a and waits for the listener on the other client, which needs the event loop to
// keep turning. The settings below are shared by all steps and are set from the command line
// before the first run.
int kDocs = 100000;
int kBatch = 500;
int kRoundTrips = 1000;
bool readsOnly = false; // only what the full read needs (for profiling the read)
int kLiveDocs = 300000; // the large listened collection
bool kLiveOnly = false; // only the write-to-listener figures

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The ratio is the store's time over the engine's, so 300 ms against 150 ms prints 2.00; an engine
// time of 0 prints 0.00 instead of dividing by it.
void line(const char* what, double ours, double engine, const char* engineWhat) {
    std::printf("  %-34s %10.1f ms   engine %10.1f ms (%s)   ratio %.2f\n", what, ours, engine, engineWhat,
                engine > 0 ? ours / engine : 0.0);
    // Flushed so that each figure shows at once during a long run, even when the output goes to a
    // pipe or a file.
    std::fflush(stdout);
}

// One field each of several kinds: text, real, integer, boolean and null. With i = 1 it has the
// same content as the fixed JSON text in rawWrites (MAT-1, 1501.0, false), so a change to the
// fields belongs in both places.
Map smallDoc(int i) {
    return Map{{QStringLiteral("codigo"), Value(QStringLiteral("MAT-%1").arg(i))},
               {QStringLiteral("nombre"), Value(QStringLiteral("Polipropileno"))},
               {QStringLiteral("cantidad"), Value(1500.0 + i)},
               {QStringLiteral("anio"), Value(2024)},
               {QStringLiteral("enUso"), Value(i % 2 == 0)},
               {QStringLiteral("nota"), Value()}};
}

// Opens a connection beside the store's own. The name must not be in use, because Qt replaces an
// open connection when the same name is added again; runBackend removes "raw" at its end and can
// so use it for the next backend.
QSqlDatabase rawConnection(Backend b, const QString& location, const QString& name) {
    QSqlDatabase db;
    if (b == Backend::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location);
        // The two store clients have the same file open, so a lock held by one of them is waited
        // for, up to 15 s, instead of failing the statement at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        const QUrl u(location);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        // The path of the URI starts with a slash, which is not part of the database name:
        // "/plant" gives "plant".
        db.setDatabaseName(u.path().mid(1));
    }
    if (!db.open()) qFatal("raw connection: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    if (b == Backend::Sqlite)
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    else
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
    // On PostgreSQL the level set above also silences the notices that DROP TABLE IF EXISTS gives
    // when the table is not there.
    return db;
}

// The same rows written through the bare driver: one transaction per write, or per batch.
double rawWrites(QSqlDatabase& db, Backend b, int perTransaction) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS bench_raw"));
    q.exec(QStringLiteral(
        "CREATE TABLE bench_raw (collection TEXT, id TEXT, data TEXT, rev BIGINT, deleted INTEGER, "
        "PRIMARY KEY (collection, id))"));
    QSqlQuery ins(db);
    // The table is new and the ids are distinct, so the conflict branch is not taken here; its
    // cost is in the statement all the same. The values are bound by position, so the four
    // addBindValue calls below must keep the order collection, id, data, rev.
    ins.prepare(
        QStringLiteral("INSERT INTO bench_raw VALUES (?, ?, ?, ?, 0) ON CONFLICT (collection, id) DO UPDATE "
                       "SET data = excluded.data, rev = excluded.rev"));
    // BEGIN IMMEDIATE takes SQLite's write lock at the start of the transaction rather than at its
    // first write.
    const QString begin = b == Backend::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    // The text is made once, outside the timing, so the engine's figure holds no cost of building
    // JSON.
    const QString json =
        QStringLiteral("{\"codigo\":\"MAT-1\",\"nombre\":\"Polipropileno\",\"cantidad\":1501.0,"
                       "\"anio\":2024,\"enUso\":false,\"nota\":null}");
    QElapsedTimer t;
    t.start();
    // With 100,000 documents, perTransaction = 1 commits 100,000 times and 500 commits 200 times;
    // std::min cuts the last batch short when the count does not divide evenly.
    for (int i = 0; i < kDocs; i += perTransaction) {
        q.exec(begin);
        for (int j = i; j < std::min(kDocs, i + perTransaction); ++j) {
            ins.addBindValue(QStringLiteral("c"));
            ins.addBindValue(QString::number(j));
            ins.addBindValue(json);
            ins.addBindValue(qint64(j));
            if (!ins.exec()) qFatal("raw insert: %s", qPrintable(ins.lastError().text()));
        }
        q.exec(QStringLiteral("COMMIT"));
    }
    // Taken before the table is dropped, so that the drop is not counted.
    const double r = ms(t);
    q.exec(QStringLiteral("DROP TABLE bench_raw"));
    return r;
}

// Has the engine's own command line tool read the rows, so sqlite3 or psql must be installed. The
// time includes starting the process and, for psql, connecting.
double engineRead(Backend b, const QString& location, const QString& collection) {
    QProcess p;
    // The rows go straight to the null device; piping them back here would add this process's
    // reading to the engine's time.
    p.setStandardOutputFile(QProcess::nullDevice());
    const QString sql =
        QStringLiteral(
            "SELECT id, data FROM docstore_documents WHERE collection = '%1' AND deleted = 0 ORDER BY id")
            .arg(collection);
    QElapsedTimer t;
    t.start();
    if (b == Backend::Sqlite)
        p.start(QStringLiteral("sqlite3"), {location, sql});
    else
        p.start(QStringLiteral("psql"), {location, QStringLiteral("-qAt"), QStringLiteral("-c"),
                                         QStringLiteral("COPY (%1) TO STDOUT").arg(sql)});
    // -1 waits without a limit, since a large read may take longer than the default timeout.
    p.waitForFinished(-1);
    if (p.exitCode() != 0) qFatal("engine read failed: %s", p.readAllStandardError().constData());
    return ms(t);
}

struct Spread {
    double median, p99;
};
// Works on its own copy, so the caller's list keeps its order. The list must not be empty. For
// 1,000 times the median is at index 500 and p99 at 990; for 20 times p99 is at 19, which is
// simply the slowest one.
Spread spread(QList<double> v) {
    std::sort(v.begin(), v.end());
    return {v.at(v.size() / 2), v.at(std::min<qsizetype>(v.size() - 1, qsizetype(v.size() * 0.99)))};
}

// A bare round trip: an update and NOTIFY on one connection, LISTEN and a one-row read on another.
Spread bareNotifyRoundTrip(const QString& uri) {
    QSqlDatabase a = rawConnection(Backend::Postgres, uri, QStringLiteral("bare-a"));
    QSqlDatabase b = rawConnection(Backend::Postgres, uri, QStringLiteral("bare-b"));
    QSqlQuery qa(a);
    qa.exec(QStringLiteral("DROP TABLE IF EXISTS bench_bare"));
    qa.exec(QStringLiteral("CREATE TABLE bench_bare (id INTEGER PRIMARY KEY, v INTEGER)"));
    qa.exec(QStringLiteral("INSERT INTO bench_bare VALUES (1, 0)"));
    QSqlQuery upd(a);
    upd.prepare(QStringLiteral("UPDATE bench_bare SET v = ? WHERE id = 1"));
    QSqlQuery notify(a);
    QSqlQuery read(b);
    read.prepare(QStringLiteral("SELECT v FROM bench_bare WHERE id = 1"));
    // Trips count from 1 and the row starts at 0, so neither this -1 nor the first row value can
    // pass for an answer.
    int got = -1;
    QObject::connect(b.driver(), &QSqlDriver::notification, [&](const QString&) {
        read.exec();
        if (read.next()) got = read.value(0).toInt();
        // Ends the active result so that the prepared query can run again on the next
        // notification.
        read.finish();
    });
    b.driver()->subscribeToNotification(QStringLiteral("bench_bare"));
    QList<double> times;
    for (int i = 1; i <= kRoundTrips; ++i) {
        QElapsedTimer t;
        t.start();
        qa.exec(QStringLiteral("BEGIN"));
        upd.addBindValue(i);
        upd.exec();
        // PostgreSQL delivers a notification when its transaction commits, so the listener's read
        // finds the new value already there.
        notify.exec(QStringLiteral("NOTIFY bench_bare"));
        qa.exec(QStringLiteral("COMMIT"));
        // The driver reports the notification through the event loop; without processing events
        // here, got would not change. The wait ends when the value of this very trip has been
        // read.
        while (got != i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times << ms(t);
    }
    b.driver()->unsubscribeFromNotification(QStringLiteral("bench_bare"));
    qa.exec(QStringLiteral("DROP TABLE bench_bare"));
    return spread(times);
}

// Writes, batches and a full read, each beside the bare engine.
void throughputFigures(Backend b, Store& a, const QString& base, const QString& location, QSqlDatabase& raw) {
    // Single writes: all called at once, the last one awaited.
    QElapsedTimer t;
    t.start();
    WriteHandle last;
    // The single writes are skipped for a reads-only run; the batches below still run, because
    // they fill the collection that the full read needs.
    if (!readsOnly) {
        const CollectionRef singles(base + QStringLiteral("/singles"));
        for (int i = 0; i < kDocs; ++i)
            last = a.set(singles.doc(QString::number(i)), smallDoc(i));
        // Waiting for the handle blocks until the write is done while the event loop keeps
        // running; an error ends the benchmark.
        if (Error e = QCoro::waitFor(last)) qFatal("write: %s", qPrintable(e.message));
        const double single = ms(t);
        line(qPrintable(QStringLiteral("%1 single writes").arg(kDocs)), single, rawWrites(raw, b, 1),
             "bare driver, one transaction each");
    }

    const CollectionRef batched(base + QStringLiteral("/batched"));
    t.restart();
    for (int i = 0; i < kDocs; i += kBatch) {
        WriteBatch batch = a.batch();
        for (int j = i; j < std::min(kDocs, i + kBatch); ++j)
            batch.set(batched.doc(QString::number(j)), smallDoc(j));
        last = batch.commit();
    }
    if (Error e = QCoro::waitFor(last)) qFatal("batch: %s", qPrintable(e.message));
    const double batches = ms(t);
    if (!readsOnly)
        line(qPrintable(QStringLiteral("%1 writes in batches of 500").arg(kDocs)), batches,
             rawWrites(raw, b, kBatch), "bare driver, same batches");

    // Full read of the collection.
    double best = 1e18, bestEngine = 1e18;
    // The best of three rounds counts on both sides, which leaves out rounds slowed by a cold
    // cache or other load. Store and engine take turns within a round, so both meet similar
    // conditions.
    for (int round = 0; round < 3; ++round) {
        t.restart();
        QueryResult r = QCoro::waitFor(a.get(Query(batched.path()), Source::Server));
        best = std::min(best, ms(t));
        // A short read would look fast, so a wrong number of documents stops the run.
        if (r.docs.size() != kDocs) qFatal("read %lld docs", qlonglong(r.docs.size()));
        bestEngine = std::min(bestEngine, engineRead(b, location, batched.path()));
    }
    line(qPrintable(QStringLiteral("full read of %1 documents").arg(kDocs)), best, bestEngine,
         b == Backend::Sqlite ? "sqlite3 reading the same rows" : "psql COPY of the same rows");
}

// Lets time pass while events are still handled, which a plain sleep would not do.
void settle(int msecs) {
    QElapsedTimer w;
    w.start();
    while (w.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// From a write on client A to the handler of a bare listener on client B: trip i writes
// "n" = i into target(i), and the handler reads "n" of the changed documents. A handler
// that keeps the snapshot (as a screen still showing it would) makes the store copy its
// list on the next change.
Spread writeToHandler(Store& a, Store& other, const CollectionRef& c, int trips,
                      const std::function<DocumentRef(int)>& target, bool keep = false) {
    // Trip 0 writes the value 0, so the start value has to be something no trip writes.
    int seen = -1;
    bool first = false;
    QuerySnapshot kept;
    Subscription sub = other.listen(c, [&](const QuerySnapshot& s) {
        first = true;
        if (keep) kept = s;
        for (const QString& id : s.changedIds) {
            // The binary search needs s.docs in ascending order of id. It returns the place where
            // the id would be, so the check below confirms that the document is really there, and
            // skips documents without "n", such as those from smallDoc.
            const auto d = std::lower_bound(s.docs.cbegin(), s.docs.cend(), id,
                                            [](const DocumentSnapshot& x, const QString& k) { return x.id < k; });
            if (d != s.docs.cend() && d->id == id && d->data.contains(QStringLiteral("n")))
                seen = int(d->data.value(QStringLiteral("n")).toInt());
        }
    });
    // The first snapshot has to arrive before timing starts, or the first trip would include
    // loading the whole collection.
    while (!first)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // 300 ms is longer than the 250 ms polling interval, so changes left over from the fill have a
    // chance to arrive before the first trip.
    settle(300);
    QList<double> times;
    QElapsedTimer t;
    for (int i = 0; i < trips; ++i) {
        t.restart();
        a.set(target(i), {{QStringLiteral("n"), Value(i)}});
        while (seen != i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times << ms(t);
    }
    // The handler holds references to locals of this function, so it is cancelled before they go
    // away.
    sub.cancel();
    return spread(times);
}

// Write on one client to the listener's handler on the other: a one-document collection,
// then a large one (an update in its middle, and a new document at a random place).
void liveFigures(Backend b, Store& a, Store& other, const QString& base, const QString& location) {
    const CollectionRef live(base + QStringLiteral("/live"));
    const int trips = b == Backend::Sqlite ? 100 : kRoundTrips; // the file is polled: 250 ms a trip
    // The target ignores the trip number: each trip writes the same document "x", which keeps the
    // collection at one document.
    const Spread ours = writeToHandler(a, other, live, trips, [&](int) { return live.doc(QStringLiteral("x")); });
    if (b == Backend::Postgres) {
        const Spread bare = bareNotifyRoundTrip(location);
        line("write to listener, median", ours.median, bare.median, "bare LISTEN/NOTIFY + one-row read");
        line("write to listener, 99th percentile", ours.p99, bare.p99, "bare LISTEN/NOTIFY + one-row read");
    } else {
        std::printf("  %-34s %10.1f ms   99th %6.1f ms (another client's commit is polled every 250 ms)\n",
                    "write to listener, median", ours.median, ours.p99);
    }
    // "--live-docs 0" ends here, without filling the large collection.
    if (kLiveDocs <= 0) return;

    const CollectionRef large(base + QStringLiteral("/large"));
    WriteHandle last;
    for (int i = 0; i < kLiveDocs; i += kBatch) {
        WriteBatch batch = a.batch();
        // Ids take the even numbers, so the odd ones stay free for new documents: j = 3 gives
        // d0000006. The padding to seven digits makes text order equal number order, which holds
        // as long as the numbers stay below 10,000,000.
        for (int j = i; j < std::min(kLiveDocs, i + kBatch); ++j)
            batch.set(large.doc(QStringLiteral("d%1").arg(j * 2, 7, 10, QLatin1Char('0'))), smallDoc(j));
        last = batch.commit();
    }
    if (Error e = QCoro::waitFor(last)) qFatal("fill: %s", qPrintable(e.message));
    // At about 250 ms a trip, 20 trips on SQLite take some 5 s for each of the three runs below.
    const int largeTrips = b == Backend::Sqlite ? 20 : 100;
    const Spread update = writeToHandler(a, other, large, largeTrips, [&](int i) {
        // Starts in the middle and jumps by 7919 documents, wrapping at the end, so that the
        // updates are spread out. With 300,000 documents, trip 0 writes d0300000 and trip 1
        // d0315838; 7919 shares no factor with 300,000, so no document comes twice.
        return large.doc(QStringLiteral("d%1").arg((kLiveDocs / 2 + i * 7919) % kLiveDocs * 2, 7, 10, QLatin1Char('0')));
    });
    const Spread added = writeToHandler(a, other, large, largeTrips, [&](int i) {
        // The + 1 makes the number odd, an id the fill did not use, so the write inserts between
        // two existing documents: trip 0 gives d0200001, between d0200000 and d0200002.
        return large.doc(QStringLiteral("d%1").arg((kLiveDocs / 3 + i * 7919) % kLiveDocs * 2 + 1, 7, 10, QLatin1Char('0')));
    });
    const Spread keeping = writeToHandler(
        a, other, large, largeTrips,
        [&](int i) {
            return large.doc(QStringLiteral("d%1").arg((kLiveDocs / 5 + i * 7919) % kLiveDocs * 2, 7, 10, QLatin1Char('0')));
        },
        true);
    auto print = [&](const char* what, const Spread& s) {
        std::printf("  %-34s %10.1f ms   99th %6.1f ms   ratio %.2f to the one-document collection\n",
                    qPrintable(QStringLiteral("%1 docs, %2, median").arg(kLiveDocs).arg(QLatin1String(what))), s.median,
                    s.p99, ours.median > 0 ? s.median / ours.median : 0.0);
        std::fflush(stdout);
    };
    print("update", update);
    print("new doc", added);
    print("update, snapshot kept", keeping);
}

void runBackend(Backend b, const QString& location) {
    std::printf("%s\n", b == Backend::Sqlite ? "SQLite (embedded file, WAL)" : "PostgreSQL (shared server)");
    OpenResult ra = QCoro::waitFor(Store::open(StoreOptions{b, location}));
    // A second client of the same location, so that the live figures measure a change travelling
    // from one client to another, not within one.
    OpenResult rb = QCoro::waitFor(Store::open(StoreOptions{b, location}));
    if (!ra.store || !rb.store) qFatal("open: %s%s", qPrintable(ra.error), qPrintable(rb.error));
    Store& a = *ra.store;
    Store& other = *rb.store;
    // A fresh id for each run keeps its collections apart from other data on a shared server, and
    // lets the clean-up below delete by this prefix.
    const QString base = QStringLiteral("bench/") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase raw = rawConnection(b, location, QStringLiteral("raw"));
    if (!kLiveOnly) throughputFigures(b, a, base, location, raw);
    if (!readsOnly) liveFigures(b, a, other, base, location);
    {
        // Clean up what the run wrote.
        QSqlQuery q(raw);
        // The query lives in its own block because Qt wants no query or handle left on a
        // connection when it is removed; for the same reason raw is reset before removeDatabase.
        q.prepare(QStringLiteral("DELETE FROM docstore_documents WHERE collection LIKE ?"));
        q.addBindValue(base + QStringLiteral("/%"));
        q.exec();
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Stops one short of the last argument, since each option here reads the one after it. Text
    // that is not a number gives 0.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--docs") kDocs = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--live-docs") kLiveDocs = QByteArray(argv[i + 1]).toInt();
    }
    kLiveOnly = app.arguments().contains(QStringLiteral("--live-only"));
    readsOnly = app.arguments().contains(QStringLiteral("--reads-only"));
    // The directory, with the SQLite file in it, is deleted when main returns.
    QTemporaryDir dir;
    if (!app.arguments().contains(QStringLiteral("--pg-only")))
        runBackend(Backend::Sqlite, dir.filePath(QStringLiteral("bench.sqlite")));
    const QString uri = qEnvironmentVariable("DRAVONT_TEST_PG_URI");
    if (app.arguments().contains(QStringLiteral("--sqlite-only"))) return 0;
    if (uri.isEmpty())
        std::printf("PostgreSQL: DRAVONT_TEST_PG_URI is not set; skipped\n");
    else
        runBackend(Backend::Postgres, uri);
    return 0;
}
