#include "postgresbackend.h"

#include "json.h"
#include "pglib.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <charconv>
#include <sys/socket.h>

namespace docstore {

namespace {

const char* kChannel = "docstore_changes";
// Advisory lock keys: one serialises writers (so revisions commit in order), one the setup.
const char* kWriteLock = "SELECT pg_advisory_xact_lock(7305118201)";
const char* kSetupLock = "SELECT pg_advisory_lock(7305118202)";
const char* kSetupUnlock = "SELECT pg_advisory_unlock(7305118202)";

// A transaction that sends its own notice names, in this setting, the revision it follows on
// from; the trigger notifies the writes of clients that do not (older ones), which take any
// notice as a wake-up.
const char* kNotifyFunction =
    "CREATE OR REPLACE FUNCTION docstore_notify() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF coalesce(current_setting('docstore.notice_from', true), '') = '' THEN "
    "PERFORM pg_notify('docstore_changes', NEW.collection); END IF; RETURN NULL; END $$";
// The writers' lock, and the revision the write follows on from. The statement may read that
// before the lock is granted, so it can be lower than the last revision when the write waited
// for another: the notice then carries that other write's rows too.
const char* kLockAndNoticeFrom = "SELECT pg_advisory_xact_lock(7305118201), set_config('docstore.notice_from', "
                                 "(SELECT COALESCE(MAX(rev), 0) FROM docstore_documents)::text, true)";
// A write's own notice, sent last in its transaction: "docstore1 FROM TO" and the rows changed
// after FROM, each as "REV DELETED BYTES-OF-COLLECTION BYTES-OF-ID BYTES-OF-DATA" and a line
// break, then the three texts. Only "docstore1 FROM" when the rows are many or large (a notice
// holds at most 8000 bytes): the receiver then reads them.
const char* kNoticeSql =
    "WITH f AS (SELECT current_setting('docstore.notice_from')::bigint AS f), "
    "c AS (SELECT collection, id, data, rev, deleted FROM docstore_documents "
    "WHERE rev > current_setting('docstore.notice_from')::bigint ORDER BY rev LIMIT 33), "
    "s AS (SELECT count(*) AS n, max(rev) AS t, string_agg(rev || ' ' || deleted || ' ' || octet_length(collection) "
    "|| ' ' || octet_length(id) || ' ' || coalesce(octet_length(data), 0) || E'\\n' || collection || id || "
    "coalesce(data, ''), '' ORDER BY rev) AS p FROM c) "
    "SELECT pg_notify('docstore_changes', 'docstore1 ' || f.f || CASE WHEN s.n = 0 THEN ' ' || f.f "
    "WHEN s.n <= 32 AND octet_length(s.p) <= 7800 THEN ' ' || s.t || E'\\n' || s.p ELSE '' END) FROM f, s";
const QByteArray kNoticeTag = QByteArrayLiteral("docstore1 ");

const QStringList kTables = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    // text, not jsonb: jsonb would reorder the keys. "C" collation: ids compare as written.
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_documents (collection TEXT COLLATE \"C\" NOT NULL, "
                   "id TEXT COLLATE \"C\" NOT NULL, data TEXT, rev BIGINT NOT NULL, "
                   "deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (collection, id))"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS docstore_documents_rev ON docstore_documents (rev)"),
    QLatin1String(kNotifyFunction),
    QStringLiteral(
        "CREATE OR REPLACE TRIGGER docstore_documents_notify AFTER INSERT OR UPDATE ON docstore_documents "
        "FOR EACH ROW EXECUTE FUNCTION docstore_notify()"),
    QStringLiteral("INSERT INTO docstore_meta (key, value) VALUES ('format', '1') ON CONFLICT DO NOTHING"),
};

// The shared statements with libpq's numbered parameters.
QByteArray numbered(const char* sql) {
    QByteArray out;
    int n = 0;
    for (const char* c = sql; *c; ++c)
        if (*c == '?')
            out += '$' + QByteArray::number(++n);
        else
            out += *c;
    return out;
}

// Reads a decimal number up to the next space or line break; false when there is none.
bool number(QByteArrayView& p, qint64* x) {
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), *x);
    if (ec != std::errc() || end == p.data()) return false;
    p = p.sliced(end - p.data());
    return true;
}

bool expect(QByteArrayView& p, char c) {
    if (p.isEmpty() || p.front() != c) return false;
    p = p.sliced(1);
    return true;
}

// A notice of a write (see kNoticeSql). False for any other text (an older client's trigger).
bool parseNotice(QByteArrayView p, qint64* from, qint64* to, QList<StoredRow>* rows, bool* carried) {
    if (!p.startsWith(kNoticeTag)) return false;
    p = p.sliced(kNoticeTag.size());
    if (!number(p, from)) return false;
    *carried = expect(p, ' ');
    if (!*carried) return p.isEmpty();
    if (!number(p, to) || *to < *from) return false;
    if (*to == *from) return p.isEmpty();
    if (!expect(p, '\n')) return false;
    while (!p.isEmpty()) {
        qint64 rev = 0, deleted = 0, lc = 0, li = 0, ld = 0;
        if (!number(p, &rev) || !expect(p, ' ') || !number(p, &deleted) || !expect(p, ' ') || !number(p, &lc) ||
            !expect(p, ' ') || !number(p, &li) || !expect(p, ' ') || !number(p, &ld) || !expect(p, '\n'))
            return false;
        if (lc < 0 || li < 0 || ld < 0 || lc + li + ld > p.size() || rev <= *from || rev > *to) return false;
        StoredRow row;
        row.collection = QString::fromUtf8(p.first(lc));
        row.id = QString::fromUtf8(p.sliced(lc, li));
        row.rev = rev;
        row.deleted = deleted != 0;
        if (!row.deleted) {
            std::optional<Map> m = decodeJson(p.sliced(lc + li, ld));
            if (!m) return false;
            row.data = std::move(*m);
        }
        p = p.sliced(lc + li + ld);
        rows->append(std::move(row));
    }
    return true;
}

// A result of the direct reads, cleared when it goes.
struct PgResult {
    const PgLib* lib;
    void* res;
    ~PgResult() {
        if (res) lib->clear(res);
    }
};

// The newest revision, the first answer of a read's pipeline: an error text when refused (the
// read after it is then not run).
QString pipelinedRevision(const PgLib* lib, void* conn, qint64* rev) {
    QString error = QStringLiteral("the server's answer cannot be read");
    // Its row may come on its own: the library keeps the single-row mode of the read before.
    while (void* r = lib->getResult(conn)) {
        const PgResult res{lib, r};
        const int status = lib->resultStatus(r);
        if (status != PgLib::kSingleTuple && status != PgLib::kTuplesOk) {
            error = QString::fromUtf8(lib->resultErrorMessage(r)).trimmed();
            if (error.isEmpty()) error = QStringLiteral("the server's answer cannot be read");
            continue;
        }
        if (lib->ntuples(r) != 1 || lib->nfields(r) != 1) continue;
        const char* v = lib->getvalue(r, 0, 0);
        if (std::from_chars(v, v + lib->getlength(r, 0, 0), *rev).ec == std::errc()) error.clear();
    }
    return error;
}

// Ends a read's pipeline: what is left of its answers up to the sync's, then out of pipeline
// mode, so that the driver can use the connection again.
void endReadPipeline(const PgLib* lib, void* conn) {
    // Each statement's answer ends with a null, the sync's does not; a broken connection
    // answers nulls (and its error) only.
    for (int ends = 0, answers = 0; ends < 3 && answers < 16; ++answers) {
        void* r = lib->getResult(conn);
        if (!r) {
            ++ends;
            continue;
        }
        const int status = lib->resultStatus(r);
        lib->clear(r);
        if (status == PgLib::kPipelineSync) break;
    }
    lib->exitPipelineMode(conn);
}

} // namespace

PostgresBackend::PostgresBackend(QString uri, bool reader)
    : m_uri(std::move(uri))
    , m_reader(reader)
    , m_listenName(m_connectionName + QStringLiteral("-listen")) {}

PostgresBackend::~PostgresBackend() {
    PostgresBackend::close();
}

QString PostgresBackend::parseUri(const QString& uri, Params* p) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return QStringLiteral("The store URI is not a postgresql:// URI.");
    p->host = url.host();
    p->port = url.port(5432);
    p->user = url.userName(QUrl::FullyDecoded);
    p->password = url.password(QUrl::FullyDecoded);
    p->database = url.path(QUrl::FullyDecoded).mid(1);
    // Options go to the driver as key=value words: only plain words are let through.
    static const QRegularExpression plainKey(QStringLiteral("^[a-z_]+$"));
    static const QRegularExpression plainValue(QStringLiteral("^[A-Za-z0-9_.:/@+-]*$"));
    QStringList options;
    QSet<QString> named;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!plainKey.match(key).hasMatch() || !plainValue.match(value).hasMatch())
            return QStringLiteral("The store URI has an option that cannot be used: %1.").arg(key);
        if (key == QLatin1String("statement_timeout")) {
            bool ok = false;
            p->statementTimeoutMs = value.toInt(&ok);
            if (!ok || p->statementTimeoutMs < 0)
                return QStringLiteral("The store URI's statement_timeout is not a number of milliseconds.");
            continue;
        }
        named.insert(key);
        options << key + QLatin1Char('=') + value;
    }
    // An unreachable server fails the open within a bounded time, and a server that goes
    // silent (a cut cable, not a refusal) is found within seconds instead of TCP's minutes:
    // probes on an idle connection, and unacknowledged data given up after a time.
    const std::pair<const char*, const char*> defaults[] = {
        {"connect_timeout", "5"},  {"keepalives", "1"},       {"keepalives_idle", "10"},
        {"keepalives_interval", "3"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "20000"},
    };
    for (const auto& [key, value] : defaults)
        if (!named.contains(QLatin1String(key))) options << QLatin1String(key) + QLatin1Char('=') + QLatin1String(value);
    p->options = options.join(QLatin1Char(';'));
    return {};
}

SqlStatus PostgresBackend::connect(QSqlDatabase& db, const QString& name) {
    Params p;
    if (const QString e = parseUri(m_uri, &p); !e.isEmpty())
        return {Error::make(ErrorCode::InvalidArgument, e), false};
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setDatabaseName(p.database);
    // Read connections name themselves, so that the server's activity list tells them apart.
    db.setConnectOptions(m_reader && !p.options.contains(QLatin1String("application_name="))
                             ? p.options + QStringLiteral(";application_name=docstore_reader")
                             : p.options);
    if (!db.open()) {
        // The driver's text names the host; it never holds the password.
        const QString why = db.lastError().databaseText().trimmed();
        return {Error::make(ErrorCode::Unavailable,
                            QStringLiteral("The store server cannot be reached: %1").arg(why)),
                true};
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages TO warning"));
    // No statement waits for ever (a lock held by a stuck client, a server that stalls).
    q.exec(QStringLiteral("SET statement_timeout = %1").arg(p.statementTimeoutMs));
    return {};
}

SqlStatus PostgresBackend::open() {
    close();
    m_prepared = {}; // a new connection holds none
    if (SqlStatus s = connect(m_db, m_connectionName); !s.ok()) return s;
    if (m_reader) { // the tables are the store connection's to set up
        prepareStatements();
        noteSockets();
        return {};
    }
    {
        QSqlQuery q(m_db);
        if (!q.exec(QLatin1String(kSetupLock)))
            return failure(QStringLiteral("Could not set up the store"), q);
        QString format;
        if (q.exec(QStringLiteral("SELECT value FROM docstore_meta WHERE key = 'format'")) && q.next())
            format = q.value(0).toString();
        SqlStatus s;
        if (format.isEmpty())
            s = createTables(kTables);
        else if (format != QLatin1String(kFormatVersion))
            s = {Error::make(
                     ErrorCode::InvalidArgument,
                     QStringLiteral("The store server holds data of another format (%1).").arg(format)),
                 false};
        // A store set up by an older client: its trigger learns to leave the writes that send
        // their own notice alone. Where this user may not replace it, both notices go out.
        if (s.ok() && !format.isEmpty() && q.exec(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = 'docstore_notify'")) &&
            q.next() && !q.value(0).toString().contains(QLatin1String("docstore.notice_from")))
            q.exec(QLatin1String(kNotifyFunction));
        // The ids of applied writes, kept apart from the documents; ids left over from writes
        // whose answer never came are dropped after a month.
        if (s.ok() &&
            (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_writes (id TEXT COLLATE \"C\" PRIMARY KEY, "
                                    "at TIMESTAMPTZ NOT NULL DEFAULT now())")) ||
             !q.exec(QStringLiteral("DELETE FROM docstore_writes WHERE at < now() - interval '30 days'"))))
            s = failure(QStringLiteral("Could not set up the store"), q);
        q.exec(QLatin1String(kSetupUnlock));
        if (!s.ok()) return s;
    }
    if (SqlStatus s = connect(m_listen, m_listenName); !s.ok()) return s;
    QSqlDriver* driver = m_listen.driver();
    m_notices.clear();
    QObject::connect(driver, &QSqlDriver::notification, this,
                     [this](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
                         m_noticed = true;
                         noteNotice(payload.toString());
                         if (onNotice) onNotice();
                     });
    if (!driver->subscribeToNotification(QLatin1String(kChannel)))
        return {Error::make(ErrorCode::Unavailable,
                            QStringLiteral("The store server does not deliver change notices.")),
                true};
    prepareStatements();
    noteSockets();
    return {};
}

std::unique_ptr<SqlBackend> PostgresBackend::readConnection() const {
    return std::make_unique<PostgresBackend>(m_uri, true);
}

void PostgresBackend::noteSockets() {
    const std::lock_guard<std::mutex> hold(m_socketsLock);
    m_sockets.clear();
    for (const QSqlDatabase* db : {&m_db, &m_listen})
        if (const int fd = PgLib::socketOf(*db); fd >= 0) m_sockets.push_back(fd);
}

void PostgresBackend::interrupt() {
    // shutdown() wakes a call blocked on the socket (close() from another thread would not);
    // the descriptors stay the connection's until close() below forgets them first.
    const std::lock_guard<std::mutex> hold(m_socketsLock);
    for (const int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

void PostgresBackend::close() {
    {
        const std::lock_guard<std::mutex> hold(m_socketsLock);
        m_sockets.clear();
    }
    if (m_listen.isValid()) {
        m_listen.close();
        m_listen = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_listenName);
    }
    SqlBackend::close();
}

bool PostgresBackend::othersCommitted() {
    const bool n = m_noticed;
    m_noticed = false;
    return n;
}

void PostgresBackend::noteNotice(const QString& payload) {
    Notice n;
    const QByteArray bytes = payload.toUtf8();
    bool carried = false;
    n.carried = parseNotice(bytes, &n.from, &n.to, &n.rows, &carried) && carried;
    if (!n.carried) n.rows.clear();
    // Nothing but "read the changes" is kept once such a notice is waiting.
    if (!m_notices.empty() && !m_notices.back().carried) return;
    m_notices.push_back(std::move(n));
}

bool PostgresBackend::noticedChanges(qint64 since, QList<StoredRow>* rows, qint64* upTo) {
    rows->clear();
    qint64 at = since;
    bool followOn = true;
    for (Notice& n : m_notices) {
        if (!followOn) break;
        if (!n.carried) {
            followOn = false;
        } else if (n.to <= at) { // already held (this client's own write, or read meanwhile)
        } else if (n.from <= at) { // the rows after what is held
            for (StoredRow& r : n.rows)
                if (r.rev > at) rows->append(std::move(r));
            at = n.to;
        } else { // a gap (a notice lost)
            followOn = false;
        }
    }
    m_notices.clear();
    *upTo = at;
    if (!followOn) rows->clear();
    return followOn;
}

bool PostgresBackend::beginWrite(QSqlQuery& q) {
    // One round trip: the transaction and the writers' lock.
    if (q.exec(QStringLiteral("BEGIN; ") + QLatin1String(kWriteLock))) return true;
    QSqlQuery r(m_db);
    r.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool PostgresBackend::connectionGone() {
    if (!m_db.isValid() || !m_db.isOpen()) return true;
    if (const PgLib* lib = PgLib::get()) {
        void* conn = PgLib::handle(m_db);
        if (conn && lib->status(conn) != PgLib::kConnectionOk) return true;
    }
    QSqlQuery probe(m_db);
    if (probe.exec(QStringLiteral("SELECT 1"))) return false;
    // Inside a failed transaction the probe is refused too: leave the transaction and ask again.
    QSqlQuery r(m_db);
    r.exec(QStringLiteral("ROLLBACK"));
    return !probe.exec(QStringLiteral("SELECT 1"));
}

SqlStatus PostgresBackend::readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form) {
    void* conn = PgLib::get() ? PgLib::handle(m_db) : nullptr;
    if (!conn) return SqlBackend::readCollection(collection, rows, form);
    static const QByteArray sql = numbered(kReadCollectionSql);
    SqlStatus s = rawRows(conn, sql, collection.toUtf8(), false, rows, nullptr, form);
    for (StoredRow& r : *rows)
        r.collection = collection;
    return s;
}

SqlStatus PostgresBackend::readCollectionAfter(const QString& collection, QList<StoredRow>* rows,
                                               qint64* before, RowForm form) {
    const PgLib* lib = PgLib::get();
    void* conn = lib && lib->enterPipelineMode ? PgLib::handle(m_db) : nullptr;
    if (!conn) return SqlBackend::readCollectionAfter(collection, rows, before, form);
    static const QByteArray sql = numbered(kReadCollectionSql);
    SqlStatus s = rawRows(conn, sql, collection.toUtf8(), false, rows, before, form);
    for (StoredRow& r : *rows)
        r.collection = collection;
    return s;
}

SqlStatus PostgresBackend::changesSince(qint64 rev, QList<StoredRow>* rows) {
    void* conn = PgLib::get() ? PgLib::handle(m_db) : nullptr;
    if (!conn) return SqlBackend::changesSince(rev, rows);
    static const QByteArray sql = numbered(kChangesSql);
    return rawRows(conn, sql, QByteArray::number(rev), true, rows);
}

SqlStatus PostgresBackend::rawRows(void* conn, const QByteArray& sql, const QByteArray& param,
                                   bool withCollection, QList<StoredRow>* rows, qint64* before,
                                   RowForm form) {
    rows->clear();
    const PgLib* lib = PgLib::get();
    const char* values[] = {param.constData()};
    // The driver leaves the end of its last statement unread until its next one; take it first,
    // as the driver itself does.
    while (void* r = lib->getResult(conn))
        lib->clear(r);
    QString error;
    if (before) {
        const bool piped = lib->enterPipelineMode(conn);
        const bool sent = piped &&
                          lib->sendQueryParams(conn, kMaxRevisionSql, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                          lib->sendQueryParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        // What was sent is synced in any case: the server answers nothing before the sync.
        if (!(piped && lib->pipelineSync(conn) && sent)) {
            const QString sendError = QString::fromUtf8(lib->errorMessage(conn)).trimmed();
            if (piped) endReadPipeline(lib, conn);
            return failure(QStringLiteral("Could not read the store"), sendError);
        }
        error = pipelinedRevision(lib, conn, before);
    } else if (!lib->sendQueryParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0)) {
        // One parametrised statement, its rows streamed as text and decoded while they arrive.
        return failure(QStringLiteral("Could not read the store"),
                       QString::fromUtf8(lib->errorMessage(conn)).trimmed());
    }
    lib->setSingleRowMode(conn); // when refused, the rows come as one result: read the same way
    const int base = withCollection ? 1 : 0;
    const int columns = withCollection ? 5 : 3;
    RowStream stream(form);
    // Every result is taken, also after an error, so the connection is ready for the next statement.
    while (void* r = lib->getResult(conn)) {
        const PgResult res{lib, r};
        if (!error.isEmpty()) continue;
        const int status = lib->resultStatus(r);
        if (status != PgLib::kSingleTuple && status != PgLib::kTuplesOk) {
            // The server's or the library's own text: it never holds the password.
            error = QString::fromUtf8(lib->resultErrorMessage(r)).trimmed();
            if (error.isEmpty()) error = QStringLiteral("the server's answer cannot be read");
            continue;
        }
        const int n = lib->ntuples(r);
        if (n > 0 && lib->nfields(r) != columns) {
            error = QStringLiteral("the server answered with other columns");
            continue;
        }
        auto text = [&](int row, int col) {
            return QString::fromUtf8(lib->getvalue(r, row, col), lib->getlength(r, row, col));
        };
        auto integer = [&](int row, int col) {
            const char* v = lib->getvalue(r, row, col);
            qint64 x = 0;
            std::from_chars(v, v + lib->getlength(r, row, col), x);
            return x;
        };
        for (int i = 0; i < n; ++i) {
            StoredRow row;
            if (withCollection) row.collection = text(i, 0);
            row.id = text(i, base);
            row.rev = integer(i, base + 2);
            row.deleted = withCollection && integer(i, base + 3) != 0;
            stream.append(std::move(row),
                          QByteArrayView(lib->getvalue(r, i, base + 1), lib->getlength(r, i, base + 1)));
        }
    }
    if (before) endReadPipeline(lib, conn);
    if (!error.isEmpty()) return failure(QStringLiteral("Could not read the store"), error);
    stream.finish(rows, &m_unreadable);
    return {};
}

} // namespace docstore

namespace docstore {

namespace {

// One statement of a pipeline: its text, its text parameters, and what failed when it fails.
// A named one runs as the connection's prepared statement of that name (planned once); it is
// prepared first when `prepared` says it is not yet, which it then does.
struct Statement {
    QByteArray sql;
    std::vector<QByteArray> params;
    const char* what;
    const char* name = nullptr;
    bool* prepared = nullptr;
};

// Sends the statements as one pipeline with one sync and reads every answer. The index of the
// first statement that failed (-1: none), its SQLSTATE and text. The connection is left out of
// pipeline mode, ready for the driver, unless it broke.
int runPipeline(const PgLib* lib, void* conn, const std::vector<Statement>& statements, QByteArray* state,
                QString* message) {
    // The driver leaves the end of its last statement unread until its next one; take it first.
    while (void* r = lib->getResult(conn))
        lib->clear(r);
    auto libraryText = [&] { *message = QString::fromUtf8(lib->errorMessage(conn)).trimmed(); };
    if (!lib->enterPipelineMode(conn)) {
        libraryText();
        return 0;
    }
    // What is sent, in order: the statement, or its preparation (which answers like one).
    struct Sent {
        int statement;
        bool preparing;
    };
    std::vector<Sent> order;
    const int n = int(statements.size());
    int sent = 0;
    for (; sent < n; ++sent) {
        const Statement& st = statements[size_t(sent)];
        std::vector<const char*> values;
        for (const QByteArray& p : st.params)
            values.push_back(p.constData());
        const int np = int(values.size());
        if (st.name && !*st.prepared) {
            if (!lib->sendPrepare(conn, st.name, st.sql.constData(), np, nullptr)) break;
            order.push_back({sent, true});
            *st.prepared = true; // once per pipeline; undone below when it fails
        }
        if (!(st.name ? lib->sendQueryPrepared(conn, st.name, np, values.data(), nullptr, nullptr, 0)
                      : lib->sendQueryParams(conn, st.sql.constData(), np, nullptr, values.data(), nullptr,
                                             nullptr, 0)))
            break;
        order.push_back({sent, false});
    }
    int failed = -1;
    if (sent < n) {
        failed = sent;
        libraryText();
    }
    bool synced = false;
    if (lib->pipelineSync(conn)) {
        // Each statement's answer ends with a null; the sync's own answer ends the pipeline.
        const int answers = int(order.size());
        for (int index = 0; index <= answers;) {
            void* r = lib->getResult(conn);
            if (!r) {
                ++index; // past the last, nothing more comes: the connection broke
                continue;
            }
            const PgResult res{lib, r};
            const int status = lib->resultStatus(r);
            if (status == PgLib::kPipelineSync) {
                synced = true;
                break;
            }
            // A row may come on its own: the driver's library keeps the single-row mode of the
            // read before for the first statement of a pipeline.
            const bool ok = status == PgLib::kCommandOk || status == PgLib::kTuplesOk || status == PgLib::kSingleTuple;
            const Sent at = index < answers ? order[size_t(index)] : Sent{n - 1, false};
            if (!ok && at.preparing) *statements[size_t(at.statement)].prepared = false;
            if (failed < 0 && !ok) {
                failed = at.statement;
                const char* code = lib->resultErrorField(r, PgLib::kDiagSqlState);
                *state = code ? QByteArray(code) : QByteArray();
                *message = QString::fromUtf8(lib->resultErrorMessage(r)).trimmed();
            }
        }
    }
    if (!synced && failed < 0) {
        failed = n - 1;
        libraryText();
    }
    lib->exitPipelineMode(conn);
    if (failed >= 0 && message->isEmpty()) *message = QStringLiteral("the server's answer cannot be read");
    return failed;
}

} // namespace

SqlStatus PostgresBackend::commit(const QList<WriteOp>& ops, const QString& writeId, const QStringList& forget) {
    const PgLib* lib = PgLib::get();
    void* conn = lib && lib->enterPipelineMode ? PgLib::handle(m_db) : nullptr;
    if (!conn || m_damage) return SqlBackend::commit(ops, writeId, forget);
    return pipelinedCommit(conn, ops, writeId, forget);
}

SqlStatus PostgresBackend::pipelinedCommit(void* conn, const QList<WriteOp>& ops, const QString& writeId,
                                           const QStringList& forget) {
    static const QByteArray upsert = numbered(kUpsertSql), tombstone = numbered(kTombstoneSql);
    const PgLib* lib = PgLib::get();
    const char* starting = "Could not start a write";
    const char* recording = "Could not record a write";
    Prepared& pr = m_prepared;
    // Merges and updates start from the stored document, read inside the transaction (so the
    // statements before the reads go first), or from what this write already left of it. A
    // large write goes in parts, so that the answers waiting to be read stay small (the
    // connection blocks: with no one reading them, the server would stop reading too). Else the
    // pipeline is its own transaction: the server ends it at the sync, rolling it all back when
    // a statement fails.
    const bool reads = std::any_of(ops.begin(), ops.end(), [](const WriteOp& op) {
        return op.kind != WriteKind::Set && op.kind != WriteKind::Delete;
    });
    constexpr size_t kPart = 500;
    const size_t statements = 3 + (writeId.isEmpty() ? 0 : 1 + size_t(forget.size())) + size_t(ops.size());
    const bool own = reads || statements > kPart;
    std::vector<Statement> st;
    if (own) st.push_back({"BEGIN", {}, starting});
    st.push_back({kLockAndNoticeFrom, {}, starting, "docstore_lock", &pr.lock});
    // A write id the server already holds fails its insert: the write was applied before, and
    // nothing after it in the pipeline runs.
    int idAt = -1;
    if (!writeId.isEmpty()) {
        idAt = int(st.size());
        st.push_back({"INSERT INTO docstore_writes (id) VALUES ($1)", {writeId.toUtf8()}, recording, "docstore_id",
                      &pr.id});
        for (const QString& id : forget)
            st.push_back({"DELETE FROM docstore_writes WHERE id = $1", {id.toUtf8()}, recording, "docstore_forget",
                          &pr.forget});
    }
    auto rollback = [&](SqlStatus s) {
        if (own) {
            QSqlQuery r(m_db);
            r.exec(QStringLiteral("ROLLBACK"));
        }
        return s;
    };
    // Runs what is gathered; false (with the outcome) when a statement failed.
    SqlStatus outcome;
    auto run = [&] {
        QByteArray state;
        QString message;
        const int failed = runPipeline(lib, conn, st, &state, &message);
        if (failed < 0) {
            st.clear();
            idAt = -1;
            return true;
        }
        if (failed == idAt && state == "23505") { // unique_violation: applied before
            outcome = rollback({});
            // The ids whose answer came are forgotten all the same.
            QSqlQuery f(m_db);
            f.prepare(QStringLiteral("DELETE FROM docstore_writes WHERE id = ?"));
            for (const QString& id : forget) {
                f.addBindValue(id);
                f.exec();
            }
        } else {
            outcome = rollback(failure(QLatin1String(st[size_t(failed)].what), message));
        }
        return false;
    };
    QHash<QString, std::optional<Map>> left;
    if (reads && !run()) return outcome;
    for (const WriteOp& op : ops) {
        if (own && st.size() >= kPart && !run()) return outcome;
        const QByteArray collection = op.ref.collectionPath().toUtf8(), id = op.ref.id().toUtf8();
        if (op.kind == WriteKind::Delete) {
            if (reads) left.insert(op.ref.path(), std::nullopt);
            st.push_back({tombstone, {collection, id}, "Could not delete a document", "docstore_tombstone",
                          &pr.tombstone});
            continue;
        }
        std::optional<Map> stored;
        if (op.kind != WriteKind::Set) {
            if (auto it = left.constFind(op.ref.path()); it != left.constEnd()) {
                stored = *it;
            } else {
                std::optional<StoredRow> row;
                if (SqlStatus s = readDocument(op.ref, &row); !s.ok()) return rollback(s);
                if (row && !row->deleted) stored = std::move(row->data);
            }
        }
        if (op.kind == WriteKind::Check) {
            if (SqlStatus s = checked(op, stored); !s.ok()) return rollback(s);
            continue;
        }
        Map doc;
        if (SqlStatus s = written(op, stored, &doc); !s.ok()) return rollback(s);
        st.push_back({upsert, {collection, id, encodeJson(doc).toUtf8()}, "Could not write a document",
                      "docstore_upsert", &pr.upsert});
        if (reads) left.insert(op.ref.path(), std::move(doc));
    }
    st.push_back({kNoticeSql, {}, "Could not commit a write", "docstore_notice", &pr.notice});
    if (own) st.push_back({"COMMIT", {}, "Could not commit a write"});
    if (!run()) return outcome;
    return {};
}

} // namespace docstore
