#include "sqlitebackend.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QVariant>

namespace docstore {

namespace {

const QStringList kTables = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS docstore_documents (collection TEXT NOT NULL, id TEXT NOT NULL, "
                   "data TEXT, rev INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
                   "PRIMARY KEY (collection, id))"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS docstore_documents_rev ON docstore_documents (rev)"),
    QStringLiteral("INSERT OR IGNORE INTO docstore_meta (key, value) VALUES ('format', '1')"),
};

QString notOurs(const QString& file) {
    return QStringLiteral("The file %1 is not a store of this program, or it is damaged; it was left as it is.")
        .arg(file);
}

} // namespace

SqliteBackend::SqliteBackend(QString file) : m_file(std::move(file)) {}

Error SqliteBackend::checkExistingFile() {
    const QFileInfo info(m_file);
    if (!info.exists()) return {};
    if (!info.isFile()) return Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return Error::make(ErrorCode::Unavailable, QStringLiteral("The store file %1 cannot be read.").arg(m_file));
    const QByteArray header = f.read(16);
    f.close();
    if (header.isEmpty()) return {}; // an empty file is a new database
    if (header != QByteArray("SQLite format 3\0", 16)) return Error::make(ErrorCode::InvalidArgument, notOurs(m_file));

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
                while (q.next()) tables << q.value(0).toString();
                if (!tables.isEmpty()) {
                    if (!tables.contains(QStringLiteral("docstore_meta")) ||
                        !tables.contains(QStringLiteral("docstore_documents")) ||
                        !q.exec(QStringLiteral("SELECT value FROM docstore_meta WHERE key = 'format'")) || !q.next() ||
                        q.value(0).toString() != QLatin1String(kFormatVersion))
                        result = Error::make(ErrorCode::InvalidArgument, notOurs(m_file));
                }
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

SqlStatus SqliteBackend::open() {
    if (Error e = checkExistingFile(); !e.ok()) return {e, false};
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    if (!m_db.open())
        return {Error::make(ErrorCode::Unavailable,
                            QStringLiteral("The store file %1 cannot be opened: %2").arg(m_file, m_db.lastError().text())),
                false};
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
        return failure(QStringLiteral("The store file cannot be set up"), q);
    if (SqlStatus s = createTables(kTables); !s.ok()) return s;
    prepareStatements();
    m_version = std::make_unique<QSqlQuery>(m_db);
    m_version->prepare(QStringLiteral("PRAGMA data_version"));
    othersCommitted();
    return {};
}

void SqliteBackend::close() {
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

bool SqliteBackend::beginWrite(QSqlQuery& q) { return q.exec(QStringLiteral("BEGIN IMMEDIATE")); }

} // namespace docstore
