#include "base_pg.h"

#include <docstore/sqlbackend.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

namespace {

double lectura(PGconn* c, const QStringList& colecciones) {
    static const QByteArray sql = QByteArray(docstore::kReadCollectionSql).replace('?', "$1");
    QElapsedTimer t;
    t.start();
    quint64 suma = 0; // the rows' bytes added up, so that no read is left out
    for (const QString& col : colecciones) {
        const QByteArray p = col.toUtf8();
        const char* valores[] = {p.constData()};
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

void imprimir(const char* que, QList<double> v, const char* unidad) {
    std::sort(v.begin(), v.end());
    std::printf("  %-40s median %8.2f%s   range %.2f-%.2f%s\n", que, v.at(v.size() / 2), unidad, v.first(), v.last(),
                unidad);
}

} // namespace

void compararConLibpq(const QString& uri, const QStringList& colecciones, int rondas,
                      const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore) {
    PGconn* c = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) qFatal("libpq: %s", PQerrorMessage(c));
    QList<double> carga, store, base, ratioCarga, ratioStore;
    for (int i = 0; i < rondas; ++i) {
        carga << cargaCompleta();
        store << lecturasStore();
        base << lectura(c, colecciones);
        ratioCarga << carga.last() / base.last();
        ratioStore << store.last() / base.last();
    }
    PQfinish(c);
    std::printf("  beside libpq binary reads of the same queries, %d alternating rounds:\n", rondas);
    imprimir("libpq, binary results", base, " ms");
    imprimir("full load", carga, " ms");
    imprimir("  ratio", ratioCarga, "x");
    imprimir("the store client's reads", store, " ms");
    imprimir("  ratio", ratioStore, "x");
    std::fflush(stdout);
}
