/*
 * Exercises the docstore library from its JSON stored form up to whole stores on an SQLite file
 * and on a PostgreSQL server. main runs the test classes one after another and ORs their results
 * into one exit status, running the contract and listener classes once per backend and the
 * server's only when the environment names one. A typical case opens a Store through openStore,
 * waits for its coroutines with QCoro::waitFor, and compares what listeners were handed with a
 * fresh read from Source::Server. The same executable also plays the second process of some cases:
 * a helper option as first argument makes main run that helper instead of the tests. In
 * TestPostgresStore the order of cases matters, because serverRestartLosesNothing creates the
 * private server that several later cases require.
 */
#include <docstore/json.h>
#include <docstore/pglib.h>
#include <docstore/sqlbackend.h>
#include <docstore/store.h>
#include <docstore/storeprovider.h>

#include <comun/proxy.h>
#include <comun/servidorpg.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>
#include <unistd.h>

// The PostgreSQL cases share one server with the other test programs that ctest runs beside
// them, and one writers' lock: on a busy machine another program's large batch holds a write
// here for seconds. Waits for a live change therefore allow more than Qt's five seconds (they
// still end as soon as the state is there).
#undef QTRY_COMPARE
// The redefinition has to stand after the QTest include, which defines the macro first. Waits that
// name their own limit through the _WITH_TIMEOUT form are not touched by it.
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), 30000)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), 30000)

using namespace docstore;

namespace {

// An unset variable reads as an empty string, which main takes to mean that no server was named
// and so leaves the PostgreSQL classes out.
QString pgUri() {
    return qEnvironmentVariable("DRAVONT_TEST_PG_URI");
}

// Blocks the calling case until the write has ended, but through a nested event loop, so listener
// handlers and timers can run inside this call. The handle is taken by value: the caller's own
// copy stays usable, and several cases read h.result() from it afterwards for the failure message.
Error waitWrite(WriteHandle h) {
    return QCoro::waitFor(h);
}

// A failed open is told by a null store, so callers test the pointer and not the text. When error
// is given it is assigned on success too, which replaces whatever an earlier open left in it.
std::shared_ptr<Store> openStore(Backend b, const QString& location, QString* error = nullptr) {
    OpenResult r = QCoro::waitFor(Store::open(StoreOptions{b, location}));
    if (error) *error = r.error;
    return r.store;
}

// Keeps the order of the documents, so comparing two of these lists checks the order of a result
// as well as its members.
QStringList ids(const QList<DocumentSnapshot>& docs) {
    QStringList out;
    for (const auto& d : docs)
        out << d.id;
    return out;
}

// Collects the deliveries of one listener.
struct Recorder {
    // Every delivery is kept and not only the newest, so that the size counts the deliveries and
    // an early snapshot can be compared with a later one.
    QList<QuerySnapshot> snaps;
    QThread* thread = nullptr;
    // The returned handler holds a pointer to this Recorder, so the Recorder must stay at its
    // address and outlive the subscription. The cases declare it before the Subscription, which
    // C++ then destroys first.
    Store::QueryHandler handler() {
        return [this](const QuerySnapshot& s) {
            snaps.append(s);
            thread = QThread::currentThread();
        };
    }
    // Gives an empty list both before the first delivery and after a delivery without documents.
    // Cases that must tell the two apart look at snaps.size() instead.
    QStringList lastIds() const { return snaps.isEmpty() ? QStringList() : ids(snaps.last().docs); }
};

// A connection of other software to a server, outside the store.
QSqlDatabase rawServer(const QString& uri, const QString& name) {
    // The URI is taken apart because QSqlDatabase wants host, port, user, password and database
    // one by one. A URI without a port gets 5432, and mid(1) drops the leading slash of the path,
    // so "/postgres" becomes "postgres". Options after a question mark are not carried over. A
    // failed open is only logged: the caller gets a closed connection and notices at its first
    // statement.
    const QUrl u(uri);
    // The name registers the connection with Qt for the whole process. Callers give each use its
    // own name and call removeDatabase once their copies of the handle and their queries are gone,
    // since Qt warns about a connection still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(u.host());
    db.setPort(u.port(5432));
    db.setUserName(u.userName());
    db.setPassword(u.password());
    db.setDatabaseName(u.path().mid(1));
    if (!db.open()) qWarning().noquote() << db.lastError().text();
    return db;
}

// A caller's decoder that makes each stored text into its map.
class MapDecoder final : public TextDecoder {
public:
    // A text that is no document gives null, and the cases expect such a row among unreadableIds
    // and not among the documents. The shared_ptr<void> keeps the deleter of the Map it was made
    // from, so the map is destroyed properly although its type is no longer visible.
    std::shared_ptr<void> decode(const QString&, QByteArrayView json) const override {
        std::optional<Map> m = decodeJson(json);
        return m ? std::make_shared<Map>(std::move(*m)) : nullptr;
    }
};
Query decodedMaps(const Query& q) {
    // The decoder holds no state, so one object made at the first call can serve the queries of
    // every store and case.
    static const auto decoder = std::make_shared<const MapDecoder>();
    return q.decodedBy(decoder);
}
// Only for documents read through decodedMaps: the cast checks neither that made is set nor that
// it points to a Map. The reference is good only as long as something still holds the made object.
const Map& madeMap(const DocumentSnapshot& d) {
    return *static_cast<const Map*>(d.made.get());
}

// Whole-collection reads of three collections asked for at once (so that they are answered on
// the store's read connections), each as maps, as stored text and through a decoder.
std::vector<QCoro::Task<QueryResult>> askTogether(Store& s, const QList<CollectionRef>& cols, bool asText = true) {
    // No read is awaited here, so all of them are under way before the caller takes the first
    // answer. Callers rely on the positions: with asText the reads 0, 1 and 2 are the map, text
    // and decoder forms of the first collection, 3 to 5 those of the second, and so on; without it
    // read i belongs to collection i.
    std::vector<QCoro::Task<QueryResult>> reads;
    for (const CollectionRef& c : cols) {
        reads.push_back(s.get(Query(c), Source::Server));
        if (!asText) continue;
        reads.push_back(s.get(Query(c).storedText(), Source::Server));
        reads.push_back(s.get(decodedMaps(Query(c)), Source::Server));
    }
    return reads;
}

// A field of a read document, from its map, its stored text or its decoder's object.
Value fieldOf(const DocumentSnapshot& d, const QString& key) {
    // The form a snapshot comes in depends on its query: a decoder fills made, storedText fills
    // json, a plain read fills data, and the others stay empty. Hence the tests from the most
    // special form to the plain one. A stored text that does not decode counts as an empty map.
    if (d.made) return madeMap(d).value(key);
    if (!d.json.isEmpty()) return decodeJson(QByteArrayView(d.json)).value_or(Map()).value(key);
    return d.data.value(key);
}

// Writes, each followed at once by reads of whole collections asked for together: every read
// holds every write asked for before it. `readConnections` tells how many read connections
// the store opened, so that the case cannot pass on the worker's own connection alone.
void readsAskedTogetherSeeEarlierWrites(Store& s, const QString& prefix, const std::function<int()>& readConnections) {
    const QList<CollectionRef> cols = {Store::collection(prefix + QStringLiteral("a")),
                                       Store::collection(prefix + QStringLiteral("b")),
                                       Store::collection(prefix + QStringLiteral("c"))};
    // Round r adds one document to each collection, so a read that overtook this round's writes
    // would come back with r documents instead of r + 1. The ids are padded to two digits, d00 to
    // d24, so that the newest one sorts last and docs.last() is the document just written.
    for (int round = 0; round < 25; ++round) {
        QList<WriteHandle> written;
        for (const CollectionRef& c : cols)
            written << s.set(c.doc(QStringLiteral("d%1").arg(round, 2, 10, QLatin1Char('0'))),
                             {{QStringLiteral("n"), Value(round)}});
        // Asked for after the three sets, so already in round 0 it finds the d00 that the first of
        // them creates. It gives the reads something else to miss: a changed document where the
        // sets bring a new one.
        written << s.update(cols.first().doc(QStringLiteral("d00")), {{QStringLiteral("last"), Value(round)}});
        // The writes above are deliberately not awaited yet. Awaiting them first would prove
        // nothing, because the case is about reads that are asked for while the writes are still
        // queued.
        std::vector<QCoro::Task<QueryResult>> reads = askTogether(s, cols);
        for (size_t i = 0; i < reads.size(); ++i) {
            const QueryResult r = QCoro::waitFor(std::move(reads[i]));
            QVERIFY2(r.error.ok(), qPrintable(r.error.message));
            QCOMPARE(r.docs.size(), round + 1);
            QCOMPARE(fieldOf(r.docs.last(), QStringLiteral("n")), Value(round));
            // The first three answers are the three forms of the first collection, the only one
            // whose d00 carries "last".
            if (i < 3) QCOMPARE(fieldOf(r.docs.first(), QStringLiteral("last")), Value(round));
        }
        for (const WriteHandle& h : std::as_const(written))
            QVERIFY(waitWrite(h).ok());
    }
    // Without this check all the rounds could pass on reads answered one after another on the
    // worker's own connection, and the read connections would go untested.
    QVERIFY(readConnections() > 0);
}

// Reads asked for together while another client writes: each names the revision read before
// its own rows, so it holds every document stored up to that revision and a listener taking it
// up misses nothing.
void sideBySideReadsNameTheirOwnRevision(Store& s, Store& other, const QString& prefix) {
    // Three collections with one plain read each, so that got.at(i) below belongs to cols.at(i).
    const QList<CollectionRef> cols = {Store::collection(prefix + QStringLiteral("x")),
                                       Store::collection(prefix + QStringLiteral("y")),
                                       Store::collection(prefix + QStringLiteral("z"))};
    QueryResult last;
    for (int round = 0; round < 20; ++round) {
        QList<WriteHandle> written;
        // Twenty-four separate writes, eight to each collection, and not one batch: the other
        // client then commits many times while the reads are running, and the three reads can fall
        // between different commits. Each id holds the round and k, so no document is written
        // twice and its revision stays fixed from then on.
        for (int k = 0; k < 24; ++k)
            written << other.set(cols.at(k % 3).doc(QStringLiteral("r%1-%2").arg(round).arg(k)),
                                 {{QStringLiteral("k"), Value(k)}});
        std::vector<QCoro::Task<QueryResult>> reads = askTogether(s, cols, false);
        QList<QueryResult> got;
        for (auto& t : reads)
            got << QCoro::waitFor(std::move(t));
        for (const WriteHandle& h : std::as_const(written))
            QVERIFY(waitWrite(h).ok());
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QueryResult& r = got.at(i);
            QVERIFY2(r.error.ok(), qPrintable(r.error.message));
            // Read after every write of the round has been acknowledged, so it shows each document
            // together with the revision it was stored at. It is the yardstick for the earlier
            // read r.
            const QueryResult fresh = QCoro::waitFor(s.get(Query(cols.at(i)), Source::Server));
            QVERIFY(fresh.error.ok());
            QHash<QString, qint64> read;
            for (const DocumentSnapshot& d : r.docs)
                read.insert(d.id, d.rev);
            for (const DocumentSnapshot& d : fresh.docs) {
                // A read at revision 40 has to hold a document stored at 38, and at that same
                // revision; -1 stands for a document it did not hold. One stored at 41 may be in
                // the read or not, so nothing is asked about it here.
                if (d.rev <= r.rev)
                    QVERIFY2(read.value(d.id, -1) == d.rev,
                             qPrintable(QStringLiteral("%1 (rev %2) missing from a read at rev %3")
                                            .arg(d.id).arg(d.rev).arg(r.rev)));
                // Crosses off what the fresh read knows, whether or not its revision was checked
                // above. Whatever is left afterwards was in the earlier read without being stored.
                read.remove(d.id);
            }
            QVERIFY(read.isEmpty()); // only documents that are stored
        }
        // Only the first collection's read is kept, because the listener after the loop follows
        // that collection.
        last = got.first();
    }
    // The last round's read taken up by a listener: it ends with every document, none twice.
    QVERIFY(waitWrite(other.set(cols.first().doc(QStringLiteral("after")), {})).ok());
    Recorder rec;
    ListenOptions o;
    // Starting from this read instead of a new one leaves the listener to find what was stored
    // since: the writes of the last round that the read did not hold, and "after", which was
    // written once the read was long answered.
    o.after = last;
    Subscription sub = s.listen(Query(cols.first()), rec.handler(), {}, o);
    const QueryResult fresh = QCoro::waitFor(s.get(Query(cols.first()), Source::Server));
    QTRY_COMPARE(rec.lastIds(), ids(fresh.docs));
    sub.cancel();
}

// How many descriptors of this process are open on the file.
int openOn(const QString& file) {
    // The links in /proc/self/fd show resolved paths, so the file's own path has to be made
    // canonical before the two are compared. The file must exist for that. The log and
    // shared-memory files beside a database have other names and are not counted.
    const std::filesystem::path target = QFile::encodeName(QFileInfo(file).canonicalFilePath()).toStdString();
    int n = 0;
    std::error_code e;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", e))
        n += std::filesystem::read_symlink(fd.path(), e) == target;
    // Each comparison adds 0 or 1. A descriptor closed while the folder is being walked makes
    // read_symlink fail into e and give an empty path, which matches nothing.
    return n;
}

// One listener of a change-sequence case: what it must show is worked out from fresh reads.
struct Follower {
    Query query;
    bool holds = false; // keeps every snapshot, as a screen still showing one would
    Subscription sub;
    int deliveries = 0;
    // Filled only while holds is false; a holding follower keeps its snapshots in held. latest()
    // picks the right one of the two.
    QuerySnapshot last;
    QList<QuerySnapshot> held;
    QList<QList<DocumentSnapshot>> heldFresh; // what each held snapshot showed when it came
    QList<DocumentSnapshot> fresh;            // the result as last read afresh
    int expected = 0;                         // deliveries there must be by now
    QSet<QString> expectedChanged;

    // The handler keeps a pointer to this Follower, so it must not move while subscribed. That is
    // why the case keeps its followers behind unique_ptr: the vector may grow, the objects stay
    // where they are.
    void listen(Store& store) {
        sub = store.listen(query, [this](const QuerySnapshot& s) {
            ++deliveries;
            if (holds) {
                held.append(s);
            } else { // copies the documents, not the list: the store's list stays unshared
                last.docs = QList<DocumentSnapshot>(s.docs.cbegin(), s.docs.cend());
                last.changedIds = s.changedIds;
            }
        });
    }
    // Needs at least one delivery when holds is true, because held.last() of an empty list is not
    // allowed. The case calls it only after the awaited number of deliveries has been reached.
    const QuerySnapshot& latest() const { return holds ? held.last() : last; }
    // A step changed the ids touched: the next delivery, if any, must name exactly these.
    void expect(const QList<DocumentSnapshot>& now, const QSet<QString>& touched, bool first) {
        // Works out the ids the next delivery has to name. If the result was b, d, f and the step
        // "+a -d -nope" makes it a, b, f, then a is new and d has left, so exactly these two are
        // named; "nope" was in neither result and is not. In a limited query a document can enter
        // untouched because another one left, which is why membership counts besides the touched
        // ids.
        QSet<QString> before, changed;
        for (const DocumentSnapshot& d : fresh)
            before.insert(d.id);
        QSet<QString> after;
        for (const DocumentSnapshot& d : now) {
            after.insert(d.id);
            if (first || !before.contains(d.id) || touched.contains(d.id)) changed.insert(d.id);
        }
        if (!first)
            for (const QString& id : std::as_const(before))
                if (!after.contains(id)) changed.insert(id);
        fresh = now;
        // fresh has been replaced already, but expected and expectedChanged keep the values of the
        // previous delivery. The first snapshot is exempt: a listener on an empty collection still
        // gets one delivery that names nothing.
        if (!first && changed.isEmpty()) return; // the last delivery still stands
        expectedChanged = changed;
        ++expected;
    }
};

// A store file as earlier versions made it: the documents in a rowid table. Each row is
// (collection, id, document or none for a tombstone, revision).
struct EarlierRow {
    QString collection, id;
    std::optional<Map> data;
    qint64 rev;
};
// Writes the tables by hand instead of through the store, since a store would make them in today's
// layout. Gives false as soon as one statement fails, and the callers fail their case on it.
bool makeEarlierFile(const QString& path, const QList<EarlierRow>& rows) {
    // A random name, so that two calls in one run cannot take over each other's connection.
    const QString name = QStringLiteral("earlier-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        // The inner block makes the query and the handle go out of scope before removeDatabase is
        // called for their connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) &&
             q.exec(QStringLiteral("CREATE TABLE docstore_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)")) &&
             q.exec(QStringLiteral("CREATE TABLE docstore_documents (collection TEXT NOT NULL, id TEXT NOT NULL, "
                                   "data TEXT, rev INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
                                   "PRIMARY KEY (collection, id))")) &&
             q.exec(QStringLiteral("CREATE INDEX docstore_documents_rev ON docstore_documents (rev)")) &&
             q.exec(QStringLiteral("INSERT INTO docstore_meta (key, value) VALUES ('format', '1')")) &&
             q.exec(QStringLiteral("BEGIN"));
        // All rows go in within the one transaction begun above, which spares a commit per row;
        // one case asks for 400 of them.
        for (const EarlierRow& r : rows) {
            q.prepare(QStringLiteral("INSERT INTO docstore_documents VALUES (?, ?, ?, ?, ?)"));
            q.addBindValue(r.collection);
            q.addBindValue(r.id);
            // A row without a document becomes a tombstone: data is NULL and deleted is 1. A live
            // row holds its JSON text and 0. Both kinds carry a revision.
            q.addBindValue(r.data ? QVariant(encodeJson(*r.data)) : QVariant());
            q.addBindValue(r.rev);
            q.addBindValue(r.data ? 0 : 1);
            ok = ok && q.exec();
        }
        // COMMIT runs only when every insert went in. Otherwise the transaction is still open when
        // the connection closes, and SQLite rolls it back.
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The statement that made the documents' table, and the schema's change counter.
std::pair<QString, qint64> documentsLayout(QSqlDatabase& db) {
    // SQLite raises schema_version with every change of the schema, so two equal numbers mean that
    // no table was made, dropped or renamed in between. A failed query leaves its half of the pair
    // empty or 0.
    QSqlQuery q(db);
    std::pair<QString, qint64> out;
    if (q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'docstore_documents'")) && q.next())
        out.first = q.value(0).toString();
    if (q.exec(QStringLiteral("PRAGMA schema_version")) && q.next()) out.second = q.value(0).toLongLong();
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Order, ids and contents have to match, revisions are not looked at. Only a is asked whether its
// documents exist: it is the side that a listener was handed, while b comes from a read.
bool sameDocs(const QList<DocumentSnapshot>& a, const QList<DocumentSnapshot>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).id != b.at(i).id || a.at(i).data != b.at(i).data || !a.at(i).exists) return false;
    return true;
}

// Equal maps, NaN equal to itself: their stored forms are the same.
bool sameMap(const std::optional<Map>& a, const std::optional<Map>& b) {
    // Comparing the encoded texts also makes the order of the keys count. Two absent maps are
    // equal, and an absent one differs from an empty one.
    return a.has_value() == b.has_value() && (!a || encodeJson(*a) == encodeJson(*b));
}

// A map read through JsonObject, field by field, nested maps through their own views.
std::optional<Map> throughView(QByteArrayView text, int depth = 0) {
    // Rebuilds the map through every accessor JsonObject offers and gives nullopt as soon as two
    // of them disagree. The callers compare the result with decodeJson's map, so a disagreement
    // shows up there as a failure.
    std::optional<JsonObject> o = JsonObject::parse(text);
    if (!o) return std::nullopt;
    Map m;
    for (qsizetype i = 0; i < o->size(); ++i) {
        const QString key = o->key(i);
        // The second argument is where the search may start, and it is wrong on purpose for most
        // fields: with three fields the hints are 0, 3 and 2, so the field at 1 is looked for from
        // one past the end. The field has to be found wherever the search begins.
        if (o->indexOf(key, (i * 7) % (o->size() + 1)) != i) return std::nullopt; // found where it is
        if (o->field(i).type == Value::Type::Map) {
            std::optional<JsonObject> inner = o->object(i);
            // from and length are offsets into the text that was parsed, so this slice is the
            // nested map's own text. It is parsed again from scratch and then compared with the
            // map that value(i) builds.
            const std::optional<Map> nested =
                inner ? throughView(text.sliced(o->field(i).from, o->field(i).length), depth + 1) : std::nullopt;
            if (!nested || !sameMap(nested, o->value(i).toMap())) return std::nullopt;
        }
        // text(i) has to be empty for a field that is not a string. A number must not come out as
        // its digits.
        if (o->text(i) != (o->field(i).type == Value::Type::String ? o->value(i).toString() : QString()))
            return std::nullopt;
        char16_t ascii[16];
        // A negative result means that the text was not handed over in this form, which is
        // accepted whatever the field holds. Any other result must be text(i) exactly, so for a
        // field that is no string only 0 can pass. The buffer takes 16 characters.
        const qsizetype n = o->asciiText(i, ascii, 16);
        if (n >= 0 && QStringView(ascii, n) != o->text(i)) return std::nullopt;
        m.insert(key, o->value(i));
    }
    return m;
}

bool contains(const QList<DocumentSnapshot>& docs, const QString& id) {
    return std::any_of(docs.cbegin(), docs.cend(), [&id](const DocumentSnapshot& d) { return d.id == id; });
}

} // namespace

// Every case runs against both backends: the same code, the backend as a parameter.
class TestStoreContract : public QObject {
    Q_OBJECT
public:
    explicit TestStoreContract(Backend backend)
        : m_backend(backend) {}

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store;
    QString m_prefix; // one fresh company per case, so cases and runs never meet

    QString location() const {
        return m_backend == Backend::Sqlite ? m_dir.filePath(QStringLiteral("store.sqlite")) : pgUri();
    }
    // m_prefix already ends in a slash, so the name is simply appended to it.
    CollectionRef col(const QString& name) const { return Store::collection(m_prefix + name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString error;
        m_store = openStore(m_backend, location(), &error);
        // With the server named, a failure to use it fails the run.
        QVERIFY2(m_store, qPrintable(error));
    }
    // Closes the store while its folder still exists; m_dir removes the folder only when the test
    // object is destroyed.
    void cleanupTestCase() { m_store.reset(); }
    void init() {
        m_prefix =
            QStringLiteral("empresas/") + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
    }

    // The first two rows hold the same number as a real and as an integer, so a stored form that
    // wrote both as 1500 would lose the kind of one. The others are the ends of the integer range,
    // reals that are hard to write exactly, and texts that need escaping.
    void valuesKeepTheirKind_data() {
        QTest::addColumn<Value>("value");
        QTest::newRow("real without fraction") << Value(1500.0);
        QTest::newRow("integer") << Value(qint64(1500));
        QTest::newRow("int64 max") << Value(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << Value(std::numeric_limits<qint64>::min());
        QTest::newRow("shortest real") << Value(0.1);
        QTest::newRow("tiny real") << Value(5e-324);
        QTest::newRow("huge real") << Value(1e300);
        QTest::newRow("negative zero") << Value(-0.0);
        QTest::newRow("infinity") << Value(-std::numeric_limits<double>::infinity());
        QTest::newRow("true") << Value(true);
        QTest::newRow("false") << Value(false);
        QTest::newRow("null") << Value();
        QTest::newRow("empty text") << Value(QString());
        QTest::newRow("text with quotes and escapes")
            << Value(QStringLiteral("a\"b\\c\n\t\u0001 ' % ; -- é 😀 \uFEFF"));
        // Half of a surrogate pair has no valid UTF-8 encoding, so a plain conversion to bytes
        // would replace it. The value must come back unchanged all the same.
        QTest::newRow("lone surrogate") << Value(QString(QChar(0xD800)));
        QTest::newRow("nested map") << Value(
            Map{{QStringLiteral("z"), Value(1)},
                {QStringLiteral("a"), Value(Map{{QStringLiteral("k"), Value(2.5)}})}});
    }
    void valuesKeepTheirKind() {
        QFETCH(Value, value);
        // The second key stands behind the value under test, so a value whose end is misjudged
        // would spoil "after" or the whole document.
        const Map doc{{QStringLiteral("v"), value}, {QStringLiteral("after"), Value(QStringLiteral("x"))}};
        const DocumentRef ref = col(QStringLiteral("t")).doc(QStringLiteral("d"));
        QVERIFY(waitWrite(m_store->set(ref, doc)).ok());
        const DocumentResult r = QCoro::waitFor(m_store->get(ref, Source::Server));
        QVERIFY2(r.error.ok(), qPrintable(r.error.message));
        QVERIFY(r.doc.exists);
        const Value back = r.doc.data.value(QStringLiteral("v"));
        QCOMPARE(back.type(), value.type());
        if (value.isDouble()) {
            // -0.0 and 0.0 compare equal, so the sign is compared by itself.
            QCOMPARE(std::signbit(back.toDouble()), std::signbit(value.toDouble()));
            QCOMPARE(back.toDouble(), value.toDouble());
        } else {
            QVERIFY(back == value);
        }
        QCOMPARE(r.doc.data.keys(), doc.keys());
        QVERIFY(r.doc.data.contains(QStringLiteral("v"))); // null is kept, not dropped
    }

    // A read of the stored text holds the same documents, revisions and order as the plain
    // read, each text reading back as the plain read's map (narrowed queries too); deleted
    // documents are not there, increments are applied.
    void storedTextReadsAsThePlainRead() {
        const CollectionRef c = col(QStringLiteral("prod"));
        // Three thousand characters that take two bytes each in UTF-8, so the length in bytes is
        // twice the length in characters. Code that mixed up the two would cut the text or read
        // past it.
        const QString largo(3000, QChar(u'\u00f1'));
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("a")),
                                       {{QStringLiteral("texto"), Value(QStringLiteral("caf\u00e9 \U0001F600 \"q\"\n"))},
                                        {QStringLiteral("n"), Value(7)},
                                        {QStringLiteral("r"), Value(1500.0)},
                                        {QStringLiteral("largo"), Value(largo)},
                                        {QStringLiteral("dentro"),
                                         Value(Map{{QStringLiteral("z"), Value(Map{{QStringLiteral("k"), Value()}})},
                                                   {QStringLiteral("\u00e9"), Value(false)}})}}))
                    .ok());
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("b")), {{QStringLiteral("n"), Value(1)}})).ok());
        // Added to the 1 set just before, this must be stored as the finished sum: the text read
        // at the end holds 3.5 and no trace of the increment.
        QVERIFY(waitWrite(m_store->update(c.doc(QStringLiteral("b")), {{QStringLiteral("n"), Value::increment(2.5)}}))
                    .ok());
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("gone")), {{QStringLiteral("n"), Value(9)}})).ok());
        QVERIFY(waitWrite(m_store->remove(c.doc(QStringLiteral("gone")))).ok());
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("\u00e1rbol")), Map())).ok());
        for (const Query& q : {Query(c), Query(c).where(QStringLiteral("n"), Value(7)),
                               Query(c).orderByDescending(QStringLiteral("n")).limit(1)}) {
            // The three queries are the whole collection, the filter n = 7 and the largest n. The
            // last two both give "a" alone: 7 is larger than the 3.5 of "b", and the document with
            // an empty map has no n to be ordered by.
            const QueryResult plain = QCoro::waitFor(m_store->get(q, Source::Server));
            const QueryResult text = QCoro::waitFor(m_store->get(q.storedText(), Source::Server));
            QVERIFY(plain.error.ok() && text.error.ok());
            QVERIFY(!plain.docs.isEmpty());
            QCOMPARE(ids(text.docs), ids(plain.docs));
            QCOMPARE(text.unreadableIds, plain.unreadableIds);
            // The text read is asked for second, so its revision may be newer than the plain
            // read's but not older.
            QVERIFY(text.rev >= plain.rev);
            for (qsizetype i = 0; i < plain.docs.size(); ++i) {
                const DocumentSnapshot& d = text.docs.at(i);
                QVERIFY(d.exists);
                QCOMPARE(d.rev, plain.docs.at(i).rev);
                // Each form fills only its own member: the text read leaves data empty, and the
                // plain read below leaves json empty.
                QVERIFY(d.data.isEmpty());
                QVERIFY(plain.docs.at(i).json.isEmpty());
                const std::optional<Map> back = decodeJson(QByteArrayView(d.json));
                QVERIFY2(back && *back == plain.docs.at(i).data, d.json.constData());
                QVERIFY(sameMap(throughView(d.json), back));
            }
            // Through a decoder: the same documents, each made from its text.
            const QueryResult made = QCoro::waitFor(m_store->get(decodedMaps(q), Source::Server));
            QVERIFY(made.error.ok());
            QCOMPARE(ids(made.docs), ids(plain.docs));
            QCOMPARE(made.unreadableIds, plain.unreadableIds);
            for (qsizetype i = 0; i < plain.docs.size(); ++i) {
                const DocumentSnapshot& d = made.docs.at(i);
                QCOMPARE(d.rev, plain.docs.at(i).rev);
                QVERIFY(d.data.isEmpty() && d.json.isEmpty() && d.made);
                QCOMPARE(madeMap(d), plain.docs.at(i).data);
            }
        }
        const QueryResult all = QCoro::waitFor(m_store->get(Query(c).storedText(), Source::Server));
        // The accented id comes last, since ids are ordered by character code and not by alphabet.
        // "gone" is missing because it was deleted.
        QCOMPARE(ids(all.docs), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\u00e1rbol")}));
        QCOMPARE(decodeJson(QByteArrayView(all.docs.at(1).json))->value(QStringLiteral("n")), Value(3.5));
        QVERIFY(decodeJson(QByteArrayView(all.docs.at(0).json))->value(QStringLiteral("largo")) == Value(largo));
    }

    // Once a read is answered and the event loop turned, the store keeps nothing of it: its
    // caller alone decides where the documents are let go of (a large read is freed away from
    // the UI thread).
    void answeredReadIsHeldByItsCallerAlone() {
        const CollectionRef c = col(QStringLiteral("t"));
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("a")), {{QStringLiteral("n"), Value(1)}})).ok());
        for (const Source source : {Source::Default, Source::Server}) {
            const QueryResult r = QCoro::waitFor(m_store->get(Query(c), source));
            QVERIFY2(r.error.ok(), qPrintable(r.error.message));
            QCOMPARE(r.docs.size(), 1);
            // Well within the store's cache wait of 3 s, which a read must not be kept for.
            QTRY_VERIFY_WITH_TIMEOUT(r.docs.isDetached(), 1000);
        }
    }

    // The keys are inserted in an order that is neither alphabetical nor sorted by length or case.
    // A column type or a map that sorts its keys would be found out here.
    void keyOrderIsKept() {
        Map doc;
        for (const char* k : {"zeta", "alpha", "mid", "beta", "a1", "A"})
            doc.insert(QString::fromLatin1(k), Value(1));
        const DocumentRef ref = col(QStringLiteral("t")).doc(QStringLiteral("order"));
        QVERIFY(waitWrite(m_store->set(ref, doc)).ok());
        const DocumentResult r = QCoro::waitFor(m_store->get(ref));
        QCOMPARE(r.doc.data.keys(), doc.keys());
    }

    void mergeUpdateAndTheDeleteMarker() {
        const DocumentRef ref = col(QStringLiteral("config")).doc(QStringLiteral("perfil"));
        const Map base{{QStringLiteral("cliente"), Value(QStringLiteral("Acme"))},
                       {QStringLiteral("logoId"), Value(QStringLiteral("logo_empresa"))},
                       {QStringLiteral("nested"),
                        Value(Map{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(2)}})}};
        QVERIFY(waitWrite(m_store->set(ref, base)).ok());
        // A merge keeps other keys and their places, deletes the marked key, merges nested maps.
        const Map patch{{QStringLiteral("logoId"), Value::deleteField()},
                        {QStringLiteral("nested"), Value(Map{{QStringLiteral("b"), Value(3)}})},
                        {QStringLiteral("nuevo"), Value(true)}};
        QVERIFY(waitWrite(m_store->set(ref, patch, SetOptions{true})).ok());
        Map got = QCoro::waitFor(m_store->get(ref, Source::Server)).doc.data;
        QCOMPARE(got.keys(),
                 (QStringList{QStringLiteral("cliente"), QStringLiteral("nested"), QStringLiteral("nuevo")}));
        QVERIFY(got.value(QStringLiteral("nested")).toMap() ==
                (Map{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(3)}}));

        // An update replaces top-level keys whole.
        QVERIFY(waitWrite(m_store->update(
                              ref, {{QStringLiteral("nested"), Value(Map{{QStringLiteral("c"), Value(4)}})}}))
                    .ok());
        // nested is now {c:4} alone. A merge would have kept a and b beside it, which is the
        // difference between update and a merging set.
        got = QCoro::waitFor(m_store->get(ref)).doc.data;
        QVERIFY(got.value(QStringLiteral("nested")).toMap() == (Map{{QStringLiteral("c"), Value(4)}}));
        QCOMPARE(got.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));

        // A whole set replaces; the marker means nothing there and is refused.
        QCOMPARE(waitWrite(m_store->set(ref, {{QStringLiteral("x"), Value::deleteField()}})).code,
                 ErrorCode::InvalidArgument);
        QVERIFY(waitWrite(m_store->set(ref, {{QStringLiteral("x"), Value(1)}})).ok());
        QCOMPARE(QCoro::waitFor(m_store->get(ref)).doc.data.keys(), QStringList{QStringLiteral("x")});

        // A merge onto a missing document creates it, without the marked keys.
        const DocumentRef fresh = col(QStringLiteral("config")).doc(QStringLiteral("otro"));
        // The same patch as before, now without a document beneath it. logoId's delete marker has
        // nothing to delete and must not turn into a stored key.
        QVERIFY(waitWrite(m_store->set(fresh, patch, SetOptions{true})).ok());
        QCOMPARE(QCoro::waitFor(m_store->get(fresh)).doc.data.keys(),
                 (QStringList{QStringLiteral("nested"), QStringLiteral("nuevo")}));
    }

    // Increments are added by the server to what is stored: two clients (two devices)
    // taking 1 at a time, all at once, lose none; a missing or non-number field counts as 0
    // and the result stays a real.
    void incrementsAllCount() {
        // The second store on the same file or server stands for the other device. It has a
        // connection and a write queue of its own, so the two streams of writes really compete.
        std::shared_ptr<Store> other = openStore(m_backend, location());
        QVERIFY(other);
        const DocumentRef ref = col(QStringLiteral("materiales")).doc(QStringLiteral("m"));
        QVERIFY(waitWrite(m_store->set(ref, {{QStringLiteral("codigo"), Value(QStringLiteral("PP"))},
                                             {QStringLiteral("cantidad"), Value(1000.0)},
                                             {QStringLiteral("lote"), Value(QStringLiteral("L1"))}}))
                    .ok());
        QList<WriteHandle> handles;
        // Neither client waits for an answer between its writes. A hundred rounds of two
        // decrements take 1000.0 down to 800.0; a store that read the value, subtracted and wrote
        // it back would end higher. One client uses a merging set and the other an update, so both
        // ways of carrying an increment are covered.
        for (int i = 0; i < 100; ++i) {
            handles << m_store->set(ref, {{QStringLiteral("cantidad"), Value::increment(-1)}}, SetOptions{true});
            handles << other->update(ref, {{QStringLiteral("cantidad"), Value::increment(-1)}});
        }
        for (WriteHandle& h : handles)
            QVERIFY2(waitWrite(h).ok(), qPrintable(h.result().message));
        const Map got = QCoro::waitFor(m_store->get(ref, Source::Server)).doc.data;
        QCOMPARE(got.keys(), (QStringList{QStringLiteral("codigo"), QStringLiteral("cantidad"),
                                          QStringLiteral("lote")}));
        QVERIFY(got.value(QStringLiteral("cantidad")).isDouble());
        QCOMPARE(got.value(QStringLiteral("cantidad")).toDouble(), 800.0);

        // Missing field, integer, text and a new document: counted from what is there, or 0.
        QVERIFY(waitWrite(m_store->set(ref, {{QStringLiteral("entero"), Value(5)},
                                             {QStringLiteral("texto"), Value(QStringLiteral("x"))}},
                                       SetOptions{true}))
                    .ok());
        QVERIFY(waitWrite(m_store->set(ref,
                                       {{QStringLiteral("nuevo"), Value::increment(2.5)},
                                        {QStringLiteral("entero"), Value::increment(1)},
                                        {QStringLiteral("texto"), Value::increment(1)}},
                                       SetOptions{true}))
                    .ok());
        const DocumentRef fresh = col(QStringLiteral("materiales")).doc(QStringLiteral("n"));
        // A plain set without merge may carry an increment too: on a missing document it counts
        // from 0 and stores -4.0.
        QVERIFY(waitWrite(m_store->set(fresh, {{QStringLiteral("cantidad"), Value::increment(-4)}})).ok());
        const Map after = QCoro::waitFor(m_store->get(ref, Source::Server)).doc.data;
        // Worked out field by field: nothing + 2.5 is 2.5, the integer 5 + 1 is the real 6.0, and
        // the text "x" counts as 0, so + 1 gives 1.0. cantidad was in neither of the two merges
        // and keeps its 800.0.
        QCOMPARE(after.value(QStringLiteral("nuevo")), Value(2.5));
        QCOMPARE(after.value(QStringLiteral("entero")), Value(6.0));
        QCOMPARE(after.value(QStringLiteral("texto")), Value(1.0));
        QCOMPARE(after.value(QStringLiteral("cantidad")), Value(800.0));
        QCOMPARE(QCoro::waitFor(m_store->get(fresh, Source::Server)).doc.data.value(QStringLiteral("cantidad")),
                 Value(-4.0));
    }

    // The reader refuses maps nested deeper than kMaxNesting: the writer refuses them too, so
    // nothing is stored that cannot be read, updated or deleted afterwards.
    void tooDeepDocumentIsRefused() {
        // Wraps a leaf map in the given number of outer maps: nested(0) is {leaf:1} and nested(2)
        // is {n:{n:{leaf:1}}}. So kMaxNesting counts the maps below the outermost one, and
        // nested(kMaxNesting) is the deepest document that is accepted.
        auto nested = [](int levels) {
            Map m{{QStringLiteral("leaf"), Value(1)}};
            for (int i = 0; i < levels; ++i) {
                Map outer;
                outer.insert(QStringLiteral("n"), Value(std::move(m)));
                m = std::move(outer);
            }
            return m;
        };
        const DocumentRef ref = col(QStringLiteral("t")).doc(QStringLiteral("deep"));
        QVERIFY(waitWrite(m_store->set(ref, nested(kMaxNesting))).ok());
        const DocumentResult r = QCoro::waitFor(m_store->get(ref, Source::Server));
        QVERIFY2(r.error.ok(), qPrintable(r.error.message));
        QVERIFY(r.doc.exists);
        QVERIFY(r.doc.data == nested(kMaxNesting));
        // One level too many shows that the limit is exact; 1000 shows that a depth far beyond it
        // is refused in the same orderly way.
        for (int levels : {kMaxNesting + 1, 1000}) {
            const Map deep = nested(levels);
            for (const Error& e : {waitWrite(m_store->set(ref, deep)),
                                   waitWrite(m_store->set(ref, deep, SetOptions{true})),
                                   waitWrite(m_store->update(ref, deep))}) {
                QCOMPARE(e.code, ErrorCode::InvalidArgument);
                QVERIFY2(e.message.contains(QStringLiteral("levels deep")), qPrintable(e.message));
            }
            WriteBatch b = m_store->batch();
            // This first write of the batch is fine by itself. Because the second is refused, it
            // must not be stored either, and the read after the loop finds no "other".
            b.set(col(QStringLiteral("t")).doc(QStringLiteral("other")), {{QStringLiteral("v"), Value(1)}});
            b.set(ref, deep);
            WriteHandle h = b.commit();
            QCOMPARE(waitWrite(h).code, ErrorCode::InvalidArgument);
        }
        QVERIFY(!QCoro::waitFor(m_store->get(col(QStringLiteral("t")).doc(QStringLiteral("other")),
                                             Source::Server))
                     .doc.exists);
        // None of the refused writes touched the deepest document that was accepted, and it can
        // still be deleted afterwards.
        QVERIFY(QCoro::waitFor(m_store->get(ref, Source::Server)).doc.data == nested(kMaxNesting));
        QVERIFY(waitWrite(m_store->remove(ref)).ok());
    }

    // An update does not create its document, unlike a merging set. The write itself must report
    // NotFound, and the read afterwards shows that nothing was made along the way.
    void updateOfMissingDocumentFails() {
        const DocumentRef ref = col(QStringLiteral("produccion")).doc(QStringLiteral("gone"));
        const Error e = waitWrite(m_store->update(ref, {{QStringLiteral("shots"), Value(1)}}));
        QCOMPARE(e.code, ErrorCode::NotFound);
        QVERIFY(!e.message.isEmpty());
        QVERIFY(!QCoro::waitFor(m_store->get(ref)).doc.exists);
        // Also after a delete: a tombstone is not a document.
        QVERIFY(waitWrite(m_store->set(ref, {{QStringLiteral("shots"), Value(1)}})).ok());
        QVERIFY(waitWrite(m_store->remove(ref)).ok());
        QCOMPARE(waitWrite(m_store->update(ref, {{QStringLiteral("shots"), Value(2)}})).code,
                 ErrorCode::NotFound);
        QVERIFY(waitWrite(m_store->remove(ref)).ok()); // deleting what is not there is fine
    }

    // add returns the new reference together with the handle, so the id is known before the write
    // is stored. Both writes are under way at once, and their ids must differ all the same.
    void addGivesNewIds() {
        AddResult a = m_store->add(col(QStringLiteral("movimientos")), {{QStringLiteral("n"), Value(1)}});
        AddResult b = m_store->add(col(QStringLiteral("movimientos")), {{QStringLiteral("n"), Value(2)}});
        QVERIFY(waitWrite(a.written).ok());
        QVERIFY(waitWrite(b.written).ok());
        QCOMPARE(a.ref.id().size(), 20);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(a.ref.id()).hasMatch());
        QVERIFY(a.ref.id() != b.ref.id());
        QCOMPARE(QCoro::waitFor(m_store->get(a.ref)).doc.data.value(QStringLiteral("n")).toInt(), 1);
    }

    void idsAndPathsStayData() {
        // Ids with slashes, quotes, percent signs and SQL text would break a statement or a
        // pattern they were pasted into. As bound values they are plain data. "Mixed" and "mixed"
        // have to stay two documents.
        const QStringList weird = {
            QStringLiteral("a/b"),    QStringLiteral("it's"),
            QStringLiteral("100%_x"), QStringLiteral("x'); DROP TABLE docstore_documents; --"),
            QStringLiteral("\"q\""),  QStringLiteral("Mixed"),
            QStringLiteral("mixed")};
        const CollectionRef c = col(QStringLiteral("mat'; --%/x"));
        for (const QString& id : weird)
            QVERIFY(waitWrite(m_store->set(c.doc(id), {{QStringLiteral("id"), Value(id)}})).ok());
        const QueryResult r = QCoro::waitFor(m_store->get(Query(c), Source::Server));
        QVERIFY(r.error.ok());
        QStringList expected = weird;
        // std::sort orders QStrings by their UTF-16 code units, and for these plain ASCII ids that
        // is the order the store must give on either backend.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids(r.docs), expected); // ascending id, case-sensitive
        for (const auto& d : r.docs)
            QCOMPARE(d.data.value(QStringLiteral("id")).toString(), d.id);
        // A "/" in an id opens no sub-path: the parent collection sees nothing of it.
        QVERIFY(
            QCoro::waitFor(m_store->get(Query(m_prefix + QStringLiteral("mat'; --%/x/a")))).docs.isEmpty());
        QCOMPARE(waitWrite(m_store->set(c.doc(QString()), {})).code, ErrorCode::InvalidArgument);
    }

    void queriesFilterOrderAndLimit() {
        const CollectionRef c = col(QStringLiteral("accesos"));
        WriteBatch b = m_store->batch();
        // Builds twelve documents d00 to d11. Those with i divisible by 3 (d00, d03, d06, d09)
        // have codigo M1 and the rest M2; n is a real for even i and an integer for odd i.
        // fechaHora runs from day 10 to day 21, so it rises with the id.
        for (int i = 0; i < 12; ++i) {
            Map m{{QStringLiteral("codigo"),
                   i % 3 == 0 ? Value(QStringLiteral("M1")) : Value(QStringLiteral("M2"))},
                  {QStringLiteral("n"), i % 2 ? Value(qint64(i)) : Value(double(i))}};
            // d05 gets no fechaHora, so that ordering by this key has one document to leave out.
            if (i != 5)
                m.insert(QStringLiteral("fechaHora"), Value(QStringLiteral("2025-01-%1").arg(i + 10)));
            b.set(c.doc(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'))), m);
        }
        QVERIFY(waitWrite(b.commit()).ok());

        auto query = [&](const Query& q) {
            return ids(QCoro::waitFor(m_store->get(q, Source::Server)).docs);
        };
        QCOMPARE(query(c.where(QStringLiteral("codigo"), Value(QStringLiteral("M1")))),
                 (QStringList{QStringLiteral("d00"), QStringLiteral("d03"), QStringLiteral("d06"),
                              QStringLiteral("d09")}));
        // Integers and reals of the same value are equal.
        QCOMPARE(query(c.where(QStringLiteral("n"), Value(4))), QStringList{QStringLiteral("d04")});
        QCOMPARE(query(c.where(QStringLiteral("n"), Value(3.0))), QStringList{QStringLiteral("d03")});
        QCOMPARE(query(c.where(QStringLiteral("codigo"), Value(QStringLiteral("m1")))), QStringList());
        // Newest first, limited; a document without the key is left out.
        QCOMPARE(query(c.orderByDescending(QStringLiteral("fechaHora")).limit(3)),
                 (QStringList{QStringLiteral("d11"), QStringLiteral("d10"), QStringLiteral("d09")}));
        const QStringList all = query(c.orderByDescending(QStringLiteral("fechaHora")));
        QCOMPARE(all.size(), 11);
        QVERIFY(!all.contains(QStringLiteral("d05")));
        // Filter, order and limit together. The two largest n among the M2 documents are the
        // integer 11 and the real 10.0, so the order has to go by value across both kinds.
        // Limiting before filtering would give the same two here only because both are M2.
        QCOMPARE(query(c.where(QStringLiteral("codigo"), Value(QStringLiteral("M2")))
                           .orderByDescending(QStringLiteral("n"))
                           .limit(2)),
                 (QStringList{QStringLiteral("d11"), QStringLiteral("d10")}));
    }

    void batchesAreAtomic() {
        const CollectionRef c = col(QStringLiteral("movimientos"));
        QVERIFY(
            waitWrite(m_store->set(c.doc(QStringLiteral("keep")), {{QStringLiteral("v"), Value(1)}})).ok());
        // Two writes that would succeed come before one that cannot. If they were applied one by
        // one, "new" would exist and "keep" would be gone by the time the update fails.
        WriteBatch bad = m_store->batch();
        bad.set(c.doc(QStringLiteral("new")), {{QStringLiteral("v"), Value(1)}})
            .remove(c.doc(QStringLiteral("keep")))
            .update(c.doc(QStringLiteral("missing")), {{QStringLiteral("v"), Value(2)}});
        QCOMPARE(waitWrite(bad.commit()).code, ErrorCode::NotFound);
        QCOMPARE(ids(QCoro::waitFor(m_store->get(Query(c))).docs), QStringList{QStringLiteral("keep")});

        WriteBatch empty = m_store->batch();
        QVERIFY(waitWrite(empty.commit()).ok());

        // Three thousand sets and one delete in a single batch. Afterwards exactly 3000 documents
        // remain, so the removal of "keep" at the end was applied together with them.
        WriteBatch big = m_store->batch();
        for (int i = 0; i < 3000; ++i)
            big.set(c.doc(QStringLiteral("b%1").arg(i)), {{QStringLiteral("i"), Value(i)}});
        big.remove(c.doc(QStringLiteral("keep")));
        QVERIFY(waitWrite(big.commit()).ok());
        QCOMPARE(QCoro::waitFor(m_store->get(Query(c), Source::Server)).docs.size(), 3000);
    }

    // A checked batch is written only while the document holds the expected values (a missing
    // key counts as null); else nothing of it is, and it fails with Conflict.
    void checkedBatches() {
        const CollectionRef c = col(QStringLiteral("maquinas"));
        const DocumentRef m = c.doc(QStringLiteral("M1"));
        QVERIFY(waitWrite(m_store->set(m, {{QStringLiteral("enUso"), Value(false)}})).ok());
        // Takes the machine for an order if its document still holds what the caller expects, and
        // creates a document named after the order in the same batch. Whether that second document
        // exists tells whether the whole batch was written.
        const auto cargar = [&](const Map& esperado, const QString& orden) {
            WriteBatch b = m_store->batch();
            b.check(m, esperado)
                .update(m, {{QStringLiteral("enUso"), Value(true)}, {QStringLiteral("usoOrden"), Value(orden)}})
                .set(c.doc(orden), {});
            return waitWrite(b.commit()).code;
        };
        const Map libre{{QStringLiteral("enUso"), Value(false)}, {QStringLiteral("usoOrden"), Value()}};
        // The first call passes although usoOrden is missing, since a missing key counts as null.
        // It leaves enUso true and usoOrden "A", so the second call with the same expectation
        // meets a conflict. The third expects the integer 1 where true is stored, and the two are
        // not taken as equal.
        QCOMPARE(cargar(libre, QStringLiteral("A")), ErrorCode::Ok);
        QCOMPARE(cargar(libre, QStringLiteral("B")), ErrorCode::Conflict);
        QCOMPARE(cargar({{QStringLiteral("enUso"), Value(1)}}, QStringLiteral("B")), ErrorCode::Conflict);
        QCOMPARE(ids(QCoro::waitFor(m_store->get(Query(c), Source::Server)).docs),
                 (QStringList{QStringLiteral("A"), QStringLiteral("M1")}));
        QCOMPARE(QCoro::waitFor(m_store->get(m, Source::Server)).doc.data.value(QStringLiteral("usoOrden")).toString(),
                 QStringLiteral("A"));
        // A missing document holds nothing; a marker is no value to compare.
        WriteBatch falta = m_store->batch();
        // The expectation is empty, so nothing about the contents can disagree. The conflict comes
        // from the document not being there.
        falta.check(c.doc(QStringLiteral("M9")), {});
        QCOMPARE(waitWrite(falta.commit()).code, ErrorCode::Conflict);
        WriteBatch marca = m_store->batch();
        marca.check(m, {{QStringLiteral("n"), Value::increment(1)}});
        QCOMPARE(waitWrite(marca.commit()).code, ErrorCode::InvalidArgument);
    }

    void largeCollectionReadsWhole() {
        const CollectionRef c = col(QStringLiteral("movimientos"));
        WriteBatch b = m_store->batch();
        for (int i = 0; i < 20000; ++i)
            b.set(c.doc(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))),
                  {{QStringLiteral("i"), Value(i)}, {QStringLiteral("cantidad"), Value(i + 0.5)}});
        QVERIFY(waitWrite(b.commit()).ok());
        const QueryResult r = QCoro::waitFor(m_store->get(Query(c), Source::Server));
        QCOMPARE(r.docs.size(), 20000);
        // Steps of 997 take 21 samples across the 20000 rows, from 0 to 19940, at positions that
        // do not line up with round block sizes.
        for (int i = 0; i < 20000; i += 997) {
            QCOMPARE(r.docs.at(i).id, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            QCOMPARE(r.docs.at(i).data.value(QStringLiteral("i")).toInt(), i);
            QCOMPARE(r.docs.at(i).data.value(QStringLiteral("cantidad")).toDouble(), i + 0.5);
        }
    }

    void writesApplyInCallOrder() {
        const DocumentRef ref = col(QStringLiteral("maquinas")).doc(QStringLiteral("M-1"));
        QList<WriteRecord> recorded;
        // The observer writes into a local list and is taken off again before anything is awaited.
        // It still has to see every write, so it is called while set, remove and update run and
        // not when the server answers.
        m_store->setWriteObserver([&](const WriteRecord& w) { recorded.append(w); });
        WriteHandle last;
        for (int i = 0; i < 200; ++i) {
            // True for i = 25, 75, 125 and 175. The document is therefore deleted and created
            // again several times, and any swap of two neighbouring writes could show in the end.
            if (i % 50 == 25)
                m_store->remove(ref); // handles dropped: the writes still happen
            else
                last = m_store->set(ref, {{QStringLiteral("i"), Value(i)}});
        }
        last = m_store->update(ref, {{QStringLiteral("fin"), Value(true)}});
        m_store->setWriteObserver({});
        QVERIFY(waitWrite(last).ok());
        const Map got = QCoro::waitFor(m_store->get(ref)).doc.data;
        // Only the last set, with 199, and the update after it are left. Had the update overtaken
        // that set, "fin" would be gone.
        QVERIFY(got == (Map{{QStringLiteral("i"), Value(199)}, {QStringLiteral("fin"), Value(true)}}));
        // Two hundred sets and removals and the final update make 201 records. Positions follow
        // the calls, so 24 is the set of 24 and 25 is the first removal.
        QCOMPARE(recorded.size(), 201);
        QCOMPARE(recorded.at(25).kind, WriteKind::Delete);
        QCOMPARE(recorded.at(24).data.value(QStringLiteral("i")).toInt(), 24);
        QCOMPARE(recorded.last().kind, WriteKind::Update);
    }

    void collectionListenerFollowsChanges() {
        const CollectionRef c = col(QStringLiteral("materiales"));
        // "b" is written before "a", yet the listener must show them ordered by id.
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("b")), {{QStringLiteral("v"), Value(1)}})).ok());
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("a")), {{QStringLiteral("v"), Value(1)}})).ok());
        Recorder one, two;
        Subscription s1 = m_store->listen(c, one.handler());
        Subscription s2 = m_store->listen(c, two.handler());
        QTRY_COMPARE(one.snaps.size(), 1);
        QCOMPARE(one.thread, QCoreApplication::instance()->thread()); // handlers run on the owner thread
        QCOMPARE(one.lastIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(one.snaps.last().changedIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

        m_store->set(c.doc(QStringLiteral("c")), {{QStringLiteral("v"), Value(2)}});
        QTRY_COMPARE(one.snaps.size(), 2);
        QCOMPARE(one.lastIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(one.snaps.last().changedIds, QStringList{QStringLiteral("c")});
        QCOMPARE(one.snaps.last().docs.at(2).data.value(QStringLiteral("v")).toInt(), 2);

        // Each document comes with the revision it was stored at, the same through every read;
        // a write moves it on.
        const qint64 revB = one.snaps.last().docs.at(1).rev;
        QVERIFY(revB > 0 && one.snaps.last().docs.at(2).rev > revB);
        const QueryResult read = QCoro::waitFor(m_store->get(Query(c.path()), Source::Server));
        QCOMPARE(read.docs.at(1).rev, revB);
        QCOMPARE(QCoro::waitFor(m_store->get(c.doc(QStringLiteral("b")))).doc.rev, revB);
        m_store->set(c.doc(QStringLiteral("b")), {{QStringLiteral("v"), Value(3)}});
        QTRY_COMPARE(one.snaps.size(), 3);
        QVERIFY(one.snaps.last().docs.at(1).rev > one.snaps.first().docs.at(1).rev);

        s1.cancel(); // the other listener goes on
        QVERIFY(!s1.isActive());
        m_store->remove(c.doc(QStringLiteral("a")));
        // The fourth delivery of this listener: the first snapshot, the new "c", the changed "b",
        // and now the deletion of "a". The deleted document is no longer among docs and is told
        // only through changedIds.
        QTRY_COMPARE(two.snaps.size(), 4);
        QCOMPARE(two.lastIds(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(two.snaps.last().changedIds, QStringList{QStringLiteral("a")});
        // Gives a delivery to the cancelled listener time to turn up, so that the unchanged count
        // of 3 below means something.
        QTest::qWait(50);
        QCOMPARE(one.snaps.size(), 3);
        s2.cancel();
    }

    // Change sequences on one collection, followed by listeners of several kinds: each
    // delivery shows what a fresh read shows and names exactly the ids that changed; a
    // step that changes nothing of a result delivers nothing to it. Steps are written
    // "+id" (set), "-id" (delete), several in one batch; "listen" subscribes one more.
    void deliveriesFollowChangeSequences_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("one at a time")
            << "+b +d +f"
            << QStringList{"+a", "+g", "+c", "+d", "-f", "-nope", "+f", "listen", "+e", "-a", "-g", "+a"};
        QTest::newRow("small batches")
            << "+b +d +f" << QStringList{"+a +c -d -nope +f +g", "listen", "-a -b -c", "+d -d", "-x +x +b"};
        // The start holds the forty even ids m000 to m078. The second list walks through multiples
        // of three, so +m003 is new between two others, +m006 changes one, -m018 deletes one,
        // -m009 names none that exists, and +m084 comes after the last.
        QStringList many, more;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("+m%1").arg(i * 2, 3, 10, QLatin1Char('0'));
        for (int i = 0; i < 30; ++i) // between, before, after, updates, deletes, missing ids
            more << QStringLiteral("%1m%2").arg(i % 3 == 0 ? '-' : '+').arg(i * 3, 3, 10, QLatin1Char('0'));
        // a0 sorts before every m and z9 after them. m500 is set and deleted within the same batch
        // and so must never be seen, while m002 is deleted and set again and must count as
        // changed.
        more << "+a0" << "+z9" << "-m999" << "+m500" << "-m500" << "-m002" << "+m002";
        QTest::newRow("large batches") << many.join(' ')
                                       << QStringList{more.join(' '), "listen", many.join(' '), "+m001"};
        QTest::newRow("from empty") << QString() << QStringList{"listen", "+x", "-x", "-x", "+x", "-x"};
        // Ids whose order differs between UTF-16, code points and a server's collation.
        QTest::newRow("ids of every kind")
            << QString::fromUtf8("+B +a +\xef\xbc\xa1 +\xf0\x9f\x98\x80 +\xc3\xa9 +_1")
            << QStringList{"+A", "listen", "-a", QString::fromUtf8("+\xc3\xa4 +\xf0\x9f\x98\x81 -B"), "+b"};
    }

    void deliveriesFollowChangeSequences() {
        QFETCH(QString, initial);
        QFETCH(QStringList, steps);
        const CollectionRef c = col(QStringLiteral("movimientos"));
        int counter = 0;
        auto apply = [&](const QString& step, QSet<QString>* touched) {
            WriteBatch b = m_store->batch();
            for (const QString& op : step.split(' ', Qt::SkipEmptyParts)) {
                const QString id = op.mid(1);
                touched->insert(id);
                // Raised for deletes too. Each set therefore stores a v that was not used before,
                // and k alternates between 0 and 1 from one operation to the next, so that a
                // rewritten document can enter or leave the listener that filters on k.
                ++counter;
                if (op.startsWith('+'))
                    b.set(c.doc(id), {{QStringLiteral("v"), Value(counter)}, {QStringLiteral("k"), Value(counter % 2)}});
                else
                    b.remove(c.doc(id));
            }
            return waitWrite(b.commit());
        };
        QSet<QString> none;
        QVERIFY(apply(initial, &none).ok());

        std::shared_ptr<Store> other = openStore(m_backend, location());
        QVERIFY(other);
        // Held and unheld plain listeners here, one on another client, narrowed ones, and
        // one that subscribes later.
        std::vector<std::unique_ptr<Follower>> fs;
        auto follower = [&](Query q, bool holds) {
            auto f = std::make_unique<Follower>();
            f->query = std::move(q);
            f->holds = holds;
            fs.push_back(std::move(f));
            return fs.back().get();
        };
        // The position in fs matters: 0 is a plain listener that holds its snapshots, 1 is the one
        // on the other client, 2 sees only k = 1, 3 sees the three newest by v, and 4 subscribes
        // at the step "listen".
        follower(Query(c), true);
        follower(Query(c), false);
        follower(c.where(QStringLiteral("k"), Value(1)), false);
        follower(c.orderByDescending(QStringLiteral("v")).limit(3), true);
        Follower* later = follower(Query(c), false);
        auto storeOf = [&](const Follower* f) -> Store& { return f == fs.at(1).get() ? *other : *m_store; };
        // Always read through m_store, also for the follower on the other client: both have to end
        // up showing the same stored state.
        auto fresh = [&](const Follower* f) { return QCoro::waitFor(m_store->get(f->query, Source::Server)).docs; };
        auto check = [&](const QString& step) {
            for (const auto& f : fs) {
                if (!f->sub.isActive()) continue;
                // Waits for the exact number of deliveries, so a surplus one fails here as well as
                // a missing one. A failure returns only from this lambda, which is why each call
                // is followed by a look at currentTestFailed.
                QTRY_COMPARE_WITH_TIMEOUT(f->deliveries, f->expected, 5000);
                const QuerySnapshot& s = f->latest();
                QVERIFY2(sameDocs(s.docs, f->fresh), qPrintable(step));
                QCOMPARE(QSet<QString>(s.changedIds.cbegin(), s.changedIds.cend()), f->expectedChanged);
                // The sets compared above would hide an id that is named twice; the size of the
                // list does not.
                QCOMPARE(s.changedIds.size(), f->expectedChanged.size()); // each id once
                // Notes what the newest held snapshot must go on showing. Steps without a delivery
                // add nothing, so entry i of heldFresh belongs to entry i of held.
                if (f->holds && f->heldFresh.size() < f->held.size()) f->heldFresh.append(f->fresh);
            }
        };
        for (const auto& f : fs) {
            if (f.get() == later) continue;
            // The expected result is read before the listener starts. No write is under way at
            // this point, so the first snapshot has to equal it and name every id in it.
            f->expect(fresh(f.get()), {}, true);
            f->listen(storeOf(f.get()));
        }
        check(QStringLiteral("first"));
        if (QTest::currentTestFailed()) return;
        for (QString step : steps + QStringList{QStringLiteral("+~end")}) {
            if (step == QLatin1String("listen")) {
                later->expect(fresh(later), {}, true);
                later->listen(*m_store);
            } else {
                // The write then counts as 1000001: v is the largest of all and k is 1, so the
                // document enters the filtered and the limited result as well. Every follower must
                // get one more delivery, and a late or surplus one from an earlier step would
                // spoil the count.
                if (step == QLatin1String("+~end")) counter = 1000000; // in every result: flushes what is left
                QSet<QString> touched;
                const Error e = apply(step, &touched);
                QVERIFY2(e.ok(), qPrintable(step + QLatin1Char(' ') + e.message));
                for (const auto& f : fs)
                    if (f->sub.isActive()) f->expect(fresh(f.get()), touched, false);
            }
            check(step);
            if (QTest::currentTestFailed()) return;
        }
        // Snapshots still held were left as they came.
        for (const auto& f : fs)
            for (qsizetype i = 0; i < f->held.size(); ++i)
                QVERIFY(sameDocs(f->held.at(i).docs, f->heldFresh.at(i)));
        for (const auto& f : fs)
            f->sub.cancel();
    }

    // The filter hides changes outside the result. Of the two writes after the first, empty
    // snapshot, the M2 document brings no delivery, so "y" comes with snapshot 2 and not 3.
    void queryListenerSeesOnlyItsResult() {
        const CollectionRef c = col(QStringLiteral("movimientos"));
        Recorder r;
        Subscription s =
            m_store->listen(c.where(QStringLiteral("codigo"), Value(QStringLiteral("M1"))), r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);
        QVERIFY(r.snaps.first().docs.isEmpty());
        m_store->set(c.doc(QStringLiteral("x")), {{QStringLiteral("codigo"), Value(QStringLiteral("M2"))}});
        m_store->set(c.doc(QStringLiteral("y")), {{QStringLiteral("codigo"), Value(QStringLiteral("M1"))}});
        QTRY_COMPARE(r.snaps.size(), 2);
        QCOMPARE(r.lastIds(), QStringList{QStringLiteral("y")});
        // The document leaves the result: it is named as changed.
        m_store->set(c.doc(QStringLiteral("y")), {{QStringLiteral("codigo"), Value(QStringLiteral("M3"))}});
        QTRY_COMPARE(r.snaps.size(), 3);
        QVERIFY(r.snaps.last().docs.isEmpty());
        QCOMPARE(r.snaps.last().changedIds, QStringList{QStringLiteral("y")});
        s.cancel();
    }

    void documentListenerAndCancelInsideHandler() {
        const DocumentRef ref = col(QStringLiteral("config")).doc(QStringLiteral("perfil"));
        QList<DocumentSnapshot> seen;
        // Declared before it is assigned, because the handler refers to it by name and cancels it
        // from inside a delivery. The store has to cope with a subscription that ends while its
        // own handler is running.
        Subscription s;
        s = m_store->listen(ref, [&](const DocumentSnapshot& d) {
            seen.append(d);
            if (seen.size() == 3) s.cancel();
        });
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(!seen.first().exists);
        m_store->set(ref, {{QStringLiteral("cliente"), Value(QStringLiteral("Acme"))}});
        QTRY_COMPARE(seen.size(), 2);
        QVERIFY(seen.last().exists);
        QCOMPARE(seen.last().data.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));
        m_store->remove(ref);
        QTRY_COMPARE(seen.size(), 3);
        QVERIFY(!seen.last().exists);
        // Two more writes after the cancel, the second of them awaited. With the wait that follows
        // there has been time for a fourth delivery, and none may come.
        m_store->set(ref, {{QStringLiteral("cliente"), Value(QStringLiteral("B"))}});
        QVERIFY(waitWrite(m_store->set(ref, {{QStringLiteral("cliente"), Value(QStringLiteral("C"))}})).ok());
        QTest::qWait(100);
        QCOMPARE(seen.size(), 3);
        QVERIFY(!s.isActive());
    }

    void secondClientSeesWrites() {
        std::shared_ptr<Store> other = openStore(m_backend, location());
        QVERIFY(other);
        const CollectionRef c = col(QStringLiteral("ordenes"));
        Recorder r;
        Subscription s = other->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);
        QVERIFY(waitWrite(m_store->set(c.doc(QStringLiteral("ORD-1")),
                                       {{QStringLiteral("estado"), Value(QStringLiteral("Pending"))}}))
                    .ok());
        QTRY_COMPARE_WITH_TIMEOUT(r.lastIds(), QStringList{QStringLiteral("ORD-1")}, 5000);
        QCOMPARE(r.snaps.last().changedIds, QStringList{QStringLiteral("ORD-1")});
        // And back: the second client writes, a listener of the first sees it.
        Recorder back;
        Subscription s2 = m_store->listen(c, back.handler());
        QTRY_COMPARE(back.snaps.size(), 1);
        // The handle is dropped at once. The write is still sent, as the delivery awaited next
        // shows.
        other->update(c.doc(QStringLiteral("ORD-1")),
                      {{QStringLiteral("estado"), Value(QStringLiteral("Running"))}});
        QTRY_COMPARE_WITH_TIMEOUT(back.snaps.size(), 2, 5000);
        QCOMPARE(back.snaps.last().docs.first().data.value(QStringLiteral("estado")).toString(),
                 QStringLiteral("Running"));
        s.cancel();
        s2.cancel();
    }

    void closingTheStoreEndsItsWork() {
        std::shared_ptr<Store> other = openStore(m_backend, location());
        QVERIFY(other);
        const DocumentRef ref = col(QStringLiteral("t")).doc(QStringLiteral("last"));
        int deliveries = 0;
        Subscription s = other->listen(col(QStringLiteral("t")), [&](const QuerySnapshot&) { ++deliveries; });
        WriteHandle h = other->set(ref, {{QStringLiteral("v"), Value(1)}});
        other.reset(); // queued writes are still sent; listeners end
        // Nothing turned the event loop since the reset, so the write has to be finished when the
        // store's destructor returns. The closed store also ends the subscription that the case
        // still holds.
        QVERIFY(h.isDone());
        QVERIFY2(h.result().ok(), qPrintable(h.result().message));
        QVERIFY(!s.isActive());
        QVERIFY(QCoro::waitFor(m_store->get(ref)).doc.exists);
    }
};

// Listeners that take up a read instead of reading again, and listeners handed only what changed:
// against both backends.
class TestListenOptions : public QObject {
    Q_OBJECT
public:
    explicit TestListenOptions(Backend backend)
        : m_backend(backend) {}

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store;
    std::shared_ptr<Store> m_other; // another client of the same file or server
    QString m_prefix;

    QString location() const {
        return m_backend == Backend::Sqlite ? m_dir.filePath(QStringLiteral("store.sqlite")) : pgUri();
    }
    CollectionRef col(const QString& name) const { return Store::collection(m_prefix + name); }
    // Applies "+id" (set) and "-id" (delete) in one batch; the touched ids go to touched.
    Error apply(Store& s, const CollectionRef& c, const QString& step, QSet<QString>* touched = nullptr) {
        WriteBatch b = s.batch();
        for (const QString& op : step.split(u' ', Qt::SkipEmptyParts)) {
            const QString id = op.mid(1);
            if (touched) touched->insert(id);
            // The counter goes on through all cases of the class, so setting a document again
            // always changes its contents.
            if (op.startsWith(u'+'))
                b.set(c.doc(id), {{QStringLiteral("v"), Value(++m_counter)}});
            else
                b.remove(c.doc(id));
        }
        return waitWrite(b.commit());
    }
    int m_counter = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString error;
        m_store = openStore(m_backend, location(), &error);
        QVERIFY2(m_store, qPrintable(error));
        m_other = openStore(m_backend, location(), &error);
        QVERIFY2(m_other, qPrintable(error));
    }
    void cleanupTestCase() {
        m_store.reset();
        m_other.reset();
    }
    void init() {
        m_prefix = QStringLiteral("empresas/") + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
    }

    // What changes between the read and the listener's start reaches the listener, deletions
    // too, and the feed goes on from there: each change once.
    void listenerTakesUpARead_data() {
        // The two flags give four combinations: whether the listener gets whole results or only
        // changes, and whether the writes in between come from its own store or from the other
        // client.
        QTest::addColumn<bool>("changesOnly");
        QTest::addColumn<bool>("byOther");
        QTest::newRow("whole, changes by another client") << false << true;
        QTest::newRow("whole, own changes") << false << false;
        QTest::newRow("changes only, by another client") << true << true;
        QTest::newRow("changes only, own changes") << true << false;
    }
    void listenerTakesUpARead() {
        QFETCH(bool, changesOnly);
        QFETCH(bool, byOther);
        const CollectionRef c = col(QStringLiteral("movimientos"));
        const CollectionRef elsewhere = col(QStringLiteral("materiales"));
        Store& writer = byOther ? *m_other : *m_store;
        // A listener of another collection keeps the feed going past the read.
        Recorder busy;
        Subscription b = m_store->listen(elsewhere, busy.handler());
        QTRY_COMPARE(busy.snaps.size(), 1);
        QVERIFY(apply(*m_store, c, QStringLiteral("+a +b +c")).ok());
        const QueryResult read = QCoro::waitFor(m_store->get(Query(c), Source::Server));
        QVERIFY(read.rev > 0);
        QCOMPARE(ids(read.docs), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        QVERIFY(apply(writer, c, QStringLiteral("+b -c")).ok());
        QVERIFY(apply(writer, elsewhere, QStringLiteral("+x")).ok());
        QVERIFY(apply(writer, c, QStringLiteral("+d")).ok());
        // This second delivery, for "+x", shows that the store's feed has gone past "+b -c"
        // already. The new listener cannot learn of those from the feed any more and has to work
        // them out from the read in o.after.
        QTRY_COMPARE(busy.snaps.size(), 2);

        Recorder r;
        ListenOptions o;
        o.changesOnly = changesOnly;
        o.after = read;
        Subscription s = m_store->listen(c, r.handler(), {}, o);
        QTRY_COMPARE(r.snaps.size(), 1);
        const QuerySnapshot& first = r.snaps.first();
        QCOMPARE(first.partial, changesOnly);
        if (changesOnly) {
            QCOMPARE(ids(first.docs), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
            // Since the read, b was changed, d added and c deleted. The documents present are
            // named first and the deleted one after them, although it was deleted before d was
            // added.
            QCOMPARE(first.changedIds, (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}));
        } else {
            QCOMPARE(ids(first.docs), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
            // A whole first snapshot names just what it shows. c is not named: this listener was
            // never handed it, so there is nothing to take back.
            QCOMPARE(first.changedIds, ids(first.docs));
        }
        const QueryResult now = QCoro::waitFor(m_store->get(Query(c), Source::Server));
        // b stands first among the changes b, d, and second in the whole result a, b, d. The fresh
        // read has it second in either case.
        const DocumentSnapshot* b2 = changesOnly ? &first.docs.at(0) : &first.docs.at(1);
        QCOMPARE(b2->data, now.docs.at(1).data);
        QCOMPARE(b2->rev, now.docs.at(1).rev);

        // On from there; a marker write shows that nothing came twice in between.
        QVERIFY(apply(writer, c, QStringLiteral("-a +e")).ok());
        QTRY_COMPARE(r.snaps.size(), 2);
        // Again the documents that are there come before the deleted ones: e, then a, although the
        // step deletes a first.
        QCOMPARE(r.snaps.at(1).changedIds, (QStringList{QStringLiteral("e"), QStringLiteral("a")}));
        QCOMPARE(ids(r.snaps.at(1).docs), changesOnly ? QStringList{QStringLiteral("e")}
                                                       : (QStringList{QStringLiteral("b"), QStringLiteral("d"),
                                                                      QStringLiteral("e")}));
        QVERIFY(apply(writer, c, QStringLiteral("+f")).ok());
        QTRY_COMPARE(r.snaps.size(), 3);
        QCOMPARE(r.snaps.at(2).changedIds, QStringList{QStringLiteral("f")});
        s.cancel();
        b.cancel();
    }

    // A changes-only listener without a read: the whole collection first, then each change
    // once, whoever writes, in batches of every kind. Its snapshots rebuild what a read shows.
    void changesOnlyListenerGetsEveryChangeOnce() {
        const CollectionRef c = col(QStringLiteral("produccion"));
        QVERIFY(apply(*m_store, c, QStringLiteral("+b +d +f")).ok());
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("+m%1").arg(i, 2, 10, QLatin1Char('0'));
        const QStringList steps{QStringLiteral("+a"), QStringLiteral("+a +c -d -nope"), QStringLiteral("-x +x"),
                                QStringLiteral("+y -y"), many.join(u' '), QStringLiteral("-b -c -m07"),
                                QStringLiteral("+d +m07")};
        QMap<QString, Map> held;
        int deliveries = 0;
        QuerySnapshot last;
        ListenOptions o;
        o.changesOnly = true;
        Subscription s = m_store->listen(
            c,
            [&](const QuerySnapshot& snap) {
                ++deliveries;
                last = snap;
                // A snapshot that is not partial starts the copy afresh. Then the documents it
                // brings are put in, and every changed id that came without a document is taken
                // out. These three rules are all a caller needs to keep its own copy of the
                // collection in step.
                if (!snap.partial) held.clear();
                for (const DocumentSnapshot& d : snap.docs)
                    held.insert(d.id, d.data);
                for (const QString& id : snap.changedIds)
                    if (!contains(snap.docs, id)) held.remove(id);
            },
            {}, o);
        auto fresh = [&] {
            QMap<QString, Map> out;
            for (const DocumentSnapshot& d : QCoro::waitFor(m_store->get(Query(c), Source::Server)).docs)
                out.insert(d.id, d.data);
            return out;
        };
        QTRY_COMPARE(deliveries, 1);
        QVERIFY(!last.partial);
        QCOMPARE(last.changedIds, (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("f")}));
        QCOMPARE(held, fresh());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QMap<QString, Map> before = fresh();
            QSet<QString> touched;
            // Odd steps are written by the other client and even ones by the listening store, so
            // both ways a change can arrive are mixed in one sequence.
            QVERIFY(apply(i % 2 ? *m_other : *m_store, c, steps.at(i), &touched).ok());
            const QMap<QString, Map> after = fresh();
            // One delivery for the start and one for each step, so i + 2 after step i. This holds
            // for "+y -y" too: the collection is the same before and after, but a changes-only
            // listener is still told once.
            QTRY_COMPARE(deliveries, i + 2);
            QVERIFY2(last.partial, qPrintable(steps.at(i)));
            QCOMPARE(held, after);
            // Every id whose document changed, appeared or left, each once, and only touched ids.
            const QSet<QString> named(last.changedIds.cbegin(), last.changedIds.cend());
            QCOMPARE(named.size(), last.changedIds.size());
            // Asks that every named id was among the touched ones. The loop below asks the other
            // direction, but only for ids whose document really differs, so an id that was never
            // stored, such as "nope", may be named or left out.
            QVERIFY2(touched.contains(named), qPrintable(steps.at(i)));
            for (const QString& id : std::as_const(touched))
                if (before.value(id) != after.value(id) || before.contains(id) != after.contains(id))
                    QVERIFY2(named.contains(id), qPrintable(steps.at(i) + QLatin1Char(' ') + id));
        }
        s.cancel();
    }
};

// What only the embedded file does: foreign files, other processes, the provider.
class TestSqliteStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void foreignOrCorruptFileIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("otherSchema");
        QTest::newRow("text file") << QByteArray("hello, this is not a database\n") << false;
        // The first 16 bytes are what an SQLite file starts with, including the closing zero byte,
        // and 4080 filler bytes bring it to 4096. The file passes a look at its first bytes only
        // and fails when SQLite reads the rest of the header.
        QTest::newRow("damaged header")
            << (QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x07')) << false;
        QTest::newRow("another program's database") << QByteArray() << true;
    }
    void foreignOrCorruptFileIsLeftAlone() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, otherSchema);
        const QString path = m_dir.filePath(QStringLiteral("foreign-%1.db").arg(QTest::currentDataTag()));
        // A sound SQLite database, but with a table of another program. Here the file can be
        // opened, so it is its contents that have to make the store refuse it.
        if (otherSchema) {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE parts (name TEXT)")));
                QVERIFY(q.exec(QStringLiteral("INSERT INTO parts VALUES ('gear')")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        QString error;
        QVERIFY(!openStore(Backend::Sqlite, path, &error));
        QVERIFY2(error.contains(QStringLiteral("not a store")), qPrintable(error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Turning on the write-ahead log would create this file and change the header. Its absence
        // shows that the refusal comes before any set-up.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    // A file of an earlier version is moved into (collection, id) order once, keeping every row,
    // revision and tombstone, while another connection that has the file open goes on working.
    void earlierFileIsMovedOnce() {
        const QString path = m_dir.filePath(QStringLiteral("earlier.sqlite"));
        const QString mats = QStringLiteral("empresas/x/materiales");
        const QString movs = QStringLiteral("empresas/x/movimientos");
        auto doc = [](int n) { return Map{{QStringLiteral("n"), Value(n)}, {QStringLiteral("lb"), Value(2.5)}}; };
        // Out of id order on purpose: the rows' order in the file is not the order of a read.
        QVERIFY(makeEarlierFile(path, {{mats, QStringLiteral("m3"), doc(3), 4},
                                       {movs, QStringLiteral("v1"), doc(10), 2},
                                       {mats, QStringLiteral("gone"), std::nullopt, 5},
                                       {mats, QStringLiteral("m1"), doc(1), 1},
                                       {mats, QStringLiteral("m2"), doc(2), 3}}));

        // Another program on the file, in the middle of a read when the store opens.
        const QString other = QStringLiteral("earlier-reader");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The query is stepped by one row only and left open, so this connection is in a read
            // transaction, with its view of the old table, while the store opens and moves the
            // rows.
            QSqlQuery reading(db);
            QVERIFY(reading.exec(QStringLiteral("SELECT id FROM docstore_documents WHERE collection = '%1' "
                                                "AND deleted = 0 ORDER BY id").arg(mats)));
            QVERIFY(reading.next());
            QCOMPARE(reading.value(0).toString(), QStringLiteral("m1"));

            std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
            QVERIFY(s);
            // The remaining rows come from the snapshot this read began with, although the table
            // has been rebuilt in the meantime.
            QStringList rest;
            while (reading.next()) rest << reading.value(0).toString();
            QCOMPARE(rest, (QStringList{QStringLiteral("m2"), QStringLiteral("m3")}));
            // Ends the read transaction. The statements below would otherwise go on seeing the old
            // layout on this connection.
            reading.finish();
            // schema is kept for the end of the case, where opening the store a second time must
            // leave it unchanged.
            const auto [sql, schema] = documentsLayout(db);
            QVERIFY2(sql.contains(QStringLiteral("WITHOUT ROWID")), qPrintable(sql));

            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT collection, id, rev, deleted, data IS NULL FROM docstore_documents "
                                          "ORDER BY rev")));
            QStringList rows;
            while (q.next())
                rows << QStringLiteral("%1 %2 %3 %4 %5").arg(q.value(0).toString().section(u'/', -1), q.value(1).toString(),
                                                             q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
            // Each entry is the last part of the collection, the id, the revision, the deleted
            // flag and whether data is NULL. The five rows keep the revisions 1 to 5 they were
            // written with, and "gone" is still a tombstone and not simply missing.
            QCOMPARE(rows, (QStringList{QStringLiteral("materiales m1 1 0 0"), QStringLiteral("movimientos v1 2 0 0"),
                                        QStringLiteral("materiales m2 3 0 0"), QStringLiteral("materiales m3 4 0 0"),
                                        QStringLiteral("materiales gone 5 1 1")}));
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                          "name = 'docstore_documents_rev'")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            q.finish();

            const QueryResult r = QCoro::waitFor(s->get(Query(mats), Source::Server));
            QVERIFY(r.error.ok());
            QCOMPARE(ids(r.docs), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}));
            QCOMPARE(r.docs.at(1).data, doc(2));
            QCOMPARE(r.docs.at(1).rev, qint64(3));
            QVERIFY(!QCoro::waitFor(s->get(CollectionRef(mats).doc(QStringLiteral("gone")))).doc.exists);

            // The other program writes as earlier versions do; the store's listener is told of
            // that document alone, and the store's own next write takes the next revision.
            Recorder rec;
            Subscription sub = s->listen(Query(mats), rec.handler());
            QTRY_COMPARE(rec.snaps.size(), 1);
            // The insert names the five columns an earlier version knows, so it also shows that
            // the moved table asks for no others. Its revision is one more than the highest, and
            // the tombstone's 5 counts, hence 6.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO docstore_documents (collection, id, data, rev, deleted) "
                                          "VALUES ('%1', 'm0', '{\"n\":0}', "
                                          "(SELECT COALESCE(MAX(rev), 0) + 1 FROM docstore_documents), 0)")
                               .arg(mats)));
            QTRY_COMPARE(rec.snaps.size(), 2);
            QCOMPARE(rec.snaps.last().changedIds, QStringList{QStringLiteral("m0")});
            QCOMPARE(rec.lastIds(), (QStringList{QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m2"),
                                                 QStringLiteral("m3")}));
            QCOMPARE(rec.snaps.last().docs.first().rev, qint64(6));
            sub.cancel();
            QVERIFY(waitWrite(s->set(CollectionRef(movs).doc(QStringLiteral("v2")), doc(11))).ok());
            // The store's own write comes after the foreign 6 and gets 7: the next revision has to
            // be taken from the file and not from what the store last wrote itself.
            QCOMPARE(QCoro::waitFor(s->get(CollectionRef(movs).doc(QStringLiteral("v2")))).doc.rev, qint64(7));
            s.reset();

            // Opened again, the file is found in order: its schema is not touched.
            std::shared_ptr<Store> again = openStore(Backend::Sqlite, path);
            QVERIFY(again);
            QCOMPARE(documentsLayout(db).second, schema);
            QCOMPARE(ids(QCoro::waitFor(again->get(Query(movs), Source::Server)).docs),
                     (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
            db.close();
        }
        QSqlDatabase::removeDatabase(other);
    }

    // Reads asked for together are answered on read-only connections of the file beside the
    // store's own: they see the store's writes before them, and each names its own revision.
    void readsAskedTogetherOnReadConnections() {
        const QString file = m_dir.filePath(QStringLiteral("together.sqlite"));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, file);
        std::shared_ptr<Store> other = openStore(Backend::Sqlite, file);
        QVERIFY(s && other);
        // What the two stores hold open before any read is asked for. Everything above this number
        // later on is a read connection.
        const int own = openOn(file);
        readsAskedTogetherSeeEarlierWrites(*s, QStringLiteral("empresas/juntas/"), [&] { return openOn(file) - own; });
        if (QTest::currentTestFailed()) return;
        sideBySideReadsNameTheirOwnRevision(*s, *other, QStringLiteral("empresas/juntas/"));
    }

    // A row that other software wrote and that is no document is left out of reads.
    void unreadableRowIsLeftOut() {
        const QString path = m_dir.filePath(QStringLiteral("rows.sqlite"));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/x/materiales"));
        QVERIFY(waitWrite(s->set(c.doc(QStringLiteral("good")), {{QStringLiteral("v"), Value(1)}})).ok());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Stored as a live row (deleted is 0) with a text that is no JSON map, so only
            // decoding it can tell that it is no document.
            QVERIFY(q.exec(
                QStringLiteral("INSERT INTO docstore_documents VALUES ('empresas/x/materiales', 'bad', "
                               "'[not a document', 999, 0)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QueryResult r = QCoro::waitFor(s->get(Query(c), Source::Server));
        QVERIFY(r.error.ok());
        QCOMPARE(ids(r.docs), QStringList{QStringLiteral("good")});
        QCOMPARE(r.unreadableIds, QStringList{QStringLiteral("bad")});
        // Read as stored text or through a decoder, the row is checked all the same.
        for (const Query& query : {Query(c).storedText(), decodedMaps(Query(c))}) {
            const QueryResult t = QCoro::waitFor(s->get(query, Source::Server));
            QVERIFY(t.error.ok());
            QCOMPARE(ids(t.docs), QStringList{QStringLiteral("good")});
            QCOMPARE(t.unreadableIds, QStringList{QStringLiteral("bad")});
        }
    }

    // A long read, made in parts, leaves out the unreadable rows of the parts that hold them and
    // keeps every other row in order.
    void unreadableRowsOfALongReadAreLeftOut() {
        const QString path = m_dir.filePath(QStringLiteral("longrows.sqlite"));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/x/movimientos"));
        WriteBatch b = s->batch();
        QStringList good;
        for (int i = 0; i < 6000; ++i) {
            good << QStringLiteral("d%1").arg(i, 4, 10, QLatin1Char('0'));
            b.set(c.doc(good.last()), {{QStringLiteral("i"), Value(i)}});
        }
        QVERIFY(waitWrite(b.commit()).ok());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // "a-bad" sorts before all the good rows and "d2500x" between d2500 and d2501. One bad
            // row is thus at the very start and one in the middle of the 6000, and both texts are
            // cut off within the map.
            for (const char* id : {"a-bad", "d2500x"})
                QVERIFY(q.exec(QStringLiteral("INSERT INTO docstore_documents VALUES ('empresas/x/movimientos', '%1', "
                                              "'{\"i\":', 9999, 0)")
                                   .arg(QLatin1String(id))));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QStringList bad = {QStringLiteral("a-bad"), QStringLiteral("d2500x")};
        for (const Query& query : {Query(c), Query(c).storedText(), decodedMaps(Query(c))}) {
            const QueryResult r = QCoro::waitFor(s->get(query, Source::Server));
            QVERIFY(r.error.ok());
            QCOMPARE(ids(r.docs), good);
            QCOMPARE(r.unreadableIds, bad);
            // Only the decoder's objects are looked into here. Document i must hold i, which would
            // slip by one from the first unreadable row on if ids and decoded objects were not
            // kept together.
            if (query.decoder())
                for (qsizetype i = 0; i < r.docs.size(); ++i)
                    QCOMPARE(madeMap(r.docs.at(i)).value(QStringLiteral("i")), Value(int(i)));
        }
    }

    // A file whose pages are damaged past its header: reads and writes say so, and nothing is
    // written into it (not even the tables' set-up).
    void damagedFileIsReportedAndLeftAlone_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("this version's file") << false;
        QTest::newRow("an earlier version's file") << true;
    }
    void damagedFileIsReportedAndLeftAlone() {
        QFETCH(bool, earlier);
        const QString path = m_dir.filePath(QStringLiteral("damaged-%1.sqlite").arg(int(earlier)));
        const CollectionRef c(QStringLiteral("empresas/x/materiales"));
        // Four hundred documents of 300 characters make a file well past the twenty pages asked
        // for below, so there is a page in the middle to damage.
        const Map text{{QStringLiteral("texto"), Value(QString(300, QLatin1Char('x')))}};
        if (earlier) {
            QList<EarlierRow> rows;
            for (int i = 0; i < 400; ++i) rows.append({c.path(), QStringLiteral("m%1").arg(i), text, i + 1});
            QVERIFY(makeEarlierFile(path, rows));
        } else {
            // The store lives only in this block. Closing it puts the log's contents into the main
            // file, which the check after the block relies on.
            std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
            QVERIFY(s);
            WriteBatch b = s->batch();
            for (int i = 0; i < 400; ++i)
                b.set(c.doc(QStringLiteral("m%1").arg(i)), text);
            WriteHandle h = b.commit();
            QVERIFY(waitWrite(h).ok());
        }
        // With pages still waiting in the log, SQLite would read them from there and the damage
        // done to the main file would go unnoticed.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) ||
                QFileInfo(path + QStringLiteral("-wal")).size() == 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 4096 * 20);
        // Overwrites the 4096 bytes at offset 40960 and leaves the header and the first pages
        // whole. The file therefore still opens as a store, and the damage is met only when the
        // documents are used.
        f.seek(4096 * 10);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        QString error;
        // Not even an attempt to move an earlier version's rows, which would write into the file.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("move the documents")));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path, &error);
        QVERIFY2(s, qPrintable(error));
        const QueryResult r = QCoro::waitFor(s->get(Query(c), Source::Server));
        QCOMPARE(r.error.code, ErrorCode::Internal);
        QVERIFY2(r.error.message.contains(QStringLiteral("is damaged")), qPrintable(r.error.message));
        // The write goes to a collection that has no documents in it. It must be refused for the
        // damage all the same, so that nothing is added to such a file.
        const Error w = waitWrite(s->set(Store::doc(QStringLiteral("empresas/x/usuarios"), QStringLiteral("admin")),
                                         {{QStringLiteral("v"), Value(1)}}));
        QVERIFY2(w.message.contains(QStringLiteral("is damaged")), qPrintable(w.message));
        QList<Error> errors;
        Subscription sub = s->listen(
            Query(c), [](const QuerySnapshot&) { QFAIL("no snapshot of a damaged file"); },
            [&](const Error& e) { errors.append(e); });
        QTRY_VERIFY(!errors.isEmpty());
        sub.cancel();
        s.reset();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Neither the open, the read, the write nor the listener, nor closing the store, may have
        // changed a single byte.
        QVERIFY(f.readAll() == before);
    }

    // A store on a read-only disk says so (and is not called damaged or foreign). As root, file
    // modes do not stop writes: the folder is mounted read-only in a private mount namespace.
    void readOnlyFileSaysSo_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("this version's file") << false;
        QTest::newRow("an earlier version's file") << true;
    }
    void readOnlyFileSaysSo() {
        QFETCH(bool, earlier);
        const QString folder = m_dir.filePath(QStringLiteral("ro-%1").arg(int(earlier)));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/store.sqlite");
        if (earlier) {
            QVERIFY(makeEarlierFile(path, {{QStringLiteral("empresas/x/m"), QStringLiteral("a"), Map{}, 1}}));
        } else {
            std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
            QVERIFY(s);
            QVERIFY(waitWrite(s->set(Store::doc(QStringLiteral("empresas/x/m"), QStringLiteral("a")), {})).ok());
        }
        const QByteArray before = fileBytes(path);
        QString out;
        if (geteuid() == 0) {
            QProcess p;
            // The arguments behind the script become $0 ("sh"), $1 (the folder), $2 (this
            // executable) and $3 (the file), so paths need no quoting inside the script. The
            // folder is first bound onto itself because only a mount point can be remounted
            // read-only. exec then turns the shell into this program's open helper.
            p.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" "
                                    "--open-helper \"$3\""),
                     QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath(), path});
            QVERIFY(p.waitForFinished(30000));
            // The open helper returns 0 whether or not the store opens. Another exit code
            // therefore comes from unshare or mount, on a machine that does not allow them, and
            // the case is skipped instead of failed.
            if (p.exitCode() != 0) QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ") +
                                                    QString::fromLocal8Bit(p.readAllStandardError())));
            out = QString::fromLocal8Bit(p.readAllStandardOutput());
        } else {
            // An ordinary user is stopped by the file's mode, so no mount is needed and the store
            // is opened in this process. The mode is given back afterwards.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            QString error;
            QVERIFY(!openStore(Backend::Sqlite, path, &error));
            out = error;
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QVERIFY2(out.contains(QStringLiteral("is read-only")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("damaged")), qPrintable(out));
        QVERIFY(fileBytes(path) == before);
    }

    // A database that refuses the reads: listeners and reads say so instead of staying silent.
    void refusedReadsAreReported() {
        const QString path = m_dir.filePath(QStringLiteral("refused.sqlite"));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
        QVERIFY(s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vandal"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Takes the table away behind the open store's back. From here on the store's
            // statements on documents fail, while its connection is still good.
            QVERIFY(q.exec(QStringLiteral("DROP TABLE docstore_documents")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("vandal"));
        QList<Error> errors;
        Subscription sub = s->listen(
            Query(QStringLiteral("empresas/x/materiales")),
            [](const QuerySnapshot&) { QFAIL("no snapshot expected"); },
            [&](const Error& e) { errors.append(e); });
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, ErrorCode::Internal);
        const DocumentResult r =
            QCoro::waitFor(s->get(Store::doc(QStringLiteral("empresas/x/materiales"), QStringLiteral("a"))));
        QCOMPARE(r.error.code, ErrorCode::Internal);
        QCOMPARE(
            waitWrite(s->set(Store::doc(QStringLiteral("empresas/x/materiales"), QStringLiteral("a")), {}))
                .code,
            ErrorCode::Internal);
        sub.cancel();
    }

    // The inner block closes the first store right after its write was asked for, with the handle
    // thrown away. The second store can find the document only if closing waited for the write to
    // reach the file.
    void storeReopensItsOwnFile() {
        const QString path = m_dir.filePath(QStringLiteral("again.sqlite"));
        const DocumentRef ref(QStringLiteral("empresas/x/usuarios"), QStringLiteral("admin"));
        {
            std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
            QVERIFY(s);
            s->set(ref,
                   {{QStringLiteral("rol"), Value(QStringLiteral("Admin"))}}); // dropped; sent before close
        }
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
        QVERIFY(s);
        QCOMPARE(QCoro::waitFor(s->get(ref)).doc.data.value(QStringLiteral("rol")).toString(),
                 QStringLiteral("Admin"));
    }

    void providerOpensFromDeploymentSettings() {
        services::DeploymentSettings settings;
        settings.sqliteFile = m_dir.filePath(QStringLiteral("deep/folder/store.sqlite"));
        StoreProvider provider(settings);
        // There is no store before initialize has run. An empty text from initialize means
        // success, and any other is the reason for the failure.
        QVERIFY(!provider.store());
        QCOMPARE(QCoro::waitFor(provider.initialize()), QString());
        QVERIFY(provider.store());
        QVERIFY(QFile::exists(settings.sqliteFile));

        // The file holds password hashes: its folders (made here) and files are the owner's only.
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const QFileDevice::Permissions ownerDir = owner | QFileDevice::ExeOwner;
        // Qt reports the rights of the current user in bits of their own, which for the owner
        // repeat the owner's. An owner's read and write comes back as 0x6600, and the mask leaves
        // 0x6000 to be compared with owner.
        const auto notUser = QFileDevice::Permissions::fromInt(0xF0FF); // owner, group and others; "user" repeats one
        // A write makes sure that the log and shared-memory files exist, so that their permissions
        // can be checked below while the store is still open.
        QVERIFY(waitWrite(provider.store()->set(Store::doc(QStringLiteral("empresas/x/usuarios"), QStringLiteral("a")),
                                                {{QStringLiteral("v"), Value(1)}}))
                    .ok());
        for (const QString& d : {QStringLiteral("deep"), QStringLiteral("deep/folder")})
            QCOMPARE(QFile::permissions(m_dir.filePath(d)) & notUser, ownerDir);
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QVERIFY2(QFile::exists(settings.sqliteFile + suffix), qPrintable(suffix));
            QCOMPARE(QFile::permissions(settings.sqliteFile + suffix) & notUser, owner);
        }
        // A file left readable by everyone (as earlier versions made it) is closed to others.
        const QString open = m_dir.filePath(QStringLiteral("open.sqlite"));
        {
            std::shared_ptr<Store> s = openStore(Backend::Sqlite, open);
            QVERIFY(s);
        }
        // Opens the file up to group and others by hand. Opening the store again has to take those
        // rights away and leave the owner's.
        QVERIFY(QFile::setPermissions(open, owner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        {
            std::shared_ptr<Store> s = openStore(Backend::Sqlite, open);
            QVERIFY(s);
            QCOMPARE(QFile::permissions(open) & notUser, owner);
        }

        services::DeploymentSettings bad;
        bad.sqliteFile = m_dir.filePath(QStringLiteral("bad.db"));
        QFile f(bad.sqliteFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("junk");
        f.close();
        StoreProvider failing(bad);
        // The settings name a file that is no database, so initialize gives a reason and store()
        // stays null instead of handing out a store that cannot work.
        QVERIFY(!QCoro::waitFor(failing.initialize()).isEmpty());
        QVERIFY(!failing.store());
    }

    // Another process on the same file answers each "ping" document with a "pong".
    void twoProcessesOnOneFile() {
        const QString path = m_dir.filePath(QStringLiteral("shared.sqlite"));
        std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/p/eventos"));
        Recorder r;
        Subscription sub = s->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--echo-helper"), path, c.path()});
        QVERIFY(helper.waitForStarted());
        // Also ends when the helper has stopped running, so a helper that fails to start its work
        // is noticed at once and not after ten seconds. The comparison after it then fails on the
        // missing line.
        QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine() || helper.state() != QProcess::Running, 10000);
        QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));

        for (int i = 0; i < 3; ++i)
            s->set(c.doc(QStringLiteral("ping%1").arg(i)), {{QStringLiteral("n"), Value(i)}});
        QTRY_VERIFY_WITH_TIMEOUT(r.lastIds().contains(QStringLiteral("pong2")), 10000);
        // Three pings and their three pongs. The answers are written one after another, so when
        // pong2 is seen the other two have arrived before it.
        QCOMPARE(r.lastIds().size(), 6);
        // The helper leaves its loop when it sees this document, and its exit code 0 says that it
        // ended in this way and not by its time limit.
        s->set(c.doc(QStringLiteral("quit")), {});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);
        sub.cancel();
    }

    // Another process's commits reach a listener through the file watch alone (the slow poll
    // is set out of reach): one write, a burst of commits, and writes after the log was
    // checkpointed and truncated.
    void anotherProcessesCommitsAreSeenAtOnce() {
        const QString path = m_dir.filePath(QStringLiteral("watched.sqlite"));
        StoreOptions options{Backend::Sqlite, path};
        // One hour, far longer than the case runs. If the file watch missed a commit, the poll
        // could not make up for it and the wait below would run out.
        options.safetyPollMs = 3600 * 1000;
        std::shared_ptr<Store> s = QCoro::waitFor(Store::open(options)).store;
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/w/eventos"));
        Recorder r;
        Subscription sub = s->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--write-helper"), path, c.path()});
        QVERIFY(helper.waitForStarted());
        QStringList expected;
        // Each step pairs a command for the helper with the ids it will write. The ids rise from
        // step to step (a, b00 to b29, c, d), so appending them gives the ascending order in which
        // the listener shows them.
        const struct {
            const char* command;
            QStringList adds;
        } steps[] = {
            {"one", {QStringLiteral("a")}},
            {"burst", [] {
                 QStringList b;
                 for (int i = 0; i < 30; ++i)
                     b << QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
                 return b;
             }()},
            {"checkpoint", {QStringLiteral("c")}},
            {"checkpoint", {QStringLiteral("d")}},
        };
        for (const auto& step : steps) {
            helper.write(QByteArray(step.command) + '\n');
            QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine() || helper.state() != QProcess::Running, 10000);
            // "done" comes after the helper's writes were acknowledged, so the three seconds that
            // follow measure only how long this process takes to notice them.
            QCOMPARE(helper.readLine().trimmed(), QByteArray("done"));
            expected += step.adds;
            QTRY_COMPARE_WITH_TIMEOUT(r.lastIds(), expected, 3000);
            // The newest document arrives with its content.
            const DocumentSnapshot& last = r.snaps.last().docs.last();
            // Within a step n counts from 0, so the last document of the burst holds 29 and a
            // single write holds 0.
            QCOMPARE(last.data.value(QStringLiteral("n")).toInt(), int(step.adds.size()) - 1);
        }
        // The end of its input ends the helper's loop, and it returns 0.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);
        sub.cancel();
    }

    // Once a read is answered the store keeps nothing of the answer (while it waits, in case
    // the worker is slow, to answer from what it holds): the caller's documents are its own.
    void answeredReadsAreNotKept() {
        StoreOptions options{Backend::Sqlite, m_dir.filePath(QStringLiteral("answers.sqlite"))};
        // One hour. If the timer that waits for a slow worker kept the answer alive until it
        // fired, the lists below would stay shared for far longer than they are waited for.
        options.cacheWaitMs = 3600 * 1000;
        std::shared_ptr<Store> s = QCoro::waitFor(Store::open(options)).store;
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/r/movimientos"));
        QVERIFY(waitWrite(s->set(c.doc(QStringLiteral("a")), {{QStringLiteral("n"), Value(1)}})).ok());
        const QueryResult q = QCoro::waitFor(s->get(Query(c)));
        QCOMPARE(q.docs.size(), 1);
        QTRY_VERIFY(q.docs.isDetached());
        const DocumentResult d = QCoro::waitFor(s->get(c.doc(QStringLiteral("a"))));
        QVERIFY(d.doc.exists);
        QTRY_VERIFY(d.doc.data.entries().isDetached());
    }
};

// What only the shared server does: bounded open, the server going away and coming back.
class TestPostgresStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // A member and not a local of that case, since starting a server is slow. The cases that rely
    // on it check enMarcha first, and cleanupTestCase stops it.
    prueba::ServidorPg m_servidor; // of serverRestartLosesNothing, kept for the cases after it

    // The private server's URI names a password (not asked for): no error text may show it.
    static constexpr QLatin1StringView kPassword{"pw-never-shown"};
    QString privateUri() const {
        return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/postgres")
            .arg(m_servidor.usuario(), kPassword)
            .arg(m_servidor.puerto());
    }

    // The two ways of reading rows: straight from the driver's library, or through its queries.
    static void bothReadPaths() {
        // Shared by the cases that run once with each way of reading. The column is what they hand
        // to PgLib::setEnabled.
        QTest::addColumn<bool>("direct");
        QTest::newRow("from the driver's library") << true;
        QTest::newRow("through the driver's queries") << false;
    }

private Q_SLOTS:
    // Fails the whole class at once when PG_BIN is not set: QtTest runs none of the cases once
    // initTestCase has failed.
    void initTestCase() { QVERIFY(!qEnvironmentVariable("PG_BIN").isEmpty()); }

    void unreachableServerFailsInBoundedTime_data() {
        QTest::addColumn<QString>("uri");
        QTest::newRow("nothing listens") << QStringLiteral("postgresql://u@127.0.0.1:1/db");
        QTest::newRow("no answer") << QStringLiteral("postgresql://u@10.255.255.1:5432/db?connect_timeout=2");
        QTest::newRow("not a URI") << QStringLiteral("host=127.0.0.1 dbname=x");
        QTest::newRow("unsafe option") << QStringLiteral("postgresql://u@127.0.0.1:1/db?options=-c%20x%3Dy");
    }
    void unreachableServerFailsInBoundedTime() {
        QFETCH(QString, uri);
        QElapsedTimer t;
        t.start();
        QString error;
        QVERIFY(!openStore(Backend::Postgres, uri, &error));
        QVERIFY(!error.isEmpty());
        // One of the rows allows its connection two seconds. The bound leaves room above that and
        // still catches an open that waits for the system's own, much longer, time-out.
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
    }

    // Another database comes up behind the same name (fewer revisions than this client
    // followed): listeners get its content, naming what differs from what they were given.
    void replacedDatabaseIsReloaded() {
        const QString name = QStringLiteral("reload_") + QUuid::createUuid().toString(QUuid::Id128);
        const QString next = name + QStringLiteral("_next");
        {
            // The connection stays registered under its name after this block, and the admin
            // lambda fetches it by that name. The local handle is gone by then, so removeDatabase
            // at the end finds no copy in use.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            const QUrl u(pgUri());
            admin.setHostName(u.host());
            admin.setPort(u.port(5432));
            admin.setUserName(u.userName());
            admin.setPassword(u.password());
            admin.setDatabaseName(u.path().mid(1));
            QVERIFY(admin.open());
        }
        auto admin = [](const QString& sql) {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
            return q.exec(sql);
        };
        auto uriOf = [](const QString& db) {
            QUrl u(pgUri());
            u.setPath(QLatin1Char('/') + db);
            return u.toString();
        };
        const CollectionRef c(QStringLiteral("empresas/r/movimientos"));
        // Fills a database through a store of its own and closes it on return. That matters later:
        // PostgreSQL refuses to rename a database while someone is connected to it.
        auto fill = [&](const QString& db, const QString& third, int changeTo, int fillers) {
            std::shared_ptr<Store> w = openStore(Backend::Postgres, uriOf(db));
            if (!w) return false;
            WriteBatch b = w->batch();
            b.set(c.doc(QStringLiteral("keep")), {{QStringLiteral("n"), Value(1)}})
                .set(c.doc(QStringLiteral("change")), {{QStringLiteral("n"), Value(changeTo)}})
                .set(c.doc(third), {{QStringLiteral("n"), Value(1)}});
            bool ok = waitWrite(b.commit()).ok();
            // Each filler is a write of its own in another collection. They only drive up the
            // revisions, so that the first database is ahead of the one that replaces it.
            for (int i = 0; i < fillers; ++i)
                ok = ok && waitWrite(w->set(Store::doc(QStringLiteral("empresas/r/otros"), QString::number(i)), {})).ok();
            return ok;
        };
        QVERIFY(admin(QStringLiteral("CREATE DATABASE ") + name));
        QVERIFY(fill(name, QStringLiteral("gone"), 1, 7));
        std::shared_ptr<Store> b = openStore(Backend::Postgres, uriOf(name));
        QVERIFY(b);
        Recorder r;
        Subscription sub = b->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);
        // A changes-only listener is handed the other database whole, as a new start.
        Recorder changes;
        ListenOptions o;
        o.changesOnly = true;
        Subscription subChanges = b->listen(c, changes.handler(), {}, o);
        QTRY_COMPARE(changes.snaps.size(), 1);

        // The same revisions for "keep" and "change"; "change" has other data.
        QVERIFY(admin(QStringLiteral("CREATE DATABASE ") + next));
        QVERIFY(fill(next, QStringLiteral("added"), 2, 0));
        // FORCE cuts the connections of the store that is still listening. The other database then
        // takes over the name, and the store meets it when it connects again by itself.
        QVERIFY(admin(QStringLiteral("DROP DATABASE ") + name + QStringLiteral(" WITH (FORCE)")));
        QVERIFY(admin(QStringLiteral("ALTER DATABASE ") + next + QStringLiteral(" RENAME TO ") + name));
        QTRY_COMPARE_WITH_TIMEOUT(r.snaps.size(), 2, 15000);
        QCOMPARE(r.lastIds(), (QStringList{QStringLiteral("added"), QStringLiteral("change"), QStringLiteral("keep")}));
        QCOMPARE(r.snaps.last().docs.at(1).data.value(QStringLiteral("n")).toInt(), 2);
        const QStringList changed = r.snaps.last().changedIds;
        // "keep" has the same revision and contents in both databases and is not named. "change"
        // has the same revision but other contents, so comparing revisions alone would miss it.
        // "gone" exists only in the old database and "added" only in the new one.
        QCOMPARE(QSet<QString>(changed.cbegin(), changed.cend()),
                 (QSet<QString>{QStringLiteral("added"), QStringLiteral("change"), QStringLiteral("gone")}));
        QTRY_COMPARE(changes.snaps.size(), 2);
        // Changes cannot be told against a database that was replaced, so the changes-only
        // listener gets a whole snapshot, which tells it to drop what it holds.
        QVERIFY(!changes.snaps.last().partial);
        QCOMPARE(changes.lastIds(), r.lastIds());
        QCOMPARE(changes.snaps.last().docs.at(1).data.value(QStringLiteral("n")).toInt(), 2);
        subChanges.cancel();
        sub.cancel();
        b.reset();
        QVERIFY(admin(QStringLiteral("DROP DATABASE ") + name + QStringLiteral(" WITH (FORCE)")));
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    }

    // No statement waits for ever: with the writers' lock held by a stuck client, a write fails
    // once the URI's statement_timeout (milliseconds) has passed instead of hanging.
    void statementsHaveATimeLimit() {
        // The URI may already carry options, and only the first one is introduced by a question
        // mark.
        const QString uri = pgUri() + (pgUri().contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
                            QStringLiteral("statement_timeout=700");
        std::shared_ptr<Store> s = openStore(Backend::Postgres, uri);
        QVERIFY(s);
        {
            QSqlDatabase stuck = rawServer(pgUri(), QStringLiteral("stuck"));
            QSqlQuery q(stuck);
            // Takes the lock that writers use, as a session lock: it stays until it is unlocked
            // below or the connection ends, whatever happens to transactions.
            QVERIFY(q.exec(QStringLiteral("SELECT pg_advisory_lock(7305118201)")));
            QElapsedTimer t;
            t.start();
            const Error e = waitWrite(s->set(Store::doc(QStringLiteral("empresas/t/x"), QStringLiteral("a")), {}));
            // The time-out counts as a statement that failed, so the write ends with an error. It
            // is not held back to be sent again, as writes are while the server is away.
            QVERIFY2(e.code == ErrorCode::Internal, qPrintable(e.message));
            QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
            QVERIFY(q.exec(QStringLiteral("SELECT pg_advisory_unlock(7305118201)")));
            stuck.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stuck"));
        // The connection still serves. A read: a write could wait longer than 700 ms for the
        // writers' lock behind the other test programs that share this server.
        const DocumentResult after = QCoro::waitFor(s->get(Store::doc(QStringLiteral("empresas/t/x"), QStringLiteral("a")),
                                                           Source::Server));
        QVERIFY2(after.error.ok(), qPrintable(after.error.message));
        QString error;
        // A time limit that is no number fails the open, and the message names the option, so a
        // slip in the settings is not passed over in silence.
        QVERIFY(!openStore(Backend::Postgres, pgUri() + QStringLiteral("?statement_timeout=soon"), &error));
        QVERIFY2(error.contains(QStringLiteral("statement_timeout")), qPrintable(error));
    }

    // The shared server behind a proxy that can fall silent or refuse.
    static QString viaProxy(const prueba::ProxyTcp& proxy) {
        QUrl u(pgUri());
        u.setPort(proxy.puerto());
        // setQuery replaces all options the shared URI may have had. The two seconds keep each
        // attempt to connect through a silent proxy short.
        u.setQuery(QStringLiteral("connect_timeout=2"));
        return u.toString();
    }
    static CollectionRef freshCollection() {
        return CollectionRef(QStringLiteral("empresas/") + QUuid::createUuid().toString(QUuid::Id128) +
                             QStringLiteral("/materiales"));
    }
    static std::shared_ptr<Store> openWith(const StoreOptions& o) {
        // Takes whole options where openStore takes only a location, for the cases that set waits
        // or an outbox file. A failure is logged and given as a null store.
        OpenResult r = QCoro::waitFor(Store::open(o));
        if (!r.store) qWarning().noquote() << r.error;
        return r.store;
    }

    // Writes held while the server is away are kept on disk when the store closes (it says how
    // many) and sent, in order and once, by the next store opened on the same outbox.
    void heldWritesAreSentAfterARestart() {
        prueba::ProxyTcp proxy(quint16(QUrl(pgUri()).port()));
        // The last value is the outbox file. The stores opened after the first one use these same
        // options, and that is how they find the writes it left behind.
        StoreOptions o{Backend::Postgres, viaProxy(proxy), m_dir.filePath(QStringLiteral("outbox-restart.sqlite"))};
        std::shared_ptr<Store> a = openWith(o);
        std::shared_ptr<Store> direct = openStore(Backend::Postgres, pgUri());
        QVERIFY(a && direct);
        const CollectionRef c = freshCollection();
        QVERIFY(waitWrite(a->set(c.doc(QStringLiteral("M1")), {{QStringLiteral("cantidad"), Value(100.0)}})).ok());

        proxy.fijar(prueba::ProxyTcp::Modo::Rechazar);
        QList<WriteHandle> held;
        for (int i = 0; i < 3; ++i)
            held << a->set(c.doc(QStringLiteral("w%1").arg(i)), {{QStringLiteral("n"), Value(i)}});
        held << a->update(c.doc(QStringLiteral("w0")), {{QStringLiteral("n"), Value(100)}});
        // An increment has to be kept on disk as an increment. It is sent later and takes the
        // stored 100.0 to 70.0, whatever happened to the document in the meantime.
        held << a->update(c.doc(QStringLiteral("M1")), {{QStringLiteral("cantidad"), Value::increment(-30.0)}});
        held << a->set(c.doc(QStringLiteral("w1")), {{QStringLiteral("gone"), Value::deleteField()}}, SetOptions{true});
        held << a->update(c.doc(QStringLiteral("nobody")), {{QStringLiteral("n"), Value(1)}}); // refused once sent
        QElapsedTimer t;
        t.start();
        // Three sets, two updates, one merge and one update that is going to fail make seven. That
        // last one counts as well: only the server can tell that its document does not exist.
        QCOMPARE(a->close(), 7);
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        // Cancelled tells the caller that this store will not finish the write. The write itself
        // is not lost, since it waits in the outbox.
        for (const WriteHandle& h : held)
            QCOMPARE(waitWrite(h).code, ErrorCode::Cancelled);
        a.reset();
        // Read past the proxy: only M1 is on the server, so none of the seven got through before
        // the close.
        QCOMPARE(QCoro::waitFor(direct->get(Query(c), Source::Server)).docs.size(), 1);

        proxy.fijar(prueba::ProxyTcp::Modo::Pasar);
        for (int round = 0; round < 2; ++round) { // the second start finds nothing left to send
            std::shared_ptr<Store> b = openWith(o);
            QVERIFY(b);
            QList<std::pair<ErrorCode, QList<DocumentRef>>> refused; // told once set, for the write kept before
            b->setKeptWriteFailureHandler(
                [&refused](const Error& e, const QList<DocumentRef>& refs) { refused.append({e.code, refs}); });
            // One refusal in round 0 and none in round 1. The case does not wait here, so a
            // refusal that came up before the handler was set has to be handed over while it is
            // being set.
            QCOMPARE(refused.size(), 1 - round);
            if (round == 0) {
                QCOMPARE(refused[0].first, ErrorCode::NotFound);
                QCOMPARE(refused[0].second, QList<DocumentRef>{c.doc(QStringLiteral("nobody"))});
            }
            const QueryResult r = QCoro::waitFor(direct->get(Query(c), Source::Server));
            QCOMPARE(ids(r.docs), (QStringList{QStringLiteral("M1"), QStringLiteral("w0"), QStringLiteral("w1"),
                                              QStringLiteral("w2")}));
            // w0 holds 100 because its update was sent after its set, and w1 keeps its n because
            // the delete marker concerned another key. In round 1 the same values must still
            // stand: sent twice, the increment would have made 40.0.
            QCOMPARE(r.docs.at(0).data, (Map{{QStringLiteral("cantidad"), Value(70.0)}}));
            QCOMPARE(r.docs.at(1).data, (Map{{QStringLiteral("n"), Value(100)}}));
            QCOMPARE(r.docs.at(2).data, (Map{{QStringLiteral("n"), Value(1)}}));
            QCOMPARE(b->close(), 0);
        }
    }

    // A write the server applied but whose answer was lost with the connection is sent again
    // once the server answers, and counts once.
    void writeWhoseAnswerWasLostCountsOnce() {
        prueba::ProxyTcp proxy(quint16(QUrl(pgUri()).port()));
        StoreOptions o{Backend::Postgres, viaProxy(proxy)};
        // After this long without an answer the store takes the connection for lost. The case
        // needs it short, because the commit's answer never comes.
        o.silentServerMs = 800;
        std::shared_ptr<Store> a = openWith(o);
        std::shared_ptr<Store> direct = openStore(Backend::Postgres, pgUri());
        QVERIFY(a && direct);
        const CollectionRef c = freshCollection();
        const DocumentRef m1 = c.doc(QStringLiteral("M1"));
        QVERIFY(waitWrite(a->set(m1, {{QStringLiteral("cantidad"), Value(10.0)}})).ok());
        // Reads through the second store, which does not go through the proxy, and so shows what
        // the server really holds.
        auto stored = [&] { return QCoro::waitFor(direct->get(m1, Source::Server)).doc.data; };

        proxy.fijar(prueba::ProxyTcp::Modo::SinRespuestaAlCommit);
        const WriteHandle h = a->update(m1, {{QStringLiteral("cantidad"), Value::increment(-1.0)}});
        QTRY_COMPARE(stored().value(QStringLiteral("cantidad")).toDouble(), 9.0); // applied, not answered
        // The server has the new value, but the client cannot know that. The write must stay open
        // until an answer is there.
        QVERIFY(!h.isDone());
        proxy.fijar(prueba::ProxyTcp::Modo::Pasar);
        QVERIFY2(waitWrite(h).ok(), qPrintable(h.result().message));
        // Still 9.0 after the write was sent again. A store that simply repeated it would have
        // come to 8.0.
        QCOMPARE(stored(), (Map{{QStringLiteral("cantidad"), Value(9.0)}}));
        // A new decrement of the same size is a different write and must count, so what recognises
        // the repeated one cannot be its contents.
        QVERIFY(waitWrite(a->update(m1, {{QStringLiteral("cantidad"), Value::increment(-1.0)}})).ok());
        QCOMPARE(stored(), (Map{{QStringLiteral("cantidad"), Value(8.0)}}));
    }

    // A server that falls silent (a network cut, not a refusal): a read that may answer from
    // what the client holds does so after a short wait, and closing ends within seconds,
    // keeping the write that was on its way.
    void silentServerIsWaitedForBoundedTimes() {
        prueba::ProxyTcp proxy(quint16(QUrl(pgUri()).port()));
        StoreOptions o{Backend::Postgres, viaProxy(proxy), m_dir.filePath(QStringLiteral("outbox-silent.sqlite"))};
        o.cacheWaitMs = 300;
        o.closeWaitMs = 1000;
        std::shared_ptr<Store> a = openWith(o);
        QVERIFY(a);
        const CollectionRef c = freshCollection();
        QVERIFY(waitWrite(a->set(c.doc(QStringLiteral("A")), {{QStringLiteral("n"), Value(1)}})).ok());
        Recorder r;
        Subscription sub = a->listen(c, r.handler());
        // Waits until the listener holds "A". The reads during the silence are answered from what
        // the store holds, and without this there might be nothing yet.
        QTRY_COMPARE(r.lastIds(), QStringList{QStringLiteral("A")});

        // Passes again after 12 s, so that a store that waits for ever still ends (and fails here).
        proxy.fijar(prueba::ProxyTcp::Modo::Mudo, 12000);
        const WriteHandle w = a->set(c.doc(QStringLiteral("B")), {{QStringLiteral("n"), Value(2)}});
        QElapsedTimer t;
        t.start();
        const QueryResult q = QCoro::waitFor(a->get(Query(c)));
        QVERIFY2(q.error.ok(), qPrintable(q.error.message));
        // "B" is not there: the answer is what the server last told this client, without the write
        // that is still on its way.
        QCOMPARE(ids(q.docs), QStringList{QStringLiteral("A")});
        const DocumentResult d = QCoro::waitFor(a->get(c.doc(QStringLiteral("A"))));
        QVERIFY(d.error.ok() && d.doc.exists);
        // Two reads of at most 300 ms each are expected, and the bound is wide enough for a busy
        // machine while far below the twelve seconds of silence.
        QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));

        t.restart();
        // The one write that is still unanswered. Closing may try for closeWaitMs, one second
        // here, and then has to leave it in the outbox.
        QCOMPARE(a->close(), 1);
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(waitWrite(w).code, ErrorCode::Cancelled);
        a.reset();

        proxy.fijar(prueba::ProxyTcp::Modo::Pasar);
        std::shared_ptr<Store> b = openWith(o);
        QVERIFY(b);
        QCOMPARE(ids(QCoro::waitFor(b->get(Query(c), Source::Server)).docs),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    // The restart runs on a server of its own, so other tests using the shared one go on.
    void serverRestartLosesNothing() {
        QVERIFY(m_servidor.crear());
        QVERIFY(m_servidor.arrancar());
        const QString uri = privateUri();

        std::shared_ptr<Store> a = openStore(Backend::Postgres, uri);
        std::shared_ptr<Store> b = openStore(Backend::Postgres, uri);
        QVERIFY(a && b);
        const CollectionRef c(QStringLiteral("empresas/r/movimientos"));
        QVERIFY(waitWrite(a->set(c.doc(QStringLiteral("before")), {{QStringLiteral("n"), Value(0)}})).ok());
        Recorder r;
        Subscription sub = b->listen(c, r.handler());
        QTRY_COMPARE(r.lastIds(), QStringList{QStringLiteral("before")});
        // The deliveries up to now belong to the time before the restart. Only those after this
        // position are looked at when the ids of the catch-up are collected.
        const qsizetype given = r.snaps.size();

        QVERIFY(m_servidor.parar(QStringLiteral("fast")));
        // A read on the lost connection says so; it is no empty collection.
        const QueryResult lost = QCoro::waitFor(b->get(Query(c), Source::Server));
        // Source::Server asks for the server's answer or an error. Falling back to what the
        // listener holds is left to the default source, which is tried further down.
        QCOMPARE(lost.error.code, ErrorCode::Unavailable);
        QVERIFY(!lost.error.message.contains(kPassword));
        QList<WriteHandle> handles;
        for (int i = 0; i < 5; ++i)
            handles << a->set(c.doc(QStringLiteral("w%1").arg(i)), {{QStringLiteral("n"), Value(i)}});
        handles << a->update(c.doc(QStringLiteral("w0")),
                             {{QStringLiteral("n"), Value(100)}}); // after w0, in order
        handles << a->set(c.doc(QStringLiteral("before")), {{QStringLiteral("n"), Value::increment(-3)}},
                          SetOptions{true}); // held while away, counted when sent
        QTest::qWait(1500);
        for (const WriteHandle& h : handles)
            QVERIFY(!h.isDone()); // nothing is acknowledged while away
        const DocumentResult offline =
            QCoro::waitFor(a->get(c.doc(QStringLiteral("before")), Source::Server));
        QCOMPARE(offline.error.code, ErrorCode::Unavailable);
        QVERIFY(!offline.error.message.contains(kPassword));
        const DocumentResult cached =
            QCoro::waitFor(b->get(c.doc(QStringLiteral("before")), Source::Default));
        QVERIFY(cached.error.ok() && cached.doc.exists);
        // A read through a decoder is answered from what the listener holds, decoded all the same.
        const QueryResult held = QCoro::waitFor(b->get(decodedMaps(Query(c))));
        QVERIFY2(held.error.ok(), qPrintable(held.error.message));
        QCOMPARE(ids(held.docs), QStringList{QStringLiteral("before")});
        QCOMPARE(madeMap(held.docs.first()).value(QStringLiteral("n")), Value(0));

        QVERIFY(m_servidor.arrancar());
        // Asked for on the other client while a's writes are still held, so both clients have an
        // increment of the same document under way. From 0, -3 and -5 give -8.0 in whichever order
        // they arrive.
        WriteHandle later = b->update(c.doc(QStringLiteral("before")), {{QStringLiteral("n"), Value::increment(-5)}});
        QVERIFY2(waitWrite(later).ok(), qPrintable(later.result().message));
        for (WriteHandle& h : handles)
            QVERIFY2(waitWrite(h).ok(), qPrintable(h.result().message));
        // "before" and w0 to w4. At index 1 the ids put w0, whose 100 shows that the update
        // arrived after the set.
        QTRY_COMPARE_WITH_TIMEOUT(r.lastIds().size(), 6, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(r.snaps.last().docs.at(1).data.value(QStringLiteral("n")).toInt(), 100,
                                  10000);
        QCOMPARE(QCoro::waitFor(a->get(c.doc(QStringLiteral("before")), Source::Server)).doc.data,
                 (Map{{QStringLiteral("n"), Value(-8.0)}}));
        // A set, because the catch-up may come in one delivery or in several, and a document may
        // be named in more than one of them.
        QSet<QString> caughtUp; // the catch-up names what was written while away, and only that
        for (const QuerySnapshot& snap : r.snaps.mid(given))
            for (const QString& id : snap.changedIds)
                caughtUp.insert(id);
        QCOMPARE(caughtUp, (QSet<QString>{QStringLiteral("w0"), QStringLiteral("w1"), QStringLiteral("w2"),
                                          QStringLiteral("w3"), QStringLiteral("w4"), QStringLiteral("before")}));
        sub.cancel();
    }

    // A statement the server refuses is reported as refused, whichever way the rows are read;
    // the connection stays and the next read works.
    void refusedReadKeepsTheConnection_data() { bothReadPaths(); }
    void refusedReadKeepsTheConnection() {
        QFETCH(bool, direct);
        QVERIFY(m_servidor.enMarcha()); // the server of serverRestartLosesNothing
        std::shared_ptr<Store> s = openStore(Backend::Postgres, privateUri());
        QVERIFY(s);
        const CollectionRef c(QStringLiteral("empresas/r/moldes"));
        QVERIFY(waitWrite(s->set(c.doc(QStringLiteral("MO-1")), {{QStringLiteral("n"), Value(1)}})).ok());
        const QString name = QStringLiteral("vandal-%1").arg(direct);
        {
            QSqlDatabase db = rawServer(privateUri(), name);
            QSqlQuery q(db);
            // Renaming the table lets the statement fail on a connection that is fine, which is
            // what the store has to tell apart from a lost server.
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE docstore_documents RENAME TO docstore_moved")));
            // The switch holds for the whole process and not for one store. It is turned back
            // right after the read and before any check that could leave the case early.
            PgLib::setEnabled(direct);
            const QueryResult refused = QCoro::waitFor(s->get(Query(c), Source::Server));
            PgLib::setEnabled(true);
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE docstore_moved RENAME TO docstore_documents")));
            db.close();
            QCOMPARE(refused.error.code, ErrorCode::Internal);
            QVERIFY(refused.docs.isEmpty());
        }
        QSqlDatabase::removeDatabase(name);
        const QueryResult again = QCoro::waitFor(s->get(Query(c), Source::Server));
        QVERIFY2(again.error.ok(), qPrintable(again.error.message));
        QCOMPARE(ids(again.docs), QStringList{QStringLiteral("MO-1")});
    }

    // A read's revision is the newest stored when it began, on a server only this case writes
    // to: whichever way the rows are read, for an empty collection too, and again after
    // another client's writes.
    void readNamesTheNewestRevision_data() { bothReadPaths(); }
    void readNamesTheNewestRevision() {
        QFETCH(bool, direct);
        QVERIFY(m_servidor.enMarcha()); // the server of serverRestartLosesNothing
        std::shared_ptr<Store> s = openStore(Backend::Postgres, privateUri());
        std::shared_ptr<Store> other = openStore(Backend::Postgres, privateUri());
        QVERIFY(s && other);
        const QString name = QStringLiteral("newest-%1").arg(direct);
        QSqlDatabase db = rawServer(privateUri(), name);
        QSqlQuery q(db);
        // Asks the server directly for the highest revision. A failed query gives -1, which the
        // check for a positive number catches.
        auto newest = [&] {
            return q.exec(QStringLiteral("SELECT COALESCE(MAX(rev), 0) FROM docstore_documents")) && q.next()
                       ? q.value(0).toLongLong()
                       : -1;
        };
        const CollectionRef c(QStringLiteral("empresas/rev%1/maquinas").arg(direct));
        const CollectionRef empty(QStringLiteral("empresas/rev%1/moldes").arg(direct));
        // Its destructor turns the direct reads on again on every way out, also when a failed
        // check returns from the middle of the loop.
        struct Restore {
            ~Restore() { PgLib::setEnabled(true); }
        } restore;
        PgLib::setEnabled(direct);
        for (int round = 0; round < 3; ++round) {
            WriteBatch w = other->batch();
            for (int i = 0; i <= round; ++i)
                w.set(c.doc(QStringLiteral("M%1").arg(i)), {{QStringLiteral("n"), Value(round)}});
            // A write to a third collection in the same batch: the newest revision belongs to the
            // whole store, and a read must name it even when its own collection was not the last
            // one written.
            w.set(CollectionRef(QStringLiteral("empresas/rev/otra")).doc(QStringLiteral("x")), {});
            const Error written = waitWrite(w.commit());
            QVERIFY2(written.ok(), qPrintable(written.message));
            // Taken before the reads. Nothing else writes to this server while the case runs, so
            // both reads, the one of the empty collection included, have to name exactly this
            // number.
            const qint64 expected = newest();
            QVERIFY(expected > 0);
            const QueryResult read = QCoro::waitFor(s->get(Query(c), Source::Server));
            QVERIFY2(read.error.ok(), qPrintable(read.error.message));
            QCOMPARE(read.docs.size(), round + 1);
            QCOMPARE(read.rev, expected);
            const QueryResult none = QCoro::waitFor(s->get(Query(empty), Source::Server));
            QVERIFY2(none.error.ok(), qPrintable(none.error.message));
            QVERIFY(none.docs.isEmpty());
            QCOMPARE(none.rev, expected);
        }
        // The query and the handle are not in a block of their own here, so they are replaced by
        // empty ones before the connection is removed.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Reads asked for together are answered on the store's read connections (named so on the
    // server): they see the store's writes before them, and each names its own revision.
    void readsAskedTogetherOnReadConnections() {
        QVERIFY(m_servidor.enMarcha()); // the server of serverRestartLosesNothing
        std::shared_ptr<Store> s = openStore(Backend::Postgres, privateUri());
        std::shared_ptr<Store> other = openStore(Backend::Postgres, privateUri());
        QVERIFY(s && other);
        QSqlDatabase db = rawServer(privateUri(), QStringLiteral("together"));
        {
            QSqlQuery q(db);
            // Asks the server how many connections carry the readers' name. If the query fails it
            // gives -1, which does not pass as a positive count.
            readsAskedTogetherSeeEarlierWrites(*s, QStringLiteral("empresas/juntas/"), [&] {
                return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                             "'docstore_reader'")) && q.next()
                           ? q.value(0).toInt()
                           : -1;
            });
            if (!QTest::currentTestFailed()) sideBySideReadsNameTheirOwnRevision(*s, *other, QStringLiteral("empresas/juntas/"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("together"));
    }

    // A read connection cut by the server, idle or in the middle of a read: the read is
    // answered whole all the same (read again on the store's own connection).
    void lostReadConnectionIsReadAgain() {
        QVERIFY(m_servidor.enMarcha());
        std::shared_ptr<Store> s = openStore(Backend::Postgres, privateUri());
        QVERIFY(s);
        const QList<CollectionRef> cols = {CollectionRef(QStringLiteral("empresas/corte/a")),
                                           CollectionRef(QStringLiteral("empresas/corte/b")),
                                           CollectionRef(QStringLiteral("empresas/corte/c"))};
        // Four thousand documents with 200 characters of text each, so that a read takes long
        // enough for a cut to fall in the middle of it.
        const int perCollection = 4000;
        for (const CollectionRef& c : cols) {
            WriteBatch b = s->batch();
            for (int i = 0; i < perCollection; ++i)
                b.set(c.doc(QStringLiteral("d%1").arg(i, 5, 10, QLatin1Char('0'))),
                      {{QStringLiteral("n"), Value(i)}, {QStringLiteral("t"), Value(QString(200, QLatin1Char('x')))}});
            QVERIFY(waitWrite(b.commit()).ok());
        }
        QSqlDatabase db = rawServer(privateUri(), QStringLiteral("cut"));
        {
            QSqlQuery q(db);
            // Lets the server end every reader connection in the given state and gives the number
            // it ended, or -1 when the query failed. Only names of reader connections match, so
            // the store's own connection stays up.
            auto cut = [&](const char* state) {
                if (!q.exec(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                           "application_name = 'docstore_reader' AND state %1")
                                .arg(QLatin1String(state))) ||
                    !q.next())
                    return -1;
                return q.value(0).toInt();
            };
            int cutIdle = 0, cutReading = 0;
            for (int round = 0; round < 6; ++round) {
                // Every other round, readers are cut while they read.
                QTimer cutter;
                if (round % 2) {
                    cutter.setInterval(0);
                    // An interval of 0 fires on every turn of the event loop, and the loop turns
                    // while waitFor waits for the reads. max drops the -1 of a failed query from
                    // the sum.
                    QObject::connect(&cutter, &QTimer::timeout, [&] { cutReading += std::max(0, cut("= 'active'")); });
                    cutter.start();
                }
                std::vector<QCoro::Task<QueryResult>> reads = askTogether(*s, cols);
                for (auto& t : reads) {
                    const QueryResult r = QCoro::waitFor(std::move(t));
                    QVERIFY2(r.error.ok(), qPrintable(r.error.message));
                    QCOMPARE(r.docs.size(), perCollection);
                }
                cutter.stop();
                // After every round the readers that are left are cut while idle, so the next
                // round begins with connections that are dead without the store having used them
                // since.
                cutIdle += std::max(0, cut("IS NOT NULL"));
            }
            // Both kinds of cut must have hit something. The rounds alone would also pass if no
            // reader had ever been there to cut.
            QVERIFY(cutIdle > 0);
            QVERIFY(cutReading > 0);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("cut"));
    }

    // Both ways of reading (straight from the driver's library, and through the driver's
    // queries where that cannot be had) give the same documents and the same changes.
    void directAndDriverReadsAgree() {
        const CollectionRef c(QStringLiteral("empresas/") + QUuid::createUuid().toString(QUuid::Id128) +
                              QStringLiteral("/movimientos"));
        std::shared_ptr<Store> a = openStore(Backend::Postgres, pgUri());
        std::shared_ptr<Store> b = openStore(Backend::Postgres, pgUri());
        QVERIFY(a && b);
        const Map odd{{QStringLiteral("nombre"), Value(QStringLiteral("Resina \"PP\" \u00f1\n"))},
                      {QStringLiteral("nota"), Value()},
                      {QStringLiteral("lote"), Value(Map{{QStringLiteral("n"), Value(qint64(1) << 40)}})}};
        WriteBatch batch = a->batch();
        for (int i = 0; i < 9000; ++i) // more rows than one decoding chunk
            batch.set(c.doc(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))),
                      {{QStringLiteral("i"), Value(i)}, {QStringLiteral("kg"), Value(i + 0.5)}});
        batch.set(c.doc(QStringLiteral("\u00f1and\u00fa")), odd);
        batch.set(c.doc(QStringLiteral("gone")), {{QStringLiteral("i"), Value(-1)}});
        QVERIFY(waitWrite(batch.commit()).ok());
        QVERIFY(waitWrite(a->remove(c.doc(QStringLiteral("gone")))).ok());
        {
            QSqlDatabase db = rawServer(pgUri(), QStringLiteral("other-software"));
            // Makes sure that the driver's library can be used here. If it could not, both reads
            // below would go through the driver's queries and agree without showing anything.
            QVERIFY(PgLib::get() && PgLib::handle(db)); // the direct reads can be had here
            QSqlQuery q(db);
            // A row that is no document, given the next free revision, so that both ways of
            // reading have one to leave out.
            q.prepare(QStringLiteral("INSERT INTO docstore_documents VALUES (?, 'bad', '[not a document', "
                                     "(SELECT MAX(rev) + 1 FROM docstore_documents), 0)"));
            q.addBindValue(c.path());
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-software"));

        const QueryResult direct = QCoro::waitFor(a->get(Query(c), Source::Server));
        PgLib::setEnabled(false);
        const QueryResult driver = QCoro::waitFor(a->get(Query(c), Source::Server));
        // The listener starts while the direct reads are off, so its first snapshot and the change
        // after it both come through the driver's queries.
        Recorder r;
        Subscription sub = b->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);
        a->set(c.doc(QStringLiteral("00000")), {{QStringLiteral("i"), Value(100)}});
        QTRY_COMPARE_WITH_TIMEOUT(r.snaps.size(), 2, 5000);
        PgLib::setEnabled(true);
        sub.cancel();

        QVERIFY(direct.error.ok() && driver.error.ok());
        // The 9000 numbered documents and the one with the accented id. "gone" was deleted, and
        // the row that is no document is left out.
        QCOMPARE(direct.docs.size(), 9001);
        QCOMPARE(ids(direct.docs), ids(driver.docs));
        for (qsizetype i = 0; i < direct.docs.size(); ++i)
            QVERIFY2(direct.docs[i].data == driver.docs[i].data, qPrintable(direct.docs[i].id));
        QCOMPARE(direct.docs.last().id, QStringLiteral("\u00f1and\u00fa"));
        QVERIFY(direct.docs.last().data == odd);
        QCOMPARE(ids(r.snaps.first().docs), ids(direct.docs));
        QCOMPARE(r.snaps.last().changedIds, QStringList{QStringLiteral("00000")});
        QCOMPARE(r.snaps.last().docs.first().data.value(QStringLiteral("i")).toInt(), 100);
    }

    // Writes of every size around the parts a large write is sent in are applied whole and
    // reach a listener; one that fails at its end leaves nothing.
    void writesOfEverySizeAreWholeAndSeen() {
        const CollectionRef c = freshCollection();
        std::shared_ptr<Store> a = openStore(Backend::Postgres, pgUri());
        std::shared_ptr<Store> b = openStore(Backend::Postgres, pgUri());
        QVERIFY(a && b);
        Recorder r;
        Subscription sub = b->listen(c, r.handler());
        QTRY_COMPARE(r.snaps.size(), 1);
        int total = 0;
        // Nine batches of 488, 491 and so on up to 512 rows, 4500 in all. The steps of three lie
        // close together around the size at which a write is split, wherever exactly it falls.
        for (int n = 488; n <= 512; n += 3) {
            WriteBatch w = a->batch();
            for (int i = 0; i < n; ++i)
                w.set(c.doc(QStringLiteral("%1-%2").arg(n).arg(i, 4, 10, QLatin1Char('0'))), {{QStringLiteral("i"), Value(i)}});
            const Error e = waitWrite(w.commit());
            QVERIFY2(e.ok(), qPrintable(QString::number(n) + QLatin1Char(' ') + e.message));
            total += n;
        }
        // Twelve hundred rows need more than one part, and the failure comes in the last
        // statement. The parts sent before it must go as well.
        WriteBatch failing = a->batch();
        for (int i = 0; i < 1200; ++i)
            failing.set(c.doc(QStringLiteral("x-%1").arg(i, 4, 10, QLatin1Char('0'))), {{QStringLiteral("i"), Value(i)}});
        failing.update(c.doc(QStringLiteral("missing")), {{QStringLiteral("i"), Value(1)}});
        QCOMPARE(waitWrite(failing.commit()).code, ErrorCode::NotFound);
        QVERIFY(waitWrite(a->set(c.doc(QStringLiteral("zz")), {{QStringLiteral("i"), Value(0)}})).ok());
        // 4501: the nine batches and "zz". A row left behind by the failed batch would make it
        // more.
        QTRY_COMPARE(r.snaps.last().docs.size(), total + 1);
        QCOMPARE(QCoro::waitFor(a->get(Query(c), Source::Server)).docs.size(), total + 1);
    }

    // A write's own notice carries its rows (also those of a write it waited for). What it
    // cannot carry (many rows, a large document), a write of an older client (its trigger's
    // notice names only the collection) and a write whose notice was lost (a gap) are read
    // instead. Every change reaches the listeners of both clients once; an older client's
    // listener is woken by the new notices.
    void everyNoticedChangeArrivesOnce() {
        const CollectionRef c(QStringLiteral("empresas/") + QUuid::createUuid().toString(QUuid::Id128) +
                              QStringLiteral("/m\u00f1"));
        QSqlDatabase raw = rawServer(pgUri(), QStringLiteral("older-client"));
        QSqlQuery q(raw);
        // A store an older client set up: its trigger notifies every write.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION docstore_notify() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN PERFORM pg_notify('docstore_changes', NEW.collection); RETURN NULL; END $$")));
        // Opened after the older trigger was put in place, so that setting up a store meets it.
        // The end of the case checks that it was replaced.
        std::shared_ptr<Store> a = openStore(Backend::Postgres, pgUri());
        std::shared_ptr<Store> b = openStore(Backend::Postgres, pgUri());
        QVERIFY(a && b);
        int woken = 0; // the older client's listener
        QObject::connect(raw.driver(), &QSqlDriver::notification, [&](const QString&) { ++woken; });
        QVERIFY(raw.driver()->subscribeToNotification(QStringLiteral("docstore_changes")));
        // A write as an older client makes it; `lost`: one whose notice never comes; `held`: left
        // open, holding the writers' lock.
        auto rawWrite = [&](const QString& id, bool lost, bool held = false) {
            // Takes the same lock as the store's own writers, so that revisions are given out one
            // write at a time. As a transaction lock it is let go of by the COMMIT.
            bool ok = q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7305118201)"));
            // The last argument limits the setting to this transaction. The next write on the
            // connection is an ordinary older client's write again, with its notice.
            if (lost) ok = ok && q.exec(QStringLiteral("SELECT set_config('docstore.notice_from', '0', true)"));
            ok = ok && q.prepare(QLatin1String(kUpsertSql));
            q.addBindValue(c.path());
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("{\"n\":7}"));
            // With held the transaction stays open after the insert, and with it the lock. The
            // caller has to send the COMMIT.
            ok = ok && q.exec() && (held || q.exec(QStringLiteral("COMMIT")));
            if (!ok) qWarning().noquote() << q.lastError().text();
            return ok;
        };
        // A write that waits for the writers' lock while a write whose notice is lost holds it.
        auto afterHeldLock = [&] {
            if (!rawWrite(QStringLiteral("espera"), true, true)) return false;
            const WriteHandle h = a->set(c.doc(QStringLiteral("despues")), {{QStringLiteral("n"), Value(3)}});
            QSqlDatabase locks = rawServer(pgUri(), QStringLiteral("locks"));
            auto waiting = [&] {
                QSqlQuery w(locks);
                return w.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted")) &&
                       w.next() && w.value(0).toInt() > 0;
            };
            QElapsedTimer t;
            t.start();
            // Goes on only when the server shows someone waiting for an advisory lock, or after 30
            // seconds. Events are processed meanwhile, because this thread must not block while
            // the stores work.
            while (!waiting() && t.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            locks.close();
            locks = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locks"));
            // Now "espera" is committed first and "despues" gets the lock and follows. No notice
            // told of the first, so the listeners can learn of it only through the write that
            // waited for it.
            return q.exec(QStringLiteral("COMMIT")) && waitWrite(h).ok();
        };
        QList<QStringList> named[2]; // per client: the ids each delivery named
        QList<DocumentSnapshot> held[2];
        Subscription subs[2];
        // Index 0 is the client that makes the writes and 1 the one that only listens, so each
        // step is checked for a store's own changes and for another's.
        for (int i : {0, 1})
            subs[i] = (i ? b : a)->listen(c, [&named, &held, i](const QuerySnapshot& s) {
                named[i].append(s.changedIds);
                held[i] = QList<DocumentSnapshot>(s.docs.cbegin(), s.docs.cend());
            });
        QTRY_VERIFY(named[0].size() == 1 && named[1].size() == 1);
        const QString big(10000, QLatin1Char('x'));
        const QString odd = QStringLiteral("\u00f1and\u00fa \U0001F642");
        // Each entry is a write and the ids that every listener must be told of through it. The
        // writes run in this order, and later ones build on earlier ones: the last changes "uno"
        // and deletes "viejo".
        const std::vector<std::pair<std::function<bool()>, QStringList>> steps = {
            {[&] { return waitWrite(a->set(c.doc(QStringLiteral("uno")), {{QStringLiteral("n"), Value(1)}})).ok(); },
             {QStringLiteral("uno")}},
            {[&] { return rawWrite(QStringLiteral("viejo"), false); }, {QStringLiteral("viejo")}},
            {afterHeldLock, {QStringLiteral("espera"), QStringLiteral("despues")}},
            {[&] {
                 return rawWrite(QStringLiteral("perdido"), true) &&
                        waitWrite(a->set(c.doc(QStringLiteral("tras")), {{QStringLiteral("n"), Value(2)}})).ok();
             },
             {QStringLiteral("perdido"), QStringLiteral("tras")}},
            {[&] {
                 WriteBatch w = a->batch();
                 for (int i = 0; i < 40; ++i)
                     w.set(c.doc(QStringLiteral("lote%1").arg(i, 2, 10, QLatin1Char('0'))), {{QStringLiteral("n"), Value(i)}});
                 return waitWrite(w.commit()).ok();
             },
             [] {
                 QStringList l;
                 for (int i = 0; i < 40; ++i)
                     l << QStringLiteral("lote%1").arg(i, 2, 10, QLatin1Char('0'));
                 return l;
             }()},
            {[&] { return waitWrite(a->set(c.doc(QStringLiteral("grande")), {{QStringLiteral("t"), Value(big)}})).ok(); },
             {QStringLiteral("grande")}},
            {[&] {
                 return waitWrite(a->set(c.doc(odd), {{odd, Value(QStringLiteral("\"\n\\") + odd)}})).ok();
             },
             {odd}},
            {[&] {
                 // Two updates of one document within a batch. Its id may be named only once, and
                 // both changes must be in it: 1 + 1.0 gives 2.0, and m is there as well.
                 WriteBatch w = a->batch();
                 w.update(c.doc(QStringLiteral("uno")), {{QStringLiteral("n"), Value::increment(1.0)}});
                 w.update(c.doc(QStringLiteral("uno")), {{QStringLiteral("m"), Value(true)}});
                 w.remove(c.doc(QStringLiteral("viejo")));
                 return waitWrite(w.commit()).ok();
             },
             {QStringLiteral("uno"), QStringLiteral("viejo")}},
        };
        for (const auto& [write, changed] : steps) {
            const qsizetype before[2] = {named[0].size(), named[1].size()};
            QVERIFY(write());
            const QueryResult fresh = QCoro::waitFor(a->get(Query(c), Source::Server));
            for (int i : {0, 1}) {
                // Waits for the contents first, since a step's changes may come in more than one
                // delivery. The names are gathered from all of them afterwards.
                QTRY_VERIFY2_WITH_TIMEOUT(sameDocs(held[i], fresh.docs), qPrintable(changed.join(u' ')), 30000);
                QStringList got;
                for (qsizetype k = before[i]; k < named[i].size(); ++k)
                    got += named[i].at(k);
                got.sort();
                QStringList want = changed;
                want.sort();
                // Compared as sorted lists and not as sets, so an id that was delivered twice, for
                // instance by a notice and again by a read, fails here.
                QCOMPARE(got, want);
            }
        }
        QCOMPARE(QCoro::waitFor(b->get(c.doc(QStringLiteral("uno")))).doc.data,
                 (Map{{QStringLiteral("n"), Value(2.0)}, {QStringLiteral("m"), Value(true)}}));
        // At least one notice for each of the eight steps. They reach this connection through the
        // event loop, so they are waited for.
        QTRY_VERIFY(woken >= int(steps.size()));
        QVERIFY(q.exec(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = 'docstore_notify'")) && q.next());
        QVERIFY(q.value(0).toString().contains(QStringLiteral("docstore.notice_from"))); // made to leave ours alone
        q = QSqlQuery();
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("older-client"));
    }

    void cleanupTestCase() {
        // In a run where the restart case did not take place there is no server of its own to
        // stop.
        if (m_servidor.enMarcha()) QVERIFY(m_servidor.parar(QStringLiteral("fast")));
    }
};

// Stored form: order and kinds survive; what is not a document is refused.
class TestStoredForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesAsWritten() {
        const Map m{{QStringLiteral("b"), Value(1500.0)},
                    {QStringLiteral("a"), Value(1500)},
                    {QStringLiteral("c"), Value(0.1)},
                    {QStringLiteral("d"), Value(QStringLiteral("\"x\"\n"))},
                    {QStringLiteral("e"), Value::deleteField()}};
        // Keys stay in the order of insertion, the real 1500.0 keeps its fraction so that it is
        // told from the integer 1500, and the key with the delete marker is not written at all.
        QCOMPARE(encodeJson(m), QStringLiteral("{\"b\":1500.0,\"a\":1500,\"c\":0.1,\"d\":\"\\\"x\\\"\\n\"}"));
    }
    // Both readers (UTF-16 from the drivers, UTF-8 from the engine) agree, also when keys
    // change place or come escaped from one document to the next.
    void readsAlikeFromBothEncodings() {
        // The order matters: the second text swaps the keys of the first, the third writes a key
        // with an escape, and the last repeats the first. A reader that remembers keys from one
        // document to the next must not be misled by any of these changes.
        const QStringList texts = {QStringLiteral("{\"a\":1,\"b\":\"x\"}"),
                                   QStringLiteral("{\"b\":1.5,\"a\":null}"),
                                   QStringLiteral("{\"a\\u0062\":true, \"\u00e9\" : {\"a\":-0.0}}"),
                                   QStringLiteral("{\"a\":1,\"b\":\"x\"}")};
        const QList<QStringList> keys = {{QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("b"), QStringLiteral("a")},
                                         {QStringLiteral("ab"), QStringLiteral("\u00e9")},
                                         {QStringLiteral("a"), QStringLiteral("b")}};
        for (int i = 0; i < texts.size(); ++i) {
            const std::optional<Map> wide = decodeJson(QStringView(texts[i]));
            const QByteArray utf8 = texts[i].toUtf8();
            const std::optional<Map> narrow = decodeJson(QByteArrayView(utf8));
            QVERIFY(wide && narrow);
            QCOMPARE(wide->keys(), keys[i]);
            QVERIFY(*wide == *narrow);
        }
    }

    // A key given twice keeps its first place and takes the last value, at the top and nested,
    // also when the keys come from documents read just before and past the 64th key; texts that
    // repeat read as themselves.
    void repeatedKeysTakeTheLastValue() {
        // A fixed seed, so that a failing text comes up again in the next run.
        QRandomGenerator rng(64);
        for (int d = 0; d < 400; ++d) {
            QString text = QStringLiteral("{");
            Map expected;
            const int n = int(rng.bounded(1, 90));
            // A document has 1 to 89 entries. Drawn from 12 keys they repeat often; drawn from 70
            // they can pass 64 different keys and still repeat.
            const int pool = d % 2 ? 12 : 70; // few keys: many repeats; many: repeats past 64
            for (int i = 0; i < n; ++i) {
                const QString key = QStringLiteral("k%1").arg(rng.bounded(pool));
                if (i) text += u',';
                text += u'"' + key + QStringLiteral("\":");
                if (rng.bounded(4) == 0) {
                    const QString inner = QStringLiteral("x%1").arg(rng.bounded(3));
                    // The nested map gives its only key twice, first with 1 and then with i. The
                    // expected map therefore holds i alone.
                    text += QStringLiteral("{\"%1\":1,\"%1\":%2}").arg(inner).arg(i);
                    expected.insert(key, Value(Map{{inner, Value(i)}}));
                } else if (i % 2) {
                    text += QString::number(i);
                    expected.insert(key, Value(i));
                } else { // texts met again and again, kept and shared by the reader
                    const QString t = QStringLiteral("t%1").arg(rng.bounded(5));
                    text += u'"' + t + u'"';
                    expected.insert(key, Value(t));
                }
            }
            text += u'}';
            // The same text is read as UTF-16 and as UTF-8, and each result is compared with the
            // expected map, so both readers are checked on their own and not only against each
            // other.
            const std::optional<Map> wide = decodeJson(QStringView(text));
            const QByteArray utf8 = text.toUtf8();
            const std::optional<Map> narrow = decodeJson(QByteArrayView(utf8));
            QVERIFY2(wide && narrow, qPrintable(text));
            QVERIFY2(*wide == expected, qPrintable(text));
            QVERIFY2(*narrow == expected, qPrintable(text));
        }
    }

    void refusesWhatIsNotADocument_data() {
        QTest::addColumn<QString>("text");
        for (const char* t :
             {"", "[]", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":[1]}", "{\"a\":1} x", "{\"a\":\"\\u12\"}"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void refusesWhatIsNotADocument() {
        QFETCH(QString, text);
        QVERIFY(!decodeJson(QStringView(text)));
        QVERIFY(!decodeJson(QByteArrayView(text.toUtf8())));
        // The quick check and the view have to refuse what the map reader refuses. Otherwise a
        // text could pass the check and then fail to be read.
        QVERIFY(!isDocumentJson(text.toUtf8()));
        QVERIFY(!JsonObject::parse(text.toUtf8()));
    }

    // The view reads exactly the texts the map reader reads, and the same values: a table of
    // awkward texts, then random cuts and changes of real documents.
    void viewReadsAsTheMap_data() {
        QTest::addColumn<QByteArray>("text");
        // One outer map with kMaxNesting maps below it, the deepest text that is still a document.
        // It has the depth that tooDeepDocumentIsRefused stores.
        const QByteArray deep = QByteArray("{\"a\":").repeated(1) + QByteArray("{\"a\":").repeated(kMaxNesting) +
                                "1" + QByteArray("}").repeated(kMaxNesting + 1);
        // One map more than the text above: kMaxNesting + 1 opened ones around an empty one.
        const QByteArray tooDeep = QByteArray("{\"a\":").repeated(kMaxNesting + 1) + "{}" +
                                   QByteArray("}").repeated(kMaxNesting + 1);
        const QList<std::pair<const char*, QByteArray>> rows{
            {"plain", "{\"a\":1,\"b\":\"x\",\"c\":1.5,\"d\":true,\"e\":null,\"f\":{\"g\":[]}}"},
            {"empty", "  { }  "},
            {"spaces", " {\n\"a\" :\t-0.0 , \"b\" : { } }\r\n"},
            {"huge numbers", "{\"i\":99999999999999999999999,\"j\":-9223372036854775808,\"r\":1e999,\"s\":-1e-999}"},
            {"words", "{\"a\":NaN,\"b\":Infinity,\"c\":-Infinity,\"d\":-0}"},
            {"plus sign", "{\"d\":+5}"},
            {"repeated keys", "{\"a\":1,\"b\":2,\"a\":\"x\",\"b\":{\"c\":1}}"},
            {"escaped repeat", "{\"ab\":1,\"a\\u0062\":2,\"\\u00e9\":3,\"\xc3\xa9\":4}"},
            {"escapes", "{\"t\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}"},
            {"invalid utf-8", "{\"a\":\"\xff\xfe x\",\"\xc3\":\"\xe2\x82\"}"},
            {"nested deep", deep},
            {"too deep", tooDeep},
            {"truncated", "{\"a\":1,\"b\":\"x"},
            {"truncated escape", "{\"a\":\"\\u00"},
            {"bad escape", "{\"a\":\"\\q\"}"},
            {"number junk", "{\"a\":1.2.3}"},
            {"lone minus", "{\"a\":-}"},
            {"key not text", "{a:1}"},
            {"array", "{\"a\":[1,2]}"},
            {"trailing", "{\"a\":1}}"},
            {"not a map", "\"a\""},
        };
        for (const auto& [name, text] : rows) QTest::newRow(name) << text;
    }
    void viewReadsAsTheMap() {
        QFETCH(QByteArray, text);
        const std::optional<Map> map = decodeJson(QByteArrayView(text));
        // The rows do not say which texts are documents. decodeJson decides, and the check and the
        // view have to agree with it in both directions.
        QCOMPARE(isDocumentJson(text), map.has_value());
        QCOMPARE(JsonObject::parse(text).has_value(), map.has_value());
        if (map) QVERIFY(sameMap(throughView(text), map));
    }
    void viewReadsAsTheMapOnChangedTexts() {
        QRandomGenerator rng(29);
        const QList<QByteArray> bases{
            encodeJson(Map{{QStringLiteral("fechaHora"), Value(QStringLiteral("2026-03-01T10:00:00.000"))},
                           {QStringLiteral("cantidad"), Value(-12.5)},
                           {QStringLiteral("n"), Value(qint64(42))},
                           {QStringLiteral("nota"), Value(QStringLiteral("se\u00f1al \"a\"\n"))},
                           {QStringLiteral("antes"), Value(Map{{QStringLiteral("shots"), Value(3)},
                                                                {QStringLiteral("x"), Value(Map())}})}})
                .toUtf8(),
            QByteArray("{\"a\":true,\"b\":null,\"c\":\"\\u00e9\",\"a\":NaN}")};
        // Characters that mean something in JSON, and single bytes from beyond ASCII, so that
        // changed texts are often nearly right and sometimes not valid UTF-8.
        const char pieces[] = "{}[]\":,\\u0123456789.eE+-tfnNI \xc3\xa9\xff";
        for (int k = 0; k < 6000; ++k) {
            QByteArray t = bases.at(k % bases.size());
            const int changes = 1 + int(rng.bounded(3));
            // Stops when a cut has left nothing, as there is then no position to choose.
            for (int c = 0; c < changes && !t.isEmpty(); ++c) {
                const qsizetype at = rng.bounded(int(t.size()));
                // One of three changes at a position inside the text: cut everything from there
                // on, replace one byte, or put one in. sizeof counts the closing zero of the
                // array, and the - 1 leaves it out of the choice.
                switch (rng.bounded(3)) {
                case 0: t.truncate(at); break;
                case 1: t[at] = pieces[rng.bounded(int(sizeof pieces - 1))]; break;
                default: t.insert(at, pieces[rng.bounded(int(sizeof pieces - 1))]);
                }
            }
            const std::optional<Map> map = decodeJson(QByteArrayView(t));
            QVERIFY2(isDocumentJson(t) == map.has_value(), t.constData());
            QVERIFY2(JsonObject::parse(t).has_value() == map.has_value(), t.constData());
            if (map) QVERIFY2(sameMap(throughView(t), map), t.constData());
        }
    }
};

// The helper process of twoProcessesOnOneFile.
static int echoHelper(const QString& path, const QString& collection) {
    std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
    if (!s) return 2;
    bool done = false;
    // A ping is answered once, even if a later delivery should name it again.
    QSet<QString> answered;
    Subscription sub = s->listen(Query(collection), [&](const QuerySnapshot& snap) {
        for (const QString& id : snap.changedIds) {
            if (id == QLatin1String("quit")) done = true;
            if (id.startsWith(QLatin1String("ping")) && !answered.contains(id)) {
                answered.insert(id);
                // mid(4) cuts off "ping", so "ping2" is answered by "pong2". The write is asked
                // for inside the handler and its handle dropped; closing the store at the end
                // still sends it.
                s->set(Store::doc(collection, QStringLiteral("pong") + id.mid(4)),
                       {{QStringLiteral("from"), Value(id)}});
            }
        }
    });
    // Flushed because the parent waits for this line before it writes its pings.
    QTextStream(stdout) << "ready\n" << Qt::flush;
    QElapsedTimer t;
    t.start();
    // Ends by itself after 20 seconds, so that a helper whose parent has failed does not stay
    // behind. qWait keeps the event loop turning, without which no delivery would arrive.
    while (!done && t.elapsed() < 20000)
        QTest::qWait(20);
    sub.cancel();
    // The codes tell the parent what happened: 2 for a store that did not open, 3 for a time-out,
    // 0 for a proper "quit".
    return done ? 0 : 3;
}

// Writes into a store file on the commands read from stdin, answering "done" after each:
// "one" one write, "burst" thirty commits in a row, "checkpoint" a checkpoint that empties
// the write-ahead log and then one write.
int writeHelper(const QString& path, const QString& collection) {
    const std::shared_ptr<Store> s = openStore(Backend::Sqlite, path);
    if (!s) return 2;
    const CollectionRef c(collection);
    QTextStream in(stdin);
    // Gives the checkpoint writes their ids: the first is "c", the second "d", as the parent
    // expects them.
    int checkpoints = 0;
    auto write = [&](const QString& id, int n) {
        return waitWrite(s->set(c.doc(id), {{QStringLiteral("n"), Value(n)}})).ok();
    };
    for (QString line; in.readLineInto(&line);) {
        bool ok = true;
        if (line == QLatin1String("one")) {
            ok = write(QStringLiteral("a"), 0);
        } else if (line == QLatin1String("burst")) {
            for (int i = 0; i < 30 && ok; ++i)
                ok = write(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')), i);
        } else if (line == QLatin1String("checkpoint")) {
            const QString name = QStringLiteral("checkpoint");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                QSqlQuery q(db);
                ok = db.open() && q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() &&
                     q.value(0).toInt() == 0 && QFileInfo(path + QStringLiteral("-wal")).size() == 0;
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            ok = ok && write(QString(QLatin1Char(char('c' + checkpoints++))), 0);
        } else {
            ok = false;
        }
        // Ends without "done". The parent sees the process stop and fails on the missing line.
        if (!ok) return 4;
        QTextStream(stdout) << "done\n" << Qt::flush;
    }
    return 0;
}

// Opens a store file and prints why it could not be opened (run in a private mount namespace
// where the file's folder is mounted read-only).
int openHelper(const QString& path) {
    QString error;
    const std::shared_ptr<Store> s = openStore(Backend::Sqlite, path, &error);
    // The reason goes to standard output, where the parent reads it.
    std::fprintf(stdout, "%s\n", s ? "opened" : qPrintable(error));
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Looked at before any test class runs, since QtTest would stop on options it does not know.
    if (argc == 3 && QByteArray(argv[1]) == "--open-helper") return openHelper(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--write-helper")
        return writeHelper(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && QByteArray(argv[1]) == "--echo-helper")
        return echoHelper(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // qExec returns the number of failures, and OR-ing keeps the status non-zero once any class
    // had one.
    int status = 0;
    {
        // Each class gets a block of its own, so its object and temporary folder are gone before
        // the next one starts.
        TestStoredForm t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestStoreContract t(Backend::Sqlite);
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestListenOptions t(Backend::Sqlite);
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSqliteStore t;
        status |= QTest::qExec(&t, argc, argv);
    }
    // The server cases may be left out only when no server was named; named, they must pass.
    if (pgUri().isEmpty()) {
        // Said on standard error, so that a run without the server is not taken for a full one.
        // The status is that of the classes that did run.
        std::fprintf(stderr, "PostgreSQL cases skipped: DRAVONT_TEST_PG_URI is not set\n");
        return status;
    }
    {
        TestStoreContract t(Backend::Postgres);
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestListenOptions t(Backend::Postgres);
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPostgresStore t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_docstore.moc"
