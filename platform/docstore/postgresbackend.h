#pragma once

#include "sqlbackend.h"

#include <QObject>
#include <mutex>
#include <vector>

namespace docstore {

// The shared store: a PostgreSQL server named by a connection URI. A trigger notifies the
// changed collection; a second connection listens, so a notice never waits behind a query.
class PostgresBackend final : public QObject, public SqlBackend {
    Q_OBJECT
public:
    explicit PostgresBackend(QString uri);
    ~PostgresBackend() override;
    SqlStatus open() override;
    void close() override;
    bool canReconnect() const override { return true; }
    bool othersCommitted() override;
    SqlStatus readCollection(const QString& collection, QList<StoredRow>* rows) override;
    SqlStatus changesSince(qint64 rev, QList<StoredRow>* rows) override;
    void interrupt() override;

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
    // Reads rows straight from the driver's connection as they arrive (see PgLib).
    SqlStatus rawRows(void* conn, const QByteArray& sql, const QByteArray& param, bool withCollection,
                      QList<StoredRow>* rows);

    QString m_uri;
    QString m_listenName;
    QSqlDatabase m_listen;
    bool m_noticed = false;
    // The sockets of both connections while they are open, for interrupt().
    std::mutex m_socketsLock;
    std::vector<int> m_sockets;
    void noteSockets();
};

} // namespace docstore
