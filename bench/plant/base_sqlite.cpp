#include "base_sqlite.h"

#include <docstore/sqlbackend.h>
#include <docstore/sqlitelib.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <cstdio>

using docstore::SqliteLib;

double lecturaPasosSqlite(const QString& archivo, const QStringList& colecciones) {
    const QString nombre = QStringLiteral("pasos-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    double tomado = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        const SqliteLib* lib = db.open() ? SqliteLib::get() : nullptr;
        void* h = lib ? SqliteLib::handle(db) : nullptr;
        void* st = nullptr;
        if (h) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size = 268435456")); // as the store reads
            if (lib->prepare(h, docstore::kReadCollectionSql, -1, &st, nullptr) != 0) st = nullptr;
        }
        if (st) {
            QByteArray textos; // every row's id and JSON, copied out of the engine
            qint64 revs = 0;
            QElapsedTimer t;
            t.start();
            for (const QString& c : colecciones) {
                textos.clear();
                const QByteArray clave = c.toUtf8();
                lib->bindText(st, 1, clave.constData(), int(clave.size()), SqliteLib::transient());
                while (lib->step(st) == SqliteLib::kRow) {
                    for (int col : {0, 1})
                        textos.append(reinterpret_cast<const char*>(lib->columnText(st, col)), lib->columnBytes(st, col));
                    revs += lib->columnInt64(st, 2);
                }
                lib->reset(st);
            }
            tomado = double(t.nsecsElapsed()) / 1e6;
            lib->finalize(st);
            if (revs < 0) std::printf("(negative revisions)\n"); // keeps the reads from being dropped
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return tomado;
}

namespace {

struct Cifra {
    QList<double> v;
    double mediana() const {
        QList<double> s = v;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s.at(s.size() / 2);
    }
    double menor() const { return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double mayor() const { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void imprimir(const char* que, const Cifra& c, const char* unidad) {
    std::printf("  %-52s median %8.2f%s (%.2f-%.2f)\n", que, c.mediana(), unidad, c.menor(), c.mayor());
}

} // namespace

void compararConPasosSqlite(const QString& archivo, const QStringList& colecciones, int rondas,
                            const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore) {
    Cifra carga, lecturas, pasos, rCarga, rLecturas;
    for (int i = 0; i < rondas; ++i) {
        const double c = cargaCompleta();
        const double p1 = lecturaPasosSqlite(archivo, colecciones);
        const double l = lecturasStore();
        const double p2 = lecturaPasosSqlite(archivo, colecciones);
        if (p1 <= 0 || p2 <= 0) {
            std::printf("  the step loop cannot read %s\n", qPrintable(archivo));
            return;
        }
        carga.v << c;
        lecturas.v << l;
        pasos.v << p1 << p2;
        rCarga.v << c / p1;
        rLecturas.v << l / p2;
    }
    std::printf("  %d alternating rounds against a sqlite3_step loop over the same query and file:\n", rondas);
    imprimir("full load (Nube::cargarTodo)", carga, " ms");
    imprimir("store client's reads (Store::get of each collection)", lecturas, " ms");
    imprimir("sqlite3_step loop, copying each row's texts", pasos, " ms");
    imprimir("ratio full load / step loop", rCarga, "x");
    imprimir("ratio store client's reads / step loop", rLecturas, "x");
    std::fflush(stdout);
}
