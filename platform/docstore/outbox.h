#pragma once

#include "documentrules.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace docstore {

// Writes waiting for the shared server, kept in a small SQLite file of this device so that
// they survive the program's end: each with the write id the server records when it applies
// the write (so a write sent again after its answer was lost is applied once). Lives on the
// store's worker thread.
class Outbox {
public:
    struct Entry {
        qint64 seq = 0;
        QString writeId;
        QList<WriteOp> ops;
    };

    Outbox() = default;
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Opens (or creates, readable by its owner only) the file; an error text when it cannot.
    QString open(const QString& file);
    // The kept writes in the order they were made.
    QList<Entry> load();
    // Keeps a write; its sequence number (0 when it could not be kept).
    qint64 add(const QString& writeId, const QList<WriteOp>& ops);
    void remove(qint64 seq);

    // The stored text of writes and back (markers included); none when the text is not one.
    static QString encodeOps(const QList<WriteOp>& ops);
    static std::optional<QList<WriteOp>> decodeOps(const QString& text);

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace docstore
