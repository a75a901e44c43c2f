// The plant's actions while the shared server goes away in the middle of them: the server of
// the test command behind a loopback proxy that refuses every connection (the server is down)
// or lets a COMMIT through and loses its answer (the server stopped right after it applied it).
// Once it is back, what was acknowledged is there once, and the same functions keep working.
#include <top/app.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <materials/reglasstock.h>
#include <model/listas.h>
#include <orders/estadomolde.h>
#include <orders/reglasmoldes.h>
#include <shell/myapp.h>

#include <docstore/store.h>
#include <services/registry.h>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <comun/almacen.h>
#include <comun/proxy.h>
#include <comun/registros.h>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

QString pgUri() { return qEnvironmentVariable("DRAVONT_TEST_PG_URI"); }

using Modo = prueba::ProxyTcp::Modo;

} // namespace

class TestServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<prueba::ProxyTcp> m_proxy;
    std::shared_ptr<docstore::Store> m_app;    // the application's store, through the proxy
    std::shared_ptr<docstore::Store> m_directo; // straight to the server, to look at what it holds
    std::shared_ptr<prueba::ServicioStore> m_servicio = std::make_shared<prueba::ServicioStore>();

    QString col(const char* nombre) const { return *Nube::col(S(nombre)); }
    QList<docstore::DocumentSnapshot> todos(const char* coleccion) {
        const docstore::QueryResult r = QCoro::waitFor(
            m_directo->get(docstore::Query(docstore::CollectionRef(col(coleccion))), docstore::Source::Server));
        return r.docs;
    }
    std::optional<docstore::Map> doc(const char* coleccion, const QString& id) {
        const docstore::DocumentResult r =
            QCoro::waitFor(m_directo->get(docstore::Store::doc(col(coleccion), id), docstore::Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }
    // Waits until the application's store has sent everything called so far: writes leave in
    // call order, so one more acknowledged write means the earlier ones are done.
    bool esperarEnvios() {
        const docstore::Error e =
            QCoro::waitFor(m_app->set(docstore::Store::doc(col("config"), S("marca")), docstore::Map{}));
        return e.ok();
    }
    // The server away for a moment: the proxy is back to passing everything after `ms`.
    void cortar(Modo modo, int ms) { m_proxy->fijar(modo, ms); }

private Q_SLOTS:
    void initTestCase() {
        if (pgUri().isEmpty()) QSKIP("DRAVONT_TEST_PG_URI is not set (scripts/run-tests.sh sets it)");
        QVERIFY(m_dir.isValid());
        m_proxy = std::make_unique<prueba::ProxyTcp>(quint16(QUrl(pgUri()).port()));
        QUrl via(pgUri());
        via.setPort(m_proxy->puerto());
        via.setQuery(S("connect_timeout=2"));
        docstore::StoreOptions o{docstore::Backend::Postgres, via.toString(), m_dir.filePath(S("outbox.sqlite"))};
        o.cacheWaitMs = 300;
        o.closeWaitMs = 500;
        o.silentServerMs = 2000; // well above a busy shared server's slowest answer
        m_app = QCoro::waitFor(docstore::Store::open(o)).store;
        m_directo = QCoro::waitFor(docstore::Store::open(docstore::StoreOptions{docstore::Backend::Postgres, pgUri()})).store;
        QVERIFY(m_app && m_directo);
    }
    void init() {
        reiniciarNube();
        auto& r = services::registry();
        r.clear();
        app::reiniciarEstado();
        m_servicio->s = m_app;
        r.registerDocumentStore(m_servicio);
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        nubeLista = true;
        m_proxy->fijar(Modo::Pasar);
    }
    void cleanup() {
        m_proxy->fijar(Modo::Pasar);
        reiniciarNube();
        services::registry().clear();
    }
    void cleanupTestCase() {
        if (m_app) QCOMPARE(m_app->close(), 0);
        m_app.reset();
        m_directo.reset();
    }

    // A stock-out whose commit reached the server but whose answer was lost, and one sent while
    // the server was down: each movement once, and the stock is the start less their sum.
    void salidaDeStock_data() {
        QTest::addColumn<int>("modo");
        QTest::newRow("answer to the commit lost") << int(Modo::SinRespuestaAlCommit);
        QTest::newRow("server down") << int(Modo::Rechazar);
    }
    void salidaDeStock() {
        QFETCH(int, modo);
        auto material = std::make_shared<MaterialDravont>();
        material->codigo = S("PP0001");
        material->nombre = S("PP");
        material->cantidad = 100;
        materiales.append(material);
        Nube::guardarMaterial(*material);
        QVERIFY(esperarEnvios());
        const Usuario ana = prueba::usuario(S("ana"), S("k"), S("Warehouse"));

        cortar(Modo(modo), 700);
        ValoresSalida v;
        v.tipo = S("TRANSFER");
        v.cantidad = 30;
        v.destino = S("Line 2");
        aplicarSalida(*material, ana, v, {}, FechaHora::ahora());
        QVERIFY(esperarEnvios());

        auto comprobar = [&](double stock, int cuantos) {
            QCOMPARE(Nube::_matDe(*doc("materiales", S("PP0001"))).cantidad, stock);
            const QList<docstore::DocumentSnapshot> movs = todos("movimientos");
            QCOMPARE(movs.size(), cuantos);
            double suma = 0;
            for (const docstore::DocumentSnapshot& m : movs) {
                const Movimiento x = Nube::_movDe(m.data);
                suma += x.tipo == S("IN") ? x.cantidad : -x.cantidad;
            }
            QCOMPARE(100 + suma, stock);
        };
        comprobar(70, 1);
        if (QTest::currentTestFailed()) return;
        // The next action of the same flow, with nothing restarted.
        aplicarEntrada(*material, ana, 5);
        QVERIFY(esperarEnvios());
        comprobar(75, 2);
    }

    // 2,000 new materials saved in one batch while the server is away: each once afterwards.
    void importacionGrande_data() { salidaDeStock_data(); }
    void importacionGrande() {
        QFETCH(int, modo);
        QList<std::shared_ptr<MaterialDravont>> nuevos;
        for (int i = 0; i < 2000; ++i) {
            auto m = std::make_shared<MaterialDravont>();
            m->codigo = S("IM%1").arg(i, 4, 10, QLatin1Char('0'));
            m->nombre = S("Resin %1").arg(i);
            m->cantidad = i;
            nuevos.append(m);
            materiales.append(m);
        }
        cortar(Modo(modo), 700);
        Nube::guardarMateriales(nuevos);
        QVERIFY(esperarEnvios());
        QList<docstore::DocumentSnapshot> docs = todos("materiales");
        QCOMPARE(docs.size(), 2000);
        QSet<QString> ids;
        for (const docstore::DocumentSnapshot& d : docs) {
            const MaterialDravont m = Nube::_matDe(d.data);
            ids.insert(m.codigo);
            QCOMPARE(m.cantidad, double(m.codigo.mid(2).toInt()));
        }
        QCOMPARE(ids.size(), 2000);

        auto otro = std::make_shared<MaterialDravont>();
        otro->codigo = S("IM9999");
        otro->nombre = S("Resin late");
        Nube::guardarMateriales({otro});
        QVERIFY(esperarEnvios());
        QCOMPARE(todos("materiales").size(), 2001);
    }

    // A mould sent to maintenance while the server goes away, then back to the rack.
    void estadoDeMolde_data() { salidaDeStock_data(); }
    void estadoDeMolde() {
        QFETCH(int, modo);
        auto molde = prueba::molde(S("MO1"), kMoldeEnRack, QString(), S("R1"));
        listaMoldes.append(molde);
        Nube::guardarMolde(*molde);
        QVERIFY(esperarEnvios());

        cortar(Modo(modo), 700);
        QVERIFY(QCoro::waitFor(aplicarEstadoMolde(nullptr, molde, kMoldeMantenimiento)));
        QVERIFY(esperarEnvios());
        QCOMPARE(Nube::_moldeDe(*doc("moldes", S("MO1"))).estado, kMoldeMantenimiento);

        QVERIFY(QCoro::waitFor(aplicarEstadoMolde(nullptr, molde, kMoldeEnRack)));
        QVERIFY(esperarEnvios());
        QCOMPARE(Nube::_moldeDe(*doc("moldes", S("MO1"))).estado, kMoldeEnRack);
        QCOMPARE(todos("moldes").size(), 1);
    }
    // The verified shift save while the server goes away for less than its limit: it tells the
    // record as saved, the record is stored once, and an edit of it is verified too.
    void turnoVerificado_data() { salidaDeStock_data(); }
    void turnoVerificado() {
        QFETCH(int, modo);
        auto registro = std::make_shared<RegistroProduccion>();
        registro->fechaHora = FechaHora::ahora();
        registro->maquina = S("M1");
        registro->turno = S("1st");
        registro->shots = 400;
        registro->cavidades = 2;
        registro->piezas = 790;
        registro->scrap = 10;
        registro->operador = S("ana");

        cortar(Modo(modo), 700);
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(registro)));
        QVERIFY(!registro->docId.isEmpty());
        QList<docstore::DocumentSnapshot> docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.at(0).id, registro->docId);
        QCOMPARE(Nube::_prodDe(docs.at(0).data, registro->docId).shots, 400);

        registro->shots = 410;
        cortar(Modo(modo), 700);
        QVERIFY(QCoro::waitFor(Nube::actualizarProduccionVerificado(registro)));
        docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(Nube::_prodDe(docs.at(0).data, registro->docId).shots, 410);
    }
};

QTEST_MAIN(TestServidor)
#include "test_servidor.moc"
