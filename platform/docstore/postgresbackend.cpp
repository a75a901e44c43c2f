#include "postgresbackend.h"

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

const QStringList kTables = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    // text, not jsonb: jsonb would reorder the keys. "C" collation: ids compare as written.
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_documents (collection TEXT COLLATE \"C\" NOT NULL, "
                   "id TEXT COLLATE \"C\" NOT NULL, data TEXT, rev BIGINT NOT NULL, "
                   "deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (collection, id))"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS docstore_documents_rev ON docstore_documents (rev)"),
    QStringLiteral("CREATE OR REPLACE FUNCTION docstore_notify() RETURNS trigger LANGUAGE plpgsql AS $$ "
                   "BEGIN PERFORM pg_notify('docstore_changes', NEW.collection); RETURN NULL; END $$"),
    QStringLiteral(
        "CREATE OR REPLACE TRIGGER docstore_documents_notify AFTER INSERT OR UPDATE ON docstore_documents "
        "FOR EACH ROW EXECUTE FUNCTION docstore_notify()"),
    QStringLiteral("INSERT INTO docstore_meta (key, value) VALUES ('format', '1') ON CONFLICT DO NOTHING"),
};

// The shared reads with libpq's numbered parameter.
QByteArray numbered(const char* sql) {
    return QByteArray(sql).replace('?', "$1");
}

// A result of the direct reads, cleared when it goes.
struct PgResult {
    const PgLib* lib;
    void* res;
    ~PgResult() {
        if (res) lib->clear(res);
    }
};

} // namespace

PostgresBackend::PostgresBackend(QString uri)
    : m_uri(std::move(uri))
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
    db.setConnectOptions(p.options);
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
    if (SqlStatus s = connect(m_db, m_connectionName); !s.ok()) return s;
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
    QObject::connect(driver, &QSqlDriver::notification, this, [this](const QString&) {
        m_noticed = true;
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

SqlStatus PostgresBackend::readCollection(const QString& collection, QList<StoredRow>* rows) {
    void* conn = PgLib::get() ? PgLib::handle(m_db) : nullptr;
    if (!conn) return SqlBackend::readCollection(collection, rows);
    static const QByteArray sql = numbered(kReadCollectionSql);
    SqlStatus s = rawRows(conn, sql, collection.toUtf8(), false, rows);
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
                                   bool withCollection, QList<StoredRow>* rows) {
    rows->clear();
    const PgLib* lib = PgLib::get();
    const char* values[] = {param.constData()};
    // The driver leaves the end of its last statement unread until its next one; take it first,
    // as the driver itself does.
    while (void* r = lib->getResult(conn))
        lib->clear(r);
    // One parametrised statement, its rows streamed as text and decoded while they arrive.
    if (!lib->sendQueryParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0))
        return failure(QStringLiteral("Could not read the store"),
                       QString::fromUtf8(lib->errorMessage(conn)).trimmed());
    lib->setSingleRowMode(conn); // when refused, the rows come as one result: read the same way
    const int base = withCollection ? 1 : 0;
    const int columns = withCollection ? 5 : 3;
    RowStream stream;
    QString error;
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
    if (!error.isEmpty()) return failure(QStringLiteral("Could not read the store"), error);
    stream.finish(rows, &m_unreadable);
    return {};
}

} // namespace docstore
