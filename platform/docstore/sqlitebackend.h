#pragma once

#include "sqlbackend.h"

namespace docstore {

// The embedded store: one SQLite file in WAL mode, which other processes may share. Their
// commits are noticed through PRAGMA data_version.
class SqliteBackend final : public SqlBackend {
public:
    explicit SqliteBackend(QString file);
    SqlStatus open() override;
    void close() override;
    bool canReconnect() const override { return false; }
    bool othersCommitted() override;

private:
    bool beginWrite(QSqlQuery& q) override;
    bool connectionGone() override { return false; }
    // A file that exists must be a store of ours (or an empty database); it is read only.
    Error checkExistingFile();

    QString m_file;
    qint64 m_dataVersion = -1;
    std::unique_ptr<QSqlQuery> m_version;
};

} // namespace docstore
