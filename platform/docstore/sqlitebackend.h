#pragma once

#include "sqlbackend.h"

#include <memory>

class QFileSystemWatcher;

namespace docstore {

// The embedded store: one SQLite file in WAL mode, which other processes may share. Their
// commits are noticed through PRAGMA data_version, looked at whenever the file or its
// write-ahead log changes on disk (onNotice) and on a slow poll besides.
class SqliteBackend final : public SqlBackend {
public:
    // Creates the missing folders of the store file's path, readable by their owner only
    // (the file holds password hashes).
    static void makeFolder(const QString& file);

    // A reader opens the file read-only for whole-collection reads, and nothing else.
    explicit SqliteBackend(QString file, bool reader = false);
    ~SqliteBackend() override;
    SqlStatus open() override;
    void close() override;
    bool canReconnect() const override { return false; }
    bool othersCommitted() override;
    SqlStatus readCollection(const QString& collection, QList<StoredRow>* rows, RowForm form = {}) override;
    SqlStatus readCollectionAfter(const QString& collection, QList<StoredRow>* rows, qint64* before,
                                  RowForm form = {}) override;
    SqlStatus changesSince(qint64 rev, QList<StoredRow>* rows) override;
    std::unique_ptr<SqlBackend> readConnection() const override;

private:
    bool beginWrite(QSqlQuery& q) override;
    bool connectionGone() override { return false; }
    // A file that exists must be a store of ours (or an empty database); it is read only.
    Error checkExistingFile();
    // Moves the documents of a file made by an earlier version into (collection, id) order, in
    // one transaction; a file already in that order is left as it is.
    SqlStatus clusterDocuments();
    // Watches the file, its write-ahead log (which may appear or be made anew) and its folder.
    void watchFiles();

    // Reads rows straight from the engine (see SqliteLib).
    void rawRows(void* stmt, bool withCollection, QList<StoredRow>* rows, SqlStatus* status,
                 RowForm form = {});
    void* rawStatement(void*& slot, const char* sql);
    // Runs a statement without rows (raw when the engine's library is at hand).
    bool run(void*& slot, const char* sql);
    // The file opened on this connection with the given connect options besides the busy timeout.
    SqlStatus openConnection(const QString& options = {});
    SqlStatus openReader();

    QString m_file;
    void* m_rawDb = nullptr;
    void* m_rawCollection = nullptr;
    void* m_rawChanges = nullptr;
    void* m_rawBegin = nullptr;
    void* m_rawEnd = nullptr;
    bool m_reader = false;
    qint64 m_dataVersion = -1;
    std::unique_ptr<QSqlQuery> m_version;
    std::unique_ptr<QFileSystemWatcher> m_watch;
};

} // namespace docstore
