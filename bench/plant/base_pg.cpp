/*
 * Times a plain libpq read of the given collections and hands it, as the baseline, to
 * compararPorRondas together with the caller's timing functions. One connection is opened before
 * the rounds and closed after them, so connecting is in no baseline figure. A failed connection or
 * query ends the program through qFatal.
 */
#include "base_pg.h"
#include "rondas.h"

#include <docstore/sqlbackend.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>

namespace {

double lectura(PGconn* c, const QStringList& colecciones) {
    // libpq takes numbered placeholders, so the ? of the store's query becomes $1; this is done
    // once, before the timer starts.
    static const QByteArray sql = QByteArray(docstore::kReadCollectionSql).replace('?', "$1");
    QElapsedTimer t;
    t.start();
    quint64 suma = 0; // the rows' bytes added up, so that no read is left out
    for (const QString& col : colecciones) {
        const QByteArray p = col.toUtf8();
        const char* valores[] = {p.constData()};
        // The null lengths and formats send the name as null-terminated text; the final 1 asks for
        // binary results.
        PGresult* r = PQexecParams(c, sql.constData(), 1, nullptr, valores, nullptr, nullptr, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) qFatal("libpq: %s", PQresultErrorMessage(r));
        const int n = PQntuples(r), campos = PQnfields(r);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < campos; ++j) {
                const char* v = PQgetvalue(r, i, j);
                for (int k = 0, l = PQgetlength(r, i, j); k < l; ++k) suma += quint8(v[k]);
            }
        PQclear(r);
    }
    if (suma == 1) std::printf("%llu\n", static_cast<unsigned long long>(suma));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

void compararConLibpq(const QString& uri, const QStringList& colecciones, int rondas,
                      const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                      const std::function<double()>& lecturasJuntas) {
    static const NombreBase libpq{"against libpq binary reads of the same queries", "libpq, binary results", "libpq"};
    PGconn* c = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) qFatal("libpq: %s", PQerrorMessage(c));
    // Captures c by reference, so PQfinish must wait until the rounds are over.
    const auto base = [&] { return lectura(c, colecciones); };
    compararPorRondas(rondas, libpq, base, cargaCompleta, lecturasStore, lecturasJuntas);
    PQfinish(c);
}
