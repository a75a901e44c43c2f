#pragma once

#include <QSqlDatabase>

namespace docstore {

// Direct reads from the libpq that Qt's PostgreSQL driver itself uses (found in the process,
// never loaded anew). Reading a large collection through QSqlQuery costs about twice what
// the server takes to send it; this reads the rows as UTF-8 straight from the library, as
// they arrive. Null when the driver's library cannot be used this way; callers then read
// through QSqlQuery.
//
// The pointer types follow libpq's documented C interface: connections and results are
// opaque, status enums are C ints.
struct PgLib {
    int (*sendQueryParams)(void* conn, const char* command, int nParams, const unsigned int* paramTypes,
                           const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                           int resultFormat);
    int (*setSingleRowMode)(void* conn);
    void* (*getResult)(void* conn);
    int (*resultStatus)(const void* res);
    int (*ntuples)(const void* res);
    int (*nfields)(const void* res);
    char* (*getvalue)(const void* res, int row, int col);
    int (*getlength)(const void* res, int row, int col);
    int (*getisnull)(const void* res, int row, int col);
    char* (*resultErrorMessage)(const void* res);
    void (*clear)(void* res);
    int (*status)(const void* conn);
    char* (*errorMessage)(const void* conn);
    int (*socket)(const void* conn);
    char* (*resultErrorField)(const void* res, int fieldcode);
    // Pipeline mode: statements sent without waiting for each answer, one sync for all.
    // enterPipelineMode is null when the library has none.
    int (*enterPipelineMode)(void* conn);
    int (*exitPipelineMode)(void* conn);
    int (*pipelineSync)(void* conn);
    int (*sendPrepare)(void* conn, const char* name, const char* query, int nParams, const unsigned int* paramTypes);
    int (*sendQueryPrepared)(void* conn, const char* name, int nParams, const char* const* paramValues,
                             const int* paramLengths, const int* paramFormats, int resultFormat);

    static constexpr int kTuplesOk = 2;     // PGRES_TUPLES_OK
    static constexpr int kSingleTuple = 9;  // PGRES_SINGLE_TUPLE
    static constexpr int kConnectionOk = 0; // CONNECTION_OK
    static constexpr int kCommandOk = 1;    // PGRES_COMMAND_OK
    static constexpr int kPipelineSync = 10;    // PGRES_PIPELINE_SYNC
    static constexpr int kDiagSqlState = 'C';   // PG_DIAG_SQLSTATE

    static const PgLib* get();
    // The connection of an open QPSQL database, or null. The driver keeps owning it.
    static void* handle(const QSqlDatabase& db);
    // The socket of an open QPSQL database (-1 when none), whether or not get() is on.
    static int socketOf(const QSqlDatabase& db);
    // Off: get() answers null, so reads go through QSqlQuery (tests compare both paths).
    static void setEnabled(bool on);
};

} // namespace docstore
