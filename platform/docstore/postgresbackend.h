#pragma once

#include "sqlbackend.h"

#include <QObject>
#include <mutex>
#include <vector>

namespace docstore {

// The shared store: a PostgreSQL server named by a connection URI. A write's own notice
// carries its rows when they are few and small (else the revision they follow on from); writes
// of older clients are notified by a trigger with the changed collection. A second connection
// listens, so a notice never waits behind a query.
class PostgresBackend final : public QObject, public SqlBackend {
    Q_OBJECT
public:
    // A reader holds one connection for whole-collection reads, and nothing else.
    explicit PostgresBackend(QString uri, bool reader = false);
    ~PostgresBackend() override;
    SqlStatus open() override;
    void close() override;
    bool canReconnect() const override { return true; }
    bool othersCommitted() override;
    SqlStatus readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form = {}) override;
    SqlStatus readCollectionAfter(const QString& collection, QList<StoredRow>* rows, qint64* before,
                                  RowForm form = {}) override;
    SqlStatus changesSince(qint64 rev, QList<StoredRow>* rows) override;
    SqlStatus commit(const QList<WriteOp>& ops, const QString& writeId, const QStringList& forget) override;
    bool noticedChanges(qint64 since, QList<StoredRow>* rows, qint64* upTo) override;
    void interrupt() override;
    std::unique_ptr<SqlBackend> readConnection() const override;

    // The connection settings of a URI, checked; an error text when it cannot be used.
    struct Params {
        QString host, user, password, database, options;
        int port = 5432;
        int statementTimeoutMs = 60000; // the URI's statement_timeout (milliseconds), ours not libpq's
    };
    static QString parseUri(const QString& uri, Params* params);

private:
    bool beginWrite(QSqlQuery& q) override;
    bool connectionGone() override;
    SqlStatus connect(QSqlDatabase& db, const QString& name);
    // Reads rows straight from the driver's connection as they arrive (see PgLib). With `before`,
    // the newest revision is read first, in one pipeline with the rows (one round trip).
    SqlStatus rawRows(void* conn, const QByteArray& sql, const QByteArray& param, bool withCollection,
                      QList<StoredRow>* rows, qint64* before = nullptr, RowForm form = {});

    // The write as one pipeline of statements (one round trip) through the driver's library.
    SqlStatus pipelinedCommit(void* conn, const QList<WriteOp>& ops, const QString& writeId,
                              const QStringList& forget);
    void noteNotice(const QString& payload);

    // A change notice as received: the revisions it covers and its rows, when it carried them.
    struct Notice {
        bool carried = false;
        qint64 from = 0, to = 0;
        QList<StoredRow> rows;
    };
    std::vector<Notice> m_notices;
    // The write's statements this connection has prepared.
    struct Prepared {
        bool lock = false, id = false, forget = false, upsert = false, tombstone = false, notice = false;
    };
    Prepared m_prepared;
    QString m_uri;
    bool m_reader = false;
    QString m_listenName;
    QSqlDatabase m_listen;
    bool m_noticed = false;
    // The sockets of both connections while they are open, for interrupt().
    std::mutex m_socketsLock;
    std::vector<int> m_sockets;
    void noteSockets();
};

} // namespace docstore
