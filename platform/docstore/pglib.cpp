#include "pglib.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <dlfcn.h>
#include <type_traits>

namespace docstore {

namespace {

std::atomic<bool> enabled{true};

PgLib* resolve() {
    // Only the copy already loaded for the driver: its connections are the driver's.
    void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return nullptr;
    static PgLib s;
    bool ok = true;
    auto sym = [&](auto& fn, const char* name) {
        void* p = dlsym(lib, name);
        ok = ok && p;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    sym(s.sendQueryParams, "PQsendQueryParams");
    sym(s.setSingleRowMode, "PQsetSingleRowMode");
    sym(s.getResult, "PQgetResult");
    sym(s.resultStatus, "PQresultStatus");
    sym(s.ntuples, "PQntuples");
    sym(s.nfields, "PQnfields");
    sym(s.getvalue, "PQgetvalue");
    sym(s.getlength, "PQgetlength");
    sym(s.getisnull, "PQgetisnull");
    sym(s.resultErrorMessage, "PQresultErrorMessage");
    sym(s.clear, "PQclear");
    sym(s.status, "PQstatus");
    sym(s.errorMessage, "PQerrorMessage");
    sym(s.socket, "PQsocket");
    sym(s.resultErrorField, "PQresultErrorField");
    sym(s.sendPrepare, "PQsendPrepare");
    sym(s.sendQueryPrepared, "PQsendQueryPrepared");
    // Pipeline mode came with libpq 14: without it, writes go statement by statement.
    const bool piped = ok;
    sym(s.enterPipelineMode, "PQenterPipelineMode");
    sym(s.exitPipelineMode, "PQexitPipelineMode");
    sym(s.pipelineSync, "PQpipelineSync");
    if (piped && !ok) {
        s.enterPipelineMode = nullptr;
        ok = true;
    }
    // The handle stays open, as the driver's own does: the library is never unloaded under it.
    return ok ? &s : nullptr;
}

const PgLib* loaded() {
    static const PgLib* lib = resolve();
    return lib;
}

} // namespace

const PgLib* PgLib::get() {
    if (!enabled.load(std::memory_order_relaxed)) return nullptr;
    return loaded();
}

int PgLib::socketOf(const QSqlDatabase& db) {
    const PgLib* lib = loaded();
    void* conn = lib ? handle(db) : nullptr;
    return conn ? lib->socket(conn) : -1;
}

void PgLib::setEnabled(bool on) {
    enabled.store(on, std::memory_order_relaxed);
}

void* PgLib::handle(const QSqlDatabase& db) {
    if (!db.isOpen()) return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver's QVariant names the struct behind libpq's PGconn typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<void* const*>(h.constData());
}

} // namespace docstore
