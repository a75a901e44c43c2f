#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

namespace docstore {

// Direct row reads from the SQLite library that Qt's driver itself uses (found in the
// process, never loaded anew). Reading a large collection through QSqlQuery costs about
// two microseconds a row, more than the engine takes for the whole row; this reads the
// rows as UTF-8 straight from the engine. Null when the driver's library cannot be used
// this way; callers then read through QSqlQuery.
struct SqliteLib {
    int (*prepare)(void* db, const char* sql, int bytes, void** stmt, const char** tail);
    int (*step)(void* stmt);
    int (*reset)(void* stmt);
    int (*finalize)(void* stmt);
    const unsigned char* (*columnText)(void* stmt, int col);
    int (*columnBytes)(void* stmt, int col);
    qint64 (*columnInt64)(void* stmt, int col);
    int (*bindText)(void* stmt, int index, const char* text, int bytes, void (*destructor)(void*));
    int (*bindInt64)(void* stmt, int index, qint64 value);
    const char* (*errmsg)(void* db);

    static constexpr int kRow = 100;
    static constexpr int kDone = 101;
    static void (*transient())(void*) { return reinterpret_cast<void (*)(void*)>(intptr_t(-1)); }

    static const SqliteLib* get();
    // The engine's handle of an open QSQLITE connection, or null.
    static void* handle(const QSqlDatabase& db);
};

} // namespace docstore
