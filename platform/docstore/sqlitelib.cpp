/*
 * Looks up the engine's functions in the SQLite library already in the process and takes the raw
 * connection pointer out of an open Qt connection, for use with them.
 */
#include "sqlitelib.h"

#include <QSqlDriver>
#include <QVariant>
#include <dlfcn.h>

namespace docstore {

namespace {

SqliteLib* resolve() {
    // Only the copy already loaded for the driver: its handles are the driver's handles.
    void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return nullptr;
    static SqliteLib s;
    bool ok = true;
    auto sym = [&](auto& fn, const char* name) {
        void* p = dlsym(lib, name);
        // One missing symbol makes get() return null, so callers need not test single functions.
        ok = ok && p;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    sym(s.prepare, "sqlite3_prepare_v2");
    sym(s.step, "sqlite3_step");
    sym(s.reset, "sqlite3_reset");
    sym(s.finalize, "sqlite3_finalize");
    sym(s.columnText, "sqlite3_column_text");
    sym(s.columnBytes, "sqlite3_column_bytes");
    sym(s.columnInt64, "sqlite3_column_int64");
    sym(s.bindText, "sqlite3_bind_text");
    sym(s.bindInt64, "sqlite3_bind_int64");
    sym(s.errmsg, "sqlite3_errmsg");
    return ok ? &s : nullptr;
}

} // namespace

const SqliteLib* SqliteLib::get() {
    // The first answer, null included, holds for the whole process, so the driver must have loaded
    // the library before the first call.
    static const SqliteLib* lib = resolve();
    return lib;
}

void* SqliteLib::handle(const QSqlDatabase& db) {
    if (!db.isOpen()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    // constData() points at the stored sqlite3*, not at the database, hence the one dereference.
    return *static_cast<void* const*>(h.constData());
}

} // namespace docstore
