#include "sqlitebackend.h"

#include "sqlitelib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSqlError>
#include <QVariant>
#include <memory>

namespace docstore {

namespace {

// The documents are kept in (collection, id) order, so a collection reads as one run of pages.
// Earlier versions kept them in a rowid table, which they and this version both read and write
// alike; such a file is moved into this layout once (clusterDocuments()).
QString documentsTable(const char* name) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (collection TEXT NOT NULL, id TEXT NOT NULL, "
                          "data TEXT, rev INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
                          "PRIMARY KEY (collection, id)) WITHOUT ROWID")
        .arg(QLatin1String(name));
}
const QString kRevIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS docstore_documents_rev ON docstore_documents (rev)");

const QStringList kTables = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    documentsTable("docstore_documents"),
    kRevIndex,
    QStringLiteral("INSERT OR IGNORE INTO docstore_meta (key, value) VALUES ('format', '1')"),
};

// Whether the documents' table of the open database is a rowid table (an earlier version's).
bool rowidDocuments(QSqlQuery& q, bool* rowid) {
    if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'docstore_documents'")))
        return false;
    *rowid = q.next() && !q.value(0).toString().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    q.finish();
    return true;
}

// The store writes its file and, beside it, the files of its write-ahead log.
Error readOnly(const QString& file) {
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    if ((info.exists() && !info.isWritable()) || (folder.exists() && !folder.isWritable()))
        return Error::make(ErrorCode::Unavailable,
                           QStringLiteral("The store file %1 is read-only (the file, its folder or the disk it is "
                                          "on); this program must be able to write to it.")
                               .arg(file));
    return {};
}

QString notOurs(const QString& file) {
    return QStringLiteral(
               "The file %1 is not a store of this program, or it is damaged; it was left as it is.")
        .arg(file);
}

// Reads map the file instead of copying its pages, up to the engine's limit (2 GB): a file moved
// from the rowid layout keeps its documents past the first 256 MB, which were read page by page.
const char* const kMmapPragma = "PRAGMA mmap_size = 2147418112";

// How long a statement waits for another process's write to end.
constexpr int kBusyTimeoutMs = 15000;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The database and the files SQLite keeps beside it (which it creates with the database's
// mode) are the owner's alone.
void keepToOwner(const QString& file) {
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        if (QFileInfo(f).isFile() && QFile::permissions(f) != kOwnerOnly) QFile::setPermissions(f, kOwnerOnly);
}

} // namespace

void SqliteBackend::makeFolder(const QString& file) {
    QStringList missing;
    for (QString d = QFileInfo(file).absolutePath(); !QFileInfo::exists(d);) {
        missing.prepend(d);
        const QString parent = QFileInfo(d).absolutePath();
        if (parent == d) break;
        d = parent;
    }
    for (const QString& d : missing)
        if (!QDir().mkdir(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) return;
}

SqliteBackend::SqliteBackend(QString file, bool reader)
    : m_file(std::move(file))
    , m_reader(reader) {}

std::unique_ptr<SqlBackend> SqliteBackend::readConnection() const {
    return std::make_unique<SqliteBackend>(m_file, true);
}

SqlStatus SqliteBackend::openConnection(const QString& options) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_file);
    m_db.setConnectOptions(options + QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open())
        return {Error::make(ErrorCode::Unavailable, QStringLiteral("The store file %1 cannot be opened: %2")
                                                        .arg(m_file, m_db.lastError().text())),
                false};
    return {};
}

SqlStatus SqliteBackend::openReader() {
    // In WAL mode readers block neither one another nor the writer; the file and its log
    // exist already (the store's own connection made them).
    if (SqlStatus s = openConnection(QStringLiteral("QSQLITE_OPEN_READONLY;")); !s.ok()) return s;
    QSqlQuery q(m_db);
    if (!q.exec(QLatin1String(kMmapPragma)))
        return failure(QStringLiteral("The store file cannot be set up"), q);
    prepareStatements();
    if (SqliteLib::get()) m_rawDb = SqliteLib::handle(m_db);
    return {};
}

SqliteBackend::~SqliteBackend() = default;

void SqliteBackend::watchFiles() {
    if (!m_watch) return;
    const QStringList files = m_watch->files();
    const QStringList folders = m_watch->directories();
    const QString folder = QFileInfo(m_file).absolutePath();
    QStringList add;
    for (const QString& f : {m_file, m_file + QStringLiteral("-wal")})
        if (!files.contains(f) && QFileInfo::exists(f)) add << f;
    if (!folders.contains(folder)) add << folder;
    if (!add.isEmpty()) m_watch->addPaths(add);
}

Error SqliteBackend::checkExistingFile() {
    const QFileInfo info(m_file);
    if (!info.exists()) return {};
    if (!info.isFile()) return Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return Error::make(ErrorCode::Unavailable,
                           QStringLiteral("The store file %1 cannot be read.").arg(m_file));
    const QByteArray header = f.read(16);
    f.close();
    if (header.isEmpty()) return {}; // an empty file is a new database
    if (header != QByteArray("SQLite format 3\0", 16))
        return Error::make(ErrorCode::InvalidArgument, notOurs(m_file));

    const QString name = m_connectionName + QStringLiteral("-check");
    Error result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            result = Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
        } else {
            QSqlQuery q(db);
            QStringList tables;
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                result = Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
            } else {
                while (q.next())
                    tables << q.value(0).toString();
                if (!tables.isEmpty()) {
                    if (!tables.contains(QStringLiteral("docstore_meta")) ||
                        !tables.contains(QStringLiteral("docstore_documents")) ||
                        !q.exec(QStringLiteral("SELECT value FROM docstore_meta WHERE key = 'format'")) ||
                        !q.next() || q.value(0).toString() != QLatin1String(kFormatVersion))
                        result = Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
                }
                // Damaged pages further in are only found by reading them: a quick check reads
                // every page once (without the costlier index cross-checks).
                if (result.ok() && !tables.isEmpty() &&
                    (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next() ||
                     q.value(0).toString() != QLatin1String("ok")))
                    m_damage = Error::make(
                        ErrorCode::Internal,
                        QStringLiteral("The store file %1 is damaged (%2); nothing is read from it or written to it. "
                                       "Restore it from a backup.")
                            .arg(m_file, q.lastError().isValid() ? q.lastError().text() : q.value(0).toString()));
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

SqlStatus SqliteBackend::open() {
    if (m_reader) return openReader();
    if (Error e = readOnly(m_file); !e.ok()) return {e, false};
    if (Error e = checkExistingFile(); !e.ok()) return {e, false};
    if (!QFileInfo::exists(m_file)) {
        // Made empty first (a new database) so that it never exists readable by others.
        QFile f(m_file);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) f.close();
    }
    keepToOwner(m_file);
    if (SqlStatus s = openConnection(); !s.ok()) return s;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
        !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
        // Reads map the file instead of copying pages: a full read of a large plant is much faster.
        !q.exec(QLatin1String(kMmapPragma)))
        return failure(QStringLiteral("The store file cannot be set up"), q);
    if (!m_damage) {
        if (SqlStatus s = clusterDocuments(); !s.ok())
            qWarning("docstore: %s", qPrintable(s.error.message)); // read as it is; moved on a later open
        if (SqlStatus s = createTables(kTables); !s.ok()) return s;
    }
    prepareStatements();
    if (SqliteLib::get()) m_rawDb = SqliteLib::handle(m_db);
    m_version = std::make_unique<QSqlQuery>(m_db);
    m_version->prepare(QStringLiteral("PRAGMA data_version"));
    othersCommitted();
    keepToOwner(m_file);
    // Other processes' commits write the log: each change of it (or of the file, when a
    // checkpoint moves the log in; or of the folder, when the log is made anew) is a notice.
    m_watch = std::make_unique<QFileSystemWatcher>();
    auto changed = [this] {
        watchFiles();
        if (onNotice) onNotice();
    };
    QObject::connect(m_watch.get(), &QFileSystemWatcher::fileChanged, m_watch.get(), changed);
    QObject::connect(m_watch.get(), &QFileSystemWatcher::directoryChanged, m_watch.get(), changed);
    watchFiles();
    return {};
}

SqlStatus SqliteBackend::clusterDocuments() {
    QSqlQuery q(m_db);
    bool rowid = false;
    if (!rowidDocuments(q, &rowid) || !rowid) return {};
    // Other processes may have the file open: they wait for the writers' lock (or go on reading
    // what was committed before) and see the moved table once this commits.
    if (!beginWrite(q)) return failure(QStringLiteral("Could not start moving the documents"), q);
    if (!rowidDocuments(q, &rowid) || !rowid) { // another process moved them meanwhile
        q.exec(QStringLiteral("ROLLBACK"));
        return {};
    }
    const QStringList steps = {
        documentsTable("docstore_documents_clustered"),
        QStringLiteral("INSERT INTO docstore_documents_clustered (collection, id, data, rev, deleted) "
                       "SELECT collection, id, data, rev, deleted FROM docstore_documents ORDER BY collection, id"),
        QStringLiteral("DROP TABLE docstore_documents"),
        QStringLiteral("ALTER TABLE docstore_documents_clustered RENAME TO docstore_documents"),
        kRevIndex,
        QStringLiteral("COMMIT"),
    };
    for (const QString& sql : steps) {
        if (!q.exec(sql)) {
            const SqlStatus s = failure(QStringLiteral("Could not move the documents into (collection, id) order"), q);
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
            return s;
        }
    }
    // The log now holds the whole table: give its space back unless a reader still needs it
    // (then it is reused by later commits instead).
    q.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs));
    return {};
}

void SqliteBackend::close() {
    if (const SqliteLib* lib = SqliteLib::get()) {
        for (void** st : {&m_rawCollection, &m_rawChanges, &m_rawBegin, &m_rawEnd})
            if (*st) lib->finalize(*st);
    }
    m_rawCollection = m_rawChanges = m_rawBegin = m_rawEnd = m_rawDb = nullptr;
    m_watch.reset();
    m_version.reset();
    SqlBackend::close();
}

bool SqliteBackend::othersCommitted() {
    if (!m_version || !m_version->exec() || !m_version->next()) return false;
    const qint64 v = m_version->value(0).toLongLong();
    m_version->finish();
    const bool changed = m_dataVersion >= 0 && v != m_dataVersion;
    m_dataVersion = v;
    return changed;
}

void* SqliteBackend::rawStatement(void*& slot, const char* sql) {
    if (!slot && m_rawDb && SqliteLib::get()->prepare(m_rawDb, sql, -1, &slot, nullptr) != 0) slot = nullptr;
    return slot;
}

void SqliteBackend::rawRows(void* stmt, bool withCollection, QList<StoredRow>* rows, SqlStatus* status,
                            RowForm form) {
    const SqliteLib* lib = SqliteLib::get();
    auto text = [&](int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(lib->columnText(stmt, col)),
                                 lib->columnBytes(stmt, col));
    };
    RowStream stream(form); // decodes what was read while the engine steps on
    const int base = withCollection ? 1 : 0;
    int rc;
    while ((rc = lib->step(stmt)) == SqliteLib::kRow) {
        StoredRow r;
        if (withCollection) r.collection = text(0);
        r.id = text(base);
        r.rev = lib->columnInt64(stmt, base + 2);
        r.deleted = withCollection && lib->columnInt64(stmt, base + 3) != 0;
        const char* data = reinterpret_cast<const char*>(lib->columnText(stmt, base + 1));
        const qsizetype len = r.deleted || !data ? 0 : lib->columnBytes(stmt, base + 1);
        stream.append(std::move(r), QByteArrayView(data, len));
    }
    lib->reset(stmt);
    QList<StoredRow> read;
    stream.finish(&read, &m_unreadable);
    if (rc != SqliteLib::kDone) {
        *status = {Error::make(ErrorCode::Internal, QStringLiteral("Could not read the store: %1")
                                                        .arg(QString::fromUtf8(lib->errmsg(m_rawDb)))),
                   false};
        return;
    }
    *rows = std::move(read);
}

SqlStatus SqliteBackend::readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form) {
    if (m_damage) return SqlBackend::readCollection(collection, rows, form);
    void* st = rawStatement(m_rawCollection, kReadCollectionSql);
    if (!st) return SqlBackend::readCollection(collection, rows, form);
    rows->clear();
    const QByteArray key = collection.toUtf8();
    SqliteLib::get()->bindText(st, 1, key.constData(), int(key.size()), SqliteLib::transient());
    SqlStatus s;
    rawRows(st, false, rows, &s, form);
    for (StoredRow& r : *rows)
        r.collection = collection;
    return s;
}

bool SqliteBackend::run(void*& slot, const char* sql) {
    if (void* st = rawStatement(slot, sql)) {
        const SqliteLib* lib = SqliteLib::get();
        const int rc = lib->step(st);
        lib->reset(st);
        return rc == SqliteLib::kDone;
    }
    QSqlQuery q(m_db);
    return q.exec(QLatin1String(sql));
}

SqlStatus SqliteBackend::readCollectionAfter(const QString& collection, QList<StoredRow>* rows,
                                             qint64* before, RowForm form) {
    // The revision and the rows from one read transaction: one snapshot of the file.
    if (m_damage || !run(m_rawBegin, "BEGIN"))
        return SqlBackend::readCollectionAfter(collection, rows, before, form);
    SqlStatus s = maxRevision(before);
    if (s.ok()) s = readCollection(collection, rows, form);
    if (!run(m_rawEnd, "COMMIT")) QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    return s;
}

SqlStatus SqliteBackend::changesSince(qint64 rev, QList<StoredRow>* rows) {
    if (m_damage) return SqlBackend::changesSince(rev, rows);
    void* st = rawStatement(m_rawChanges, kChangesSql);
    if (!st) return SqlBackend::changesSince(rev, rows);
    rows->clear();
    SqliteLib::get()->bindInt64(st, 1, rev);
    SqlStatus s;
    rawRows(st, true, rows, &s);
    return s;
}

bool SqliteBackend::beginWrite(QSqlQuery& q) {
    return q.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

} // namespace docstore
