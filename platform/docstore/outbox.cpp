/*
 * Keeps unsent writes in one SQLite table, a row per write, with the write's operations as a
 * single JSON text. Adding encodes the operations and gives back the row's sequence number,
 * loading decodes the rows in that order, and removing takes the same number. Delete and increment
 * markers travel through the JSON as small tagged maps, swapped in before encoding and swapped
 * back after decoding. The file must be opened first: until then loading gives an empty list,
 * adding gives 0 and removing does nothing.
 */
#include "outbox.h"

#include "json.h"
#include "sqlitebackend.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace docstore {

namespace {

// A marker stands in the kept text as a map under this key, which no document uses.
const QString kMarkerKey = QStringLiteral("\u0001docstore");
const QString kBy = QStringLiteral("by");

// Recurses into nested maps, so a marker at any level is replaced. An increment by 2 under "n"
// becomes a map under "n" holding "increment" at the marker key and 2 at kBy.
Map markersToMaps(const Map& m) {
    Map out;
    out.reserve(m.size());
    for (const auto& [key, v] : m) {
        if (v.isDeleteField())
            out.insert(key, Map{{kMarkerKey, QStringLiteral("delete")}});
        else if (v.isIncrement())
            out.insert(key, Map{{kMarkerKey, QStringLiteral("increment")}, {kBy, Value(v.incrementDelta())}});
        else if (v.isMap())
            out.insert(key, markersToMaps(v.toMap()));
        else
            out.insert(key, v);
    }
    return out;
}

// The inverse of markersToMaps. A map without a marker text known here is taken as ordinary data
// and searched further down.
Map mapsToMarkers(const Map& m) {
    Map out;
    out.reserve(m.size());
    for (const auto& [key, v] : m) {
        if (!v.isMap()) {
            out.insert(key, v);
            continue;
        }
        const Map& inner = v.toMap();
        const Value* marker = inner.find(kMarkerKey);
        if (marker && marker->toString() == QLatin1String("delete"))
            out.insert(key, Value::deleteField());
        else if (marker && marker->toString() == QLatin1String("increment"))
            out.insert(key, Value::increment(inner.value(kBy).toDouble()));
        else
            out.insert(key, mapsToMarkers(inner));
    }
    return out;
}

} // namespace

Outbox::~Outbox() {
    if (m_db.isValid()) {
        m_db.close();
        // Qt wants no handle left on a connection when it is removed, so the member lets go of it
        // first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

QString Outbox::open(const QString& file) {
    SqliteBackend::makeFolder(file);
    if (!QFileInfo::exists(file)) {
        QFile f(file); // made empty first, so that it never exists readable by others
        // NewOnly makes this fail if the file has appeared since the check, so an existing outbox
        // is never emptied. SQLite takes an empty file as a new database.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            f.close();
    }
    // Qt registers connections by name for the whole process, so each outbox needs its own.
    m_name = QStringLiteral("docstore-outbox-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) return m_db.lastError().text();
    // AUTOINCREMENT keeps the number of a removed row from being given out again, so an old seq
    // cannot name a newer write.
    QSqlQuery q(m_db);
    // A write kept survives the program's end at once; a power cut may take the last ones.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "write_id TEXT NOT NULL, ops TEXT NOT NULL)")))
        return q.lastError().text();
    return {};
}

QList<Outbox::Entry> Outbox::load() {
    QList<Entry> out;
    if (!m_db.isOpen()) return out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT seq, write_id, ops FROM outbox ORDER BY seq"))) return out;
    while (q.next()) {
        const qint64 seq = q.value(0).toLongLong();
        std::optional<QList<WriteOp>> ops = decodeOps(q.value(2).toString());
        if (!ops) {
            // Only this entry is skipped; its row stays in the table.
            qWarning().noquote() << QStringLiteral("A kept write (%1) cannot be read and is left out.").arg(seq);
            continue;
        }
        out.append({seq, q.value(1).toString(), std::move(*ops)});
    }
    return out;
}

qint64 Outbox::add(const QString& writeId, const QList<WriteOp>& ops) {
    if (!m_db.isOpen()) return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO outbox (write_id, ops) VALUES (?, ?)"));
    q.addBindValue(writeId);
    q.addBindValue(encodeOps(ops));
    if (!q.exec()) {
        qWarning().noquote() << QStringLiteral("A write could not be kept on this device: %1").arg(q.lastError().text());
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

void Outbox::remove(qint64 seq) {
    // 0 is what add returns for a write it could not keep, so that result can be passed here
    // unchecked.
    if (!m_db.isOpen() || seq <= 0) return;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
    q.addBindValue(seq);
    q.exec();
}

QString Outbox::encodeOps(const QList<WriteOp>& ops) {
    Map all;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const WriteOp& op = ops.at(i);
        // Operations are keyed "0", "1" and so on, because the reader takes objects without
        // arrays. The kind is stored as its number, so renumbering WriteKind would change the
        // meaning of writes already kept.
        all.insert(QString::number(i), Map{{QStringLiteral("kind"), Value(int(op.kind))},
                                           {QStringLiteral("collection"), op.ref.collectionPath()},
                                           {QStringLiteral("id"), op.ref.id()},
                                           {QStringLiteral("data"), markersToMaps(op.data)}});
    }
    return encodeJson(all);
}

std::optional<QList<WriteOp>> Outbox::decodeOps(const QString& text) {
    const std::optional<Map> all = decodeJson(text);
    if (!all) return std::nullopt;
    QList<WriteOp> ops;
    // The order comes from the text, not from the keys: "10" follows "9" because encodeJson keeps
    // insertion order.
    for (const auto& [key, v] : *all) {
        const Map& m = v.toMap();
        const qint64 kind = m.value(QStringLiteral("kind")).toInt();
        // One bad operation refuses the whole text, so a write is never restored in part. The
        // range check relies on Set being the lowest kind and Check the highest.
        if (!v.isMap() || kind < int(WriteKind::Set) || kind > int(WriteKind::Check)) return std::nullopt;
        ops.append({WriteKind(kind),
                    DocumentRef(m.value(QStringLiteral("collection")).toString(), m.value(QStringLiteral("id")).toString()),
                    mapsToMarkers(m.value(QStringLiteral("data")).toMap())});
    }
    return ops;
}

} // namespace docstore
