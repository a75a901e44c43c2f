/*
 * Times how long a change takes to pass through a Postgres server to another connection,
 * alternating document writes through a store with plain NOTIFY commands, then prints both medians
 * and their ratio. Each round puts a fresh id in `awaited`, zeroes `seenAt`, sends, and runs the
 * event loop until a callback stamps the arrival. Both receivers must be subscribed before the
 * first round, and a failed connection or libpq command ends the process.
 */
#include "aviso_pg.h"

#include <docstore/store.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>

using namespace docstore;

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns only when done() holds; processing events here is what lets the socket notifier run and
// set what done() reads.
void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

PGconn* connectOrDie(const QString& uri) {
    PGconn* c = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) qFatal("libpq: %s", PQerrorMessage(c));
    return c;
}

// Accepts only statements that return no rows, such as LISTEN and NOTIFY; a SELECT would report
// PGRES_TUPLES_OK and abort.
void execOrDie(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("libpq: %s", PQresultErrorMessage(r));
    PQclear(r);
}

void print(const char* what, QList<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("  %-30s median %8.3f ms   range %.3f-%.3f ms   (%lld rounds)\n", what, v.at(v.size() / 2), v.first(),
                v.last(), qlonglong(v.size()));
}

// Needs at least one value; with an even count it takes the upper middle one, so 50 values give
// the 26th smallest.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

void avisoPostgres(const QString& uri, int rounds) {
    auto open = [&] {
        OpenResult r = QCoro::waitFor(Store::open(StoreOptions{Backend::Postgres, uri}));
        if (!r.store) qFatal("open: %s", qPrintable(r.error));
        return r.store;
    };
    std::shared_ptr<Store> writer = open();
    std::shared_ptr<Store> reader = open();
    const QString coll = QStringLiteral("bench/%1/avisos").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    QCoro::waitFor(writer->set(Store::doc(coll, QStringLiteral("seed")), {{QStringLiteral("n"), Value(0)}}));

    PGconn* sender = connectOrDie(uri);
    PGconn* listener = connectOrDie(uri);
    execOrDie(listener, "LISTEN bench_aviso");
    QString awaited;
    qint64 seenAt = 0;
    QSocketNotifier socket(PQsocket(listener), QSocketNotifier::Read);
    QObject::connect(&socket, &QSocketNotifier::activated, [&] {
        PQconsumeInput(listener);
        // PQnotifies hands out only what PQconsumeInput has already read, and one wake-up may
        // bring several, so the loop drains them all.
        while (PGnotify* n = PQnotifies(listener)) {
            if (QString::fromUtf8(n->extra) == awaited) seenAt = nowNs();
            PQfreemem(n);
        }
    });
    bool first = false;
    Subscription sub = reader->listen(Query(coll), [&](const QuerySnapshot& s) {
        first = true;
        // `awaited` is still empty during the first delivery, so the seed document is not timed.
        if (!awaited.isEmpty() && s.changedIds.contains(awaited)) seenAt = nowNs();
    });
    waitFor([&] { return first; });

    QList<double> ours, bare;
    for (int i = 0; i < 2 * rounds; ++i) {
        awaited = QStringLiteral("r%1").arg(i);
        seenAt = 0;
        const qint64 start = nowNs();
        if (i % 2 == 0) {
            writer->set(Store::doc(coll, awaited), {{QStringLiteral("n"), Value(i)}});
        } else {
            execOrDie(sender, QStringLiteral("NOTIFY bench_aviso, '%1'").arg(awaited).toUtf8().constData());
        }
        waitFor([&] { return seenAt != 0; });
        (i % 2 == 0 ? ours : bare) << double(seenAt - start) / 1e6;
        QCoreApplication::processEvents(); // the rest of the round's events before the next
    }
    // Cancelled while the locals its callback refers to are still alive.
    sub.cancel();
    PQfinish(sender);
    PQfinish(listener);
    std::printf("A write on one client -> another client's callback, PostgreSQL (alternating rounds):\n");
    print("store listener", ours);
    print("bare libpq NOTIFY round trip", bare);
    std::printf("  ratio of medians %.2f\n", median(ours) / std::max(median(bare), 1e-6));
}
