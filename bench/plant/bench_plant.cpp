// A synthetic plant in the real store, loaded and kept live by the cloud sync. Every figure is
// printed beside what the engine or the bare store client takes for the same work.
//
//   bench_plant [--escala F] [--materiales N] [--movimientos N] [--produccion N] [--ediciones N]
//               [--eventos N] [--ordenes N] [--moldes N] [--maquinas N] [--usuarios N] [--sqlite-only]
#include <cloud/nube.h>
#include <cloud/sync.h>

#include <model/consultas.h>
#include <model/listas.h>

#include <docstore/store.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

using namespace docstore;

namespace {

// Documents to generate per collection. main scales these defaults by --escala first and then
// applies the individual options.
struct Tamanos {
    int materiales = 2000, movimientos = 300000, produccion = 150000, ediciones = 5000, eventos = 100000,
        ordenes = 20000, moldes = 1000, maquinas = 200, usuarios = 50;
};

// Hands out the one Store that correr puts in s, so whoever asks the registry for the document
// store shares that instance.
struct Servicio final : services::DocumentStoreService {
    std::shared_ptr<Store> s;
    std::shared_ptr<Store> store() const override { return s; }
};

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Prints our time beside the reference time and their quotient; a reference of zero prints a ratio
// of 0.00 instead of dividing by it.
void linea(const char* que, double nuestro, double motor, const char* motorQue) {
    std::printf("  %-40s %10.1f ms   %-36s %10.1f ms   ratio %.2f\n", que, nuestro, motorQue, motor,
                motor > 0 ? nuestro / motor : 0.0);
    std::fflush(stdout);
}

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM).
long memoriaKb(const char* clave) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // clave includes the colon. From "VmRSS:", a tab and "123456 kB", mid skips the key and the
    // tab, and the first word after trimming gives 123456. A key that is not found gives 0.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(clave)) return l.mid(qstrlen(clave) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Blocks until the store is open, and ends the program with the store's error if it is not, so
// callers never get a null pointer.
std::shared_ptr<Store> abrir(Backend b, const QString& lugar) {
    OpenResult r = QCoro::waitFor(Store::open(StoreOptions{b, lugar}));
    if (!r.store) qFatal("open: %s", qPrintable(r.error));
    return r.store;
}

// Writes the documents in batches and waits for the last one.
class Escritor {
public:
    explicit Escritor(Store& s) : m_s(s), m_lote(s.batch()) {}
    void poner(const QString& coleccion, const QString& id, const Map& doc) {
        // Nothing is written yet; the document waits in the current batch until cerrar commits it.
        m_lote.set(Store::doc(coleccion, id), doc);
        if (m_lote.size() >= 1000) cerrar();
    }
    // Commits without waiting, so generating goes on while the write is under way, and starts an
    // empty batch for the next documents. Only the newest handle is kept, for terminar to wait on.
    void cerrar() {
        m_ultimo = m_lote.commit();
        m_lote = m_s.batch();
    }
    void terminar() {
        // Commits the last, usually partial batch; without this, up to 999 documents would stay
        // unwritten.
        cerrar();
        if (Error e = QCoro::waitFor(m_ultimo)) qFatal("generator write: %s", qPrintable(e.message));
    }

private:
    Store& m_s;
    WriteBatch m_lote;
    WriteHandle m_ultimo = WriteHandle::ready({});
};

// The generator: a plant whose machines run orders with materials, stock-outs and shift records
// that the queries find.
void generar(Store& s, const Tamanos& t) {
    // The fixed seed repeats the same random sequence on each call, so both engines get the same
    // mix of machines and orders for the same sizes.
    QRandomGenerator rng(7);
    Escritor w(s);
    auto col = [](const char* n) { return *Nube::col(QString::fromLatin1(n)); };
    const FechaHora base = FechaHora::local(2024, 1, 1);
    // Spreads n records evenly over 365 days from the start of 2024. With n = 4 the step is 91.25
    // days, so i = 2 falls 182.5 days after the base. The lower limit of 1 avoids dividing by
    // zero.
    auto instante = [&](int i, int n) { return FechaHora::desdeMicros(base.micros + qint64(i) * (365LL * 86400000000LL / std::max(n, 1))); };
    for (int i = 0; i < t.usuarios; ++i) {
        Usuario u;
        u.nombre = QStringLiteral("usuario%1").arg(i);
        u.rol = QStringLiteral("Operator");
        w.poner(col("usuarios"), u.nombre, Nube::_usuarioMap(u));
    }
    for (int i = 0; i < t.materiales; ++i) {
        MaterialDravont m;
        // Padded to five digits, as in MAT-00007. Machines and movements below build the same
        // form, and an unpadded code would match no material.
        m.codigo = QStringLiteral("MAT-%1").arg(i, 5, 10, QChar(u'0'));
        m.nombre = QStringLiteral("Polipropileno %1").arg(i % 40);
        m.grado = QStringLiteral("H%1").arg(i % 7);
        m.cantidad = rng.bounded(3000);
        m.stockMinimo = 100;
        w.poner(col("materiales"), m.codigo, Nube::_matMap(m));
    }
    for (int i = 0; i < t.moldes; ++i) {
        Molde m;
        m.codigo = QStringLiteral("MO-%1").arg(i);
        m.nombre = QStringLiteral("Tapa %1").arg(i);
        m.estado = QStringLiteral("In rack");
        w.poner(col("moldes"), m.codigo, Nube::_moldeMap(m));
    }
    // The single place where an order's number is formed, so machines, movements and shift records
    // name orders the same way.
    auto numeroOrden = [](int i) { return QStringLiteral("N-%1").arg(i); };
    for (int i = 0; i < t.ordenes; ++i) {
        OrdenProduccion o;
        o.id = QStringLiteral("ORD-%1").arg(1700000000000LL + i);
        o.numeroOrden = numeroOrden(i);
        o.cantidadPiezas = 10000;
        // One order in ten is running and the rest are completed.
        o.estado = i % 10 == 0 ? QStringLiteral("Running") : QStringLiteral("Completed");
        // Deals the orders out to the machines in turn: with 200 machines, orders 0, 200 and 400
        // all go to M-0. A count given as 0 on the command line is not raised to 1 in main, hence
        // the limit on the divisor here and below.
        o.maquina = QStringLiteral("M-%1").arg(i % std::max(t.maquinas, 1));
        o.fechaCreacion = escribirIso(instante(i, t.ordenes));
        w.poner(col("ordenes"), o.id, Nube::_ordenMap(o));
    }
    // Machine i runs order i (when there is one) with material i.
    for (int i = 0; i < t.maquinas; ++i) {
        Maquina m;
        m.nombre = QStringLiteral("M-%1").arg(i);
        // Every fifth machine, starting with M-0, is idle, though its order and material are
        // filled in as well.
        m.enUso = i % 5 != 0;
        m.usoOrden = numeroOrden(i);
        // The remainder keeps the code within the generated materials when there are more machines
        // than materials.
        m.usoMaterialCodigo = QStringLiteral("MAT-%1").arg(i % std::max(t.materiales, 1), 5, 10, QChar(u'0'));
        m.usoMaterial = QStringLiteral("Polipropileno");
        m.usoMoldeCodigo = QStringLiteral("MO-%1").arg(i);
        m.usoPiezas = 10000;
        m.usoRequerido = 2000;
        w.poner(col("maquinas"), m.nombre, Nube::_maqMap(m));
    }
    for (int i = 0; i < t.movimientos; ++i) {
        Movimiento m;
        const int maq = rng.bounded(std::max(t.maquinas, 1));
        m.fechaHora = instante(i, t.movimientos);
        // Uses the same machine-to-material rule as the machines above, so a stock-out names the
        // material its machine is running.
        m.codigo = QStringLiteral("MAT-%1").arg(maq % std::max(t.materiales, 1), 5, 10, QChar(u'0'));
        m.tipo = i % 4 == 0 ? QStringLiteral("IN") : QStringLiteral("OUT");
        m.cantidad = 25;
        m.maquinaId = QStringLiteral("M-%1").arg(maq);
        // About half of the movements belong to the order the machine is running, which has the
        // machine's own index; the others take a random order.
        m.orden = numeroOrden(rng.bounded(2) ? maq : int(rng.bounded(std::max(t.ordenes, 1))));
        w.poner(col("movimientos"), Store::newId(), Nube::_movMap(m));
    }
    for (int i = 0; i < t.produccion; ++i) {
        RegistroProduccion r;
        const int maq = rng.bounded(std::max(t.maquinas, 1));
        r.fechaHora = instante(i, t.produccion);
        r.maquina = QStringLiteral("M-%1").arg(maq);
        // bounded(3) is nonzero two times in three, so about two thirds of the records go to the
        // machine's current order and the rest to a random one.
        r.orden = numeroOrden(rng.bounded(3) ? maq : int(rng.bounded(std::max(t.ordenes, 1))));
        r.moldeCodigo = QStringLiteral("MO-%1").arg(maq);
        r.piezas = 40;
        r.scrap = 1;
        r.consumidoLb = 3;
        r.turno = QStringLiteral("1st");
        w.poner(col("produccion"), Store::newId(), Nube::_prodMap(r));
    }
    for (int i = 0; i < t.ediciones; ++i) {
        EdicionTurno e;
        e.maquina = QStringLiteral("M-%1").arg(i % std::max(t.maquinas, 1));
        e.editadoEn = instante(i, t.ediciones);
        w.poner(col("edicionesProduccion"), Store::newId(), Nube::_edicionMap(e));
    }
    for (int i = 0; i < t.eventos; ++i) {
        EventoOperador e;
        e.maquina = QStringLiteral("M-%1").arg(i % std::max(t.maquinas, 1));
        e.operador = QStringLiteral("usuario%1").arg(i % std::max(t.usuarios, 1));
        e.evento = QStringLiteral("registro");
        e.fechaHora = instante(i, t.eventos);
        w.poner(col("eventosOperador"), Store::newId(), Nube::_eventoMap(e));
    }
    // The measurements must not start before the generated plant is written.
    w.terminar();
}

// The engine's own read of the rows the full load reads (sqlite3, or psql COPY).
double lecturaMotor(Backend b, const QString& lugar) {
    // The company id is 32 hex digits, so this prefix holds no LIKE wildcard and selects just this
    // run's collections, even in a database that holds other companies.
    const QString empresa = QStringLiteral("empresas/") + empresaIdActual + u'/';
    const QString sql = QStringLiteral("SELECT id, data FROM docstore_documents WHERE collection LIKE '%1%' AND deleted = 0 "
                                       "AND collection <> '%1fotos' ORDER BY collection, id")
                            .arg(empresa);
    QProcess p;
    // The rows are thrown away by the system, so this process spends no time receiving them. The
    // figure does include starting the client program.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    if (b == Backend::Sqlite) p.start(QStringLiteral("sqlite3"), {lugar, sql});
    else p.start(QStringLiteral("psql"), {lugar, QStringLiteral("-qAt"), QStringLiteral("-c"), QStringLiteral("COPY (%1) TO STDOUT").arg(sql)});
    // -1 waits without a time limit, since a large plant may take longer than the default of 30
    // seconds.
    p.waitForFinished(-1);
    if (p.exitCode() != 0) qFatal("engine read: %s", p.readAllStandardError().constData());
    return ms(t);
}

// Runs the event loop until the condition holds, so that callbacks delivered through it can change
// what hecho looks at. There is no time limit: a condition that never comes true keeps the program
// here.
void esperar(const std::function<bool()>& hecho) {
    while (!hecho()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Takes the list by value, so sorting leaves the caller's order alone. An even count gives the
// upper middle: of 20 figures, the 11th smallest. An empty list gives 0.
double mediana(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Runs the whole benchmark on one engine: generate, load, read, query, then time live changes. The
// steps build on each other, as the queries and the sync timing need the lists that the full load
// has filled.
void correr(Backend b, const QString& lugar, const Tamanos& tam) {
    std::printf("%s\n", b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
    reiniciarModelo();
    reiniciarNube();
    // A new company per run keeps its rows apart from those an earlier run left in the same
    // PostgreSQL database. It is set before generar and the reads, which use it for their
    // collection paths.
    empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
    std::shared_ptr<Store> aqui = abrir(b, lugar);
    // A second store on the same database plays the other device: it generates the plant and later
    // makes the writes that aqui has to notice.
    std::shared_ptr<Store> otro = abrir(b, lugar);
    auto servicio = std::make_shared<Servicio>();
    servicio->s = aqui;
    services::registry().registerDocumentStore(servicio);

    QElapsedTimer t;
    t.start();
    generar(*otro, tam);
    std::printf("  generated the plant in %.1f s\n", ms(t) / 1000);

    // Measured after generating, so the growth printed later leaves out what the generator had
    // already taken.
    const long rssAntes = memoriaKb("VmRSS:");
    double mejor = 1e18;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        QCoro::waitFor(Nube::cargarTodo());
        // The fastest of three loads is kept, as the one least disturbed by other work on the
        // machine.
        mejor = std::min(mejor, ms(t));
        if (!nubeLista) qFatal("full load failed: %s", qPrintable(nubeError));
    }
    double lecturas = 1e18; // the store client's own reads of the same collections
    for (int i = 0; i < 3; ++i) {
        t.restart();
        // The same nine collections that generar fills, each read awaited before the next is asked
        // for, with no model objects built from the results.
        for (const char* c : {"usuarios", "materiales", "movimientos", "produccion", "edicionesProduccion", "moldes",
                              "maquinas", "ordenes", "eventosOperador"})
            QCoro::waitFor(aqui->get(Query(*Nube::col(QString::fromLatin1(c)))));
        lecturas = std::min(lecturas, ms(t));
    }
    double motor = 1e18;
    for (int i = 0; i < 3; ++i) motor = std::min(motor, lecturaMotor(b, lugar));
    linea("full load (best of 3)", mejor, motor, b == Backend::Sqlite ? "sqlite3 reading the same rows" : "psql COPY of the same rows");
    linea("  of which the store client's reads", lecturas, motor, "the same engine read");
    malloc_trim(0); // what the allocator keeps from the reads is not the plant's
    std::printf("  memory of the loaded plant: %.1f MB more resident, peak resident %.1f MB\n",
                (memoriaKb("VmRSS:") - rssAntes) / 1024.0, memoriaKb("VmHWM:") / 1024.0);

    // Queries over the loaded plant.
    t.restart();
    const int avisos = int(materialesPorReponer().size());
    const double reponer = ms(t);
    t.restart();
    qsizetype corridas = 0;
    for (const auto& m : listaMaquinas) corridas += historialDeMaquina(m->nombre).size();
    const double historial = ms(t);
    t.restart();
    // Replaces the sum from the loop above, so the number of runs printed is that of this grouping
    // alone.
    corridas = _agruparCorridas(produccion).size();
    const double agrupar = ms(t);
    std::printf("  materialesPorReponer: %.1f ms (%d warnings); historialDeMaquina of every machine: %.1f ms; "
                "_agruparCorridas of all records: %.1f ms (%lld runs)\n",
                reponer, avisos, historial, agrupar, qlonglong(corridas));

    // From a write on the other device to the end of a callback here: first a bare listener of
    // the movements, then the whole sync with the plant loaded.
    const int vueltas = b == Backend::Sqlite ? 20 : 50;
    const QString movs = *Nube::col(QStringLiteral("movimientos"));
    // Writes through the other store and returns without waiting; the caller's timer runs until
    // the change shows up here.
    auto escribirMovimiento = [&](int i) {
        Movimiento m;
        m.fechaHora = FechaHora::ahora();
        m.codigo = QStringLiteral("MAT-00001");
        m.tipo = QStringLiteral("OUT");
        m.nota = QString::number(i);
        otro->set(Store::doc(movs, QStringLiteral("bench-%1").arg(i)), Nube::_movMap(m));
    };
    QList<double> bare, nube;
    {
        int vistos = 0;
        QElapsedTimer v;
        Subscription s = aqui->listen(Query(movs), [&](const QuerySnapshot&) { ++vistos; });
        // The first callback brings the documents already there, and waiting for it keeps that
        // initial read out of the timings.
        esperar([&] { return vistos == 1; });
        for (int i = 0; i < vueltas; ++i) {
            v.restart();
            escribirMovimiento(i);
            // The initial snapshot counted as 1, so write i is seen at i + 2: write 0 at 2 and
            // write 19 at 21.
            esperar([&] { return vistos == i + 2; });
            bare << ms(v);
        }
        s.cancel();
    }
    {
        int vistos = 0;
        QElapsedTimer v;
        t.restart();
        Nube::escuchar([&] { ++vistos; });
        // Waits for ten callbacks, one first snapshot for each of the ten listeners, before any
        // write is timed.
        esperar([&] { return vistos >= 10; });
        std::printf("  first snapshots of the ten listeners: %.1f ms\n", ms(t));
        QCoreApplication::processEvents();
        for (int i = 0; i < vueltas; ++i) {
            const int antes = vistos;
            const qsizetype n = movimientos.size();
            v.restart();
            // Ids from bench-1000 on are new documents. Reusing bench-0 and the following ones
            // would overwrite those of the bare listener, and the list would not grow by one as
            // the wait below expects.
            escribirMovimiento(1000 + i);
            // A callback alone could come from another collection, so the movement must also have
            // reached the list.
            esperar([&] { return vistos > antes && movimientos.size() == n + 1; });
            nube << ms(v);
        }
        // The callback refers to vistos, a local of this block, so listening stops before the
        // block ends.
        Nube::dejarDeEscuchar();
    }
    linea("write elsewhere to alCambiar, median", mediana(nube), mediana(bare),
          "bare listener of the same collection");
    std::printf("  (%lld movements in the list)\n", qlonglong(movimientos.size()));

    // Clears the shared sync state and lists once listening has stopped, so the next engine does
    // not start with this plant.
    reiniciarNube();
    reiniciarModelo();
    services::registry().registerDocumentStore(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Tamanos t;
    double escala = 1;
    const QStringList args = app.arguments();
    // Changes campo only when the option is present and a value follows it; i > 0 skips the
    // program name.
    auto entero = [&](const char* nombre, int& campo) {
        const int i = args.indexOf(QString::fromLatin1(nombre));
        if (i > 0 && i + 1 < args.size()) campo = args.at(i + 1).toInt();
    };
    if (const int i = args.indexOf(QStringLiteral("--escala")); i > 0 && i + 1 < args.size()) escala = args.at(i + 1).toDouble();
    // Scaling cuts fractions off but keeps at least one of each: with --escala 0.01, the 50 users
    // become 0.5, then 0, then 1.
    for (int* c : {&t.materiales, &t.movimientos, &t.produccion, &t.ediciones, &t.eventos, &t.ordenes, &t.moldes,
                   &t.maquinas, &t.usuarios})
        *c = std::max(1, int(*c * escala));
    // Applied after scaling, so these counts are exact: --escala 0.1 --ordenes 500 gives 500
    // orders beside 30,000 movements.
    entero("--materiales", t.materiales);
    entero("--movimientos", t.movimientos);
    entero("--produccion", t.produccion);
    entero("--ediciones", t.ediciones);
    entero("--eventos", t.eventos);
    entero("--ordenes", t.ordenes);
    entero("--moldes", t.moldes);
    entero("--maquinas", t.maquinas);
    entero("--usuarios", t.usuarios);

    services::DeploymentSettings d;
    d.adminInitialPassword = QStringLiteral("bench-a");
    d.superAdminInitialPassword = QStringLiteral("bench-s");
    services::registry().setDeployment(d);

    // The directory and the SQLite file in it are removed when dir goes out of scope at the end of
    // main, after correr has let go of its stores.
    QTemporaryDir dir;
    correr(Backend::Sqlite, dir.filePath(QStringLiteral("plant.sqlite")), t);
    if (args.contains(QStringLiteral("--sqlite-only"))) return 0;
    // The PostgreSQL run is optional: without this variable the program reports the skip and still
    // ends with 0.
    const QString uri = qEnvironmentVariable("DRAVONT_TEST_PG_URI");
    if (uri.isEmpty()) std::printf("PostgreSQL: DRAVONT_TEST_PG_URI is not set; skipped\n");
    else correr(Backend::Postgres, uri, t);
    return 0;
}
