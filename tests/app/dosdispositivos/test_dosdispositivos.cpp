// Two devices acting at the same moment on one plant. The lists and session values are
// process-wide, so each device is its own process: this program run again as a child with
// "--dispositivo". A child opens its own store client, loads its own lists, says "listo" and
// waits for a line on its standard input; then it waits its own delay, acts through the
// screens' rules, waits until its writes are committed and exits with 0.
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <machines/registroturno.h>
#include <machines/reglasturno.h>
#include <materials/reglasstock.h>
#include <model/busquedas.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <top/app.h>

#include <docstore/store.h>
#include <services/registry.h>

#include <comun/almacen.h>

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace docstore;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }
QString pgUri() { return qEnvironmentVariable("DRAVONT_TEST_PG_URI"); }

const QString kCodigo = S("MAT-1");
const QString kMaquina = S("M1");
constexpr double kInicial = 100;

void registrarAjustes() {
    services::DeploymentSettings d;
    d.adminInitialPassword = S("1111");
    d.superAdminInitialPassword = S("2222");
    services::registry().setDeployment(d);
}

std::shared_ptr<Store> abrir(Backend b, const QString& lugar) {
    OpenResult r = QCoro::waitFor(Store::open(StoreOptions{b, lugar}));
    if (!r.store) std::fprintf(stderr, "open: %s\n", qPrintable(r.error));
    return r.store;
}

// One device's action, by name, with its quantity.
bool actuar(const QString& accion, double cantidad) {
    if (accion == QLatin1String("turno")) {
        // The shift form's save: the record built from the typed figures, confirmed by the server.
        const std::shared_ptr<Maquina> maquina = maquinaPorNombre(kMaquina);
        if (!maquina) return false;
        EntradaTurno e;
        e.operador = S("Ana");
        e.shots = QString::number(qint64(cantidad));
        e.disparo = S("10");
        e.cavidades = S("2");
        e.scrap = S("0");
        const CifrasTurno c = leerCifrasTurno(e, CandadosTurno{});
        if (!errorTurno(c, e.razon).isEmpty()) return false;
        const FechaHora ahora = FechaHora::ahora();
        auto r = std::make_shared<RegistroProduccion>(registroDeTurno(
            *maquina, turnoDeProduccion(ahora), c, e, listaUsuarios.first()->nombre, ahora));
        QCoro::Task<bool> guardado = Nube::guardarProduccionVerificado(r);
        if (!QCoro::waitFor(std::move(guardado))) return false;
        agregarRegistroTurno(r);
        return true;
    }
    const std::shared_ptr<Usuario> usuario = listaUsuarios.first();
    if (accion == QLatin1String("entrada") || accion == QLatin1String("salida")) {
        const std::shared_ptr<MaterialDravont> m = materialPorCodigo(kCodigo);
        if (!m) return false;
        if (accion == QLatin1String("entrada")) {
            aplicarEntrada(*m, *usuario, cantidad);
        } else {
            ValoresSalida v;
            v.tipo = S("TRANSFER");
            v.cantidad = cantidad;
            v.destino = S("Warehouse B");
            aplicarSalida(*m, *usuario, v, ConfirmacionesSalida{}, FechaHora::ahora());
        }
        return true;
    }
    return false;
}

// The child: argv = --dispositivo <sqlite|postgres> <file or URI> <company> <action> <quantity> <delay ms>
int dispositivo(const QStringList& a) {
    if (a.size() != 8) return 2;
    registrarAjustes();
    app::reiniciarEstado();
    // Both devices at the same plant time, within one shift.
    reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 5, 10, 0).micros);
    const Backend b = a[2] == QLatin1String("sqlite") ? Backend::Sqlite : Backend::Postgres;
    std::shared_ptr<Store> store = abrir(b, a[3]);
    if (!store) return 3;
    auto servicio = std::make_shared<prueba::ServicioStore>();
    servicio->s = store;
    services::registry().registerDocumentStore(servicio);
    empresaIdActual = a[4];
    QCoro::waitFor(Nube::cargarTodo());
    Nube::escuchar([] {});
    if (!nubeLista) return 4;
    std::cout << "listo" << std::endl;
    std::string linea;
    if (!std::getline(std::cin, linea)) return 5;
    const int espera = a[7].toInt();
    if (espera > 0) {
        QTimer t;
        t.setSingleShot(true);
        t.start(std::chrono::milliseconds(espera));
        QCoro::waitFor(qCoro(t).waitForTimeout());
    }
    if (!actuar(a[5], a[6].toDouble())) return 6;
    // The client's writes are applied in call order: a last marker write means all are in.
    const WriteHandle marca =
        store->set(Store::doc(*Nube::col(S("config")), S("marca") + QUuid::createUuid().toString(QUuid::Id128)), Map{});
    const Error e = QCoro::waitFor(marca);
    Nube::dejarDeEscuchar();
    reiniciarNube();
    // The store's worker stops while the event loop's application still exists.
    services::registry().clear();
    servicio.reset();
    store.reset();
    return e.ok() ? 0 : 7;
}

} // namespace

// Every case runs against each backend.
class TestDosDispositivos : public QObject {
    Q_OBJECT
public:
    explicit TestDosDispositivos(Backend b) : m_backend(b) {}

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store; // the parent's view of the stored state
    QString m_empresa;
    QRandomGenerator m_azar{20261226};

    QString lugar() const { return m_backend == Backend::Sqlite ? m_dir.filePath(S("s.sqlite")) : pgUri(); }
    QString col(const char* nombre) const {
        return S("empresas/%1/%2").arg(m_empresa, S(nombre));
    }
    bool poner(const char* c, const QString& id, const Map& m) {
        return QCoro::waitFor(m_store->set(Store::doc(col(c), id), m)).ok();
    }
    QList<DocumentSnapshot> leer(const char* c) {
        return QCoro::waitFor(m_store->get(Query(col(c)), Source::Server)).docs;
    }
    std::optional<Map> doc(const char* c, const QString& id) {
        const DocumentResult r = QCoro::waitFor(m_store->get(Store::doc(col(c), id), Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }

    // Runs the two actions on two devices at once, each after its own seeded delay.
    void aLaVez(const QStringList& accion1, const QStringList& accion2) {
        std::vector<std::unique_ptr<QProcess>> procesos;
        QList<QProcess*> hijos;
        // A child left running by a failed check is stopped with its process.
        const auto parar = qScopeGuard([&] {
            for (QProcess* p : hijos)
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(5000);
                }
        });
        for (const QStringList& accion : {accion1, accion2}) {
            procesos.push_back(std::make_unique<QProcess>());
            QProcess* p = procesos.back().get();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const int espera = int(m_azar.bounded(40));
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{S("--dispositivo"), m_backend == Backend::Sqlite ? S("sqlite") : S("postgres"),
                                 lugar(), m_empresa}
                         << accion << QString::number(espera));
            hijos << p;
        }
        for (QProcess* p : hijos) {
            QVERIFY(p->waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(p->canReadLine() || p->state() != QProcess::Running, 30000);
            QCOMPARE(p->readLine().trimmed(), QByteArray("listo"));
        }
        // Both are told at once, then both run: neither waits for the other.
        for (QProcess* p : hijos) p->write("ya\n");
        for (QProcess* p : hijos) QVERIFY(p->waitForBytesWritten(10000));
        for (QProcess* p : hijos) {
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        if (m_backend == Backend::Postgres && pgUri().isEmpty()) QSKIP("DRAVONT_TEST_PG_URI is not set");
        m_store = abrir(m_backend, lugar());
        QVERIFY(m_store);
    }
    void init() { m_empresa = QUuid::createUuid().toString(QUuid::Id128); }

    // A stock-in and a stock-out of one material: both land, and the stock is the sum of the
    // material's movements.
    void entradaYSalidaDeUnMaterial() {
        for (int vuelta = 0; vuelta < 4; ++vuelta) {
            init();
            QVERIFY(poner("materiales", kCodigo,
                          Map{{S("codigo"), kCodigo}, {S("nombre"), S("PP")}, {S("grado"), S("H")},
                              {S("cantidad"), Value(kInicial)}}));
            QVERIFY(poner("movimientos", S("inicial"),
                          Map{{S("fechaHora"), S("2024-03-01T08:00:00.000")}, {S("codigo"), kCodigo},
                              {S("tipo"), S("IN")}, {S("cantidad"), Value(kInicial)}}));
            aLaVez({S("entrada"), S("30")}, {S("salida"), S("12.5")});
            if (QTest::currentTestFailed()) return;
            const std::optional<Map> m = doc("materiales", kCodigo);
            QVERIFY(m);
            QCOMPARE(m->value(S("cantidad")).toDouble(), kInicial + 30 - 12.5);
            double suma = 0;
            int cuantos = 0;
            for (const DocumentSnapshot& d : leer("movimientos")) {
                if (d.data.value(S("codigo")).toString() != kCodigo) continue;
                const double c = d.data.value(S("cantidad")).toDouble();
                suma += d.data.value(S("tipo")).toString() == QLatin1String("IN") ? c : -c;
                ++cuantos;
            }
            QCOMPARE(cuantos, 3);
            QCOMPARE(suma, m->value(S("cantidad")).toDouble());
        }
    }

    // Two shift saves for one machine and shift: both records are kept, each once, each with
    // its own figures and the machine and shift it was saved for.
    void dosTurnosDeUnaMaquina() {
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            init();
            Maquina m;
            m.nombre = kMaquina;
            m.enUso = true;
            m.usoOrden = S("100");
            QVERIFY(poner("maquinas", kMaquina, Nube::_maqMap(m)));
            aLaVez({S("turno"), S("500")}, {S("turno"), S("700")});
            if (QTest::currentTestFailed()) return;
            const QList<DocumentSnapshot> docs = leer("produccion");
            QCOMPARE(docs.size(), 2);
            QList<qint64> shots;
            for (const DocumentSnapshot& d : docs) {
                const RegistroProduccion r = Nube::_prodDe(d.data, d.id);
                QCOMPARE(r.maquina, kMaquina);
                QCOMPARE(r.orden, S("100"));
                QCOMPARE(r.turno, S("1st"));
                shots << r.shots;
            }
            std::sort(shots.begin(), shots.end());
            QCOMPARE(shots, (QList<qint64>{500, 700}));
        }
    }
};

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    const QStringList args = aplicacion.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--dispositivo")) return dispositivo(args);
    int status = 0;
    {
        TestDosDispositivos t(Backend::Sqlite);
        status |= QTest::qExec(&t, argc, argv);
    }
    if (pgUri().isEmpty()) {
        std::fprintf(stderr, "PostgreSQL cases skipped: DRAVONT_TEST_PG_URI is not set\n");
        return status;
    }
    {
        TestDosDispositivos t(Backend::Postgres);
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_dosdispositivos.moc"
