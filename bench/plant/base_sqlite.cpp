/*
 * Reads collections by stepping a prepared statement on the SQLite handle beneath a QSqlDatabase,
 * and uses that time as the baseline for compararPorRondas. Each call opens its own read-only
 * connection, prepares the store's query once, then binds, steps and resets it per collection.
 * Opening, preparing and closing stay outside the timer. A failed open, handle or prepare leaves
 * the result at -1, which makes the comparison stop and a message appear instead of figures.
 */
#include "base_sqlite.h"
#include "rondas.h"

#include <docstore/sqlbackend.h>
#include <docstore/sqlitelib.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

using docstore::SqliteLib;

double lecturaPasosSqlite(const QString& archivo, const QStringList& colecciones) {
    // A fresh name per call keeps this connection apart from the others in Qt's global connection
    // list.
    const QString nombre = QStringLiteral("pasos-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    double tomado = -1;
    {
        // db lives in this inner block because removeDatabase below must run when no QSqlDatabase
        // still refers to the connection.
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
                // The transient marker has SQLite copy the key while binding.
                lib->bindText(st, 1, clave.constData(), int(clave.size()), SqliteLib::transient());
                while (lib->step(st) == SqliteLib::kRow) {
                    for (int col : {0, 1})
                        textos.append(reinterpret_cast<const char*>(lib->columnText(st, col)), lib->columnBytes(st, col));
                    revs += lib->columnInt64(st, 2);
                }
                // A stepped statement must be reset before the next collection can be bound to it.
                lib->reset(st);
            }
            tomado = double(t.nsecsElapsed()) / 1e6;
            // The statement belongs to this connection, so it is finalized before db.close().
            lib->finalize(st);
            if (revs < 0) std::printf("(negative revisions)\n"); // keeps the reads from being dropped
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return tomado;
}

void compararConPasosSqlite(const QString& archivo, const QStringList& colecciones, int rondas,
                            const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                      const std::function<double()>& lecturasJuntas) {
    static const NombreBase pasos{"against a sqlite3_step loop over the same query and file",
                                  "sqlite3_step loop, copying each row's texts", "step loop"};
    const auto base = [&] { return lecturaPasosSqlite(archivo, colecciones); };
    if (!compararPorRondas(rondas, pasos, base, cargaCompleta, lecturasStore, lecturasJuntas))
        std::printf("  the step loop cannot read %s\n", qPrintable(archivo));
}
