// The plant's actions while the shared server goes away in the middle of them: a server of the
// test's own, behind a loopback proxy that refuses every connection (the server is down) or
// lets a COMMIT through and loses its answer (the server stopped right after it applied it),
// and stopped for real with pg_ctl while the action's write waits inside it on a lock, then
// started again on the same port and data. Once it is back, what was acknowledged is there
// once, and the same functions and screens keep working.
#include <top/app.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <machines/detallemaquina.h>
#include <materials/dialogosstock.h>
#include <materials/reglasstock.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <orders/estadomolde.h>
#include <orders/reglasmoldes.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/snackbar.h>

#include <docstore/store.h>
#include <services/registry.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <comun/almacen.h>
#include <comun/dialogos.h>
#include <comun/proxy.h>
#include <comun/registros.h>
#include <comun/servidorpg.h>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

using Modo = prueba::ProxyTcp::Modo;

// How the server goes away during an action.
enum class Corte {
    RespuestaPerdida, // the proxy loses the answer to the commit
    Caido,            // the proxy refuses every connection for 0.7 s
    ParadaRapida,     // pg_ctl stop -m fast while the write waits in the server
    ParadaInmediata,  // pg_ctl stop -m immediate (a crash) while the write waits in the server
};

bool esParada(Corte c) { return c == Corte::ParadaRapida || c == Corte::ParadaInmediata; }

const QString kNube = S("The save could NOT be confirmed in the cloud. Check the connection and tap Save shift again "
                        "— your data is still in the form.");

std::shared_ptr<RegistroProduccion> registroDeTurno() {
    auto registro = std::make_shared<RegistroProduccion>();
    registro->fechaHora = FechaHora::ahora();
    registro->maquina = S("M1");
    registro->turno = S("1st");
    registro->shots = 400;
    registro->cavidades = 2;
    registro->piezas = 790;
    registro->scrap = 10;
    registro->operador = S("ana");
    return registro;
}

} // namespace

class TestServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    prueba::ServidorPg m_pg;
    std::unique_ptr<prueba::ProxyTcp> m_proxy;
    // The application's stores: through the proxy, and straight to the server.
    std::shared_ptr<docstore::Store> m_porProxy, m_sinProxy;
    std::shared_ptr<docstore::Store> m_app;     // the one of the case
    std::shared_ptr<docstore::Store> m_directo; // straight to the server, to look at what it holds
    std::shared_ptr<prueba::ServicioStore> m_servicio = std::make_shared<prueba::ServicioStore>();
    std::unique_ptr<prueba::BloqueoEscrituras> m_bloqueo;

    std::shared_ptr<docstore::Store> abrirApp(const QUrl& uri, const char* outbox) {
        docstore::StoreOptions o{docstore::Backend::Postgres, uri.toString(), m_dir.filePath(S(outbox))};
        o.cacheWaitMs = 300;
        o.closeWaitMs = 500;
        o.silentServerMs = 2000; // well above a busy server's slowest answer
        return QCoro::waitFor(docstore::Store::open(o)).store;
    }
    QString col(const char* nombre) const { return *Nube::col(S(nombre)); }
    QList<docstore::DocumentSnapshot> todos(const char* coleccion) {
        const docstore::QueryResult r = QCoro::waitFor(
            m_directo->get(docstore::Query(docstore::CollectionRef(col(coleccion))), docstore::Source::Server));
        if (r.error) qWarning("%s", qPrintable(r.error.message));
        return r.docs;
    }
    std::optional<docstore::Map> doc(const char* coleccion, const QString& id) {
        const docstore::DocumentResult r =
            QCoro::waitFor(m_directo->get(docstore::Store::doc(col(coleccion), id), docstore::Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }
    // Waits until the application's store has sent everything called so far (writes leave in
    // call order, so one more acknowledged write means the earlier ones are done), and until
    // the store that looks is connected again.
    bool esperarEnvios() {
        const docstore::DocumentRef marca = docstore::Store::doc(col("config"), S("marca"));
        return QCoro::waitFor(m_app->set(marca, docstore::Map{})).ok() &&
               QCoro::waitFor(m_directo->set(marca, docstore::Map{})).ok();
    }
    // The case's store: the real stops use the one straight to the server.
    void usar(Corte c) {
        m_app = esParada(c) ? m_sinProxy : m_porProxy;
        m_servicio->s = m_app;
    }
    // Before the action: the proxy cut for 0.7 s, or the stored documents locked so that the
    // action's write will wait inside the server.
    bool cortar(Corte c) {
        if (!esParada(c)) {
            m_proxy->fijar(c == Corte::RespuestaPerdida ? Modo::SinRespuestaAlCommit : Modo::Rechazar, 700);
            return true;
        }
        m_bloqueo = std::make_unique<prueba::BloqueoEscrituras>(m_pg);
        return m_bloqueo->activo();
    }
    // Once the action was called: for a stop, as soon as its write waits in the server, the
    // server is stopped and started again, and the lock let go.
    bool pararSiToca(Corte c) {
        if (!esParada(c)) return true;
        const bool espera = QTest::qWaitFor([this] { return m_bloqueo->alguienEspera(); }, 10000);
        const bool parado = m_pg.parar(c == Corte::ParadaRapida ? S("fast") : S("immediate"));
        const bool vuelto = parado && m_pg.arrancar() && m_bloqueo->soltar();
        m_bloqueo.reset();
        return espera && vuelto && conectado();
    }
    // The server started again, and the store that looks connected to it.
    bool arrancar() { return m_pg.arrancar() && conectado(); }
    bool conectado() {
        return QCoro::waitFor(m_directo->set(docstore::Store::doc(col("config"), S("marca")), docstore::Map{})).ok();
    }

    // PP0001 with 100 lb in stock, in the list and stored; null when it could not be stored.
    std::shared_ptr<MaterialDravont> materialGuardado() {
        auto material = std::make_shared<MaterialDravont>();
        material->codigo = S("PP0001");
        material->nombre = S("PP");
        material->cantidad = 100;
        materiales.append(material);
        Nube::guardarMaterial(*material);
        return esperarEnvios() ? material : nullptr;
    }
    // A transfer of the material through the stock-out dialog, saved; true once its flow ended.
    bool transferir(std::shared_ptr<MaterialDravont> material, const char* cantidad) {
        auto usuario = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("k"), S("Warehouse")));
        QCoro::Task<void> flujo = dialogoSalida(material, usuario);
        Dialogo* d = prueba::esperarDialogo("dialogoSalida");
        if (!d) return false;
        QTest::mouseClick(d->findChild<QPushButton*>(S("segmentoTransferencia")), Qt::LeftButton);
        prueba::escribir(d, "campoCantidad", S(cantidad));
        prueba::escribir(d, "campoDestino", S("Line 2"));
        prueba::escribir(d, "campoOrden", S("500"));
        prueba::escribir(d, "campoRequiere", S("0"));
        prueba::clic(d, S("Save"));
        QCoro::waitFor(std::move(flujo));
        return !QTest::currentTestFailed() && !prueba::dialogoAbierto(S("dialogoSalida"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_pg.iniciar());
        m_proxy = std::make_unique<prueba::ProxyTcp>(m_pg.puerto());
        QUrl directa(m_pg.uri());
        directa.setQuery(S("connect_timeout=2"));
        QUrl via = directa;
        via.setPort(m_proxy->puerto());
        m_porProxy = abrirApp(via, "outbox-proxy.sqlite");
        m_sinProxy = abrirApp(directa, "outbox.sqlite");
        m_directo = QCoro::waitFor(docstore::Store::open(docstore::StoreOptions{docstore::Backend::Postgres, m_pg.uri()})).store;
        QVERIFY(m_porProxy && m_sinProxy && m_directo);
        MyApp::aplicarTema();
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    void init() {
        reiniciarNube();
        auto& r = services::registry();
        r.clear();
        app::reiniciarEstado();
        usar(Corte::Caido);
        r.registerDocumentStore(m_servicio);
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        idiomaActual = S("en");
        nubeLista = true;
        m_proxy->fijar(Modo::Pasar);
    }
    void cleanup() {
        m_proxy->fijar(Modo::Pasar);
        if (!m_pg.enMarcha()) QVERIFY(m_pg.arrancar()); // a case that failed while it was stopped
        m_bloqueo.reset();
        Nube::_antesDeLeerPrueba = nullptr;
        Nube::_plazosVerificado = {};
        reiniciarNube();
        services::registry().clear();
    }
    void cleanupTestCase() {
        for (auto* s : {&m_porProxy, &m_sinProxy})
            if (*s) QCOMPARE((*s)->close(), 0);
        m_app.reset();
        m_porProxy.reset();
        m_sinProxy.reset();
        m_directo.reset();
    }

    // A stock-out cut in each way: each movement once, and the stock is the start less their sum.
    void salidaDeStock_data() {
        QTest::addColumn<int>("corte");
        QTest::newRow("answer to the commit lost") << int(Corte::RespuestaPerdida);
        QTest::newRow("server down") << int(Corte::Caido);
        QTest::newRow("server stopped (fast)") << int(Corte::ParadaRapida);
        QTest::newRow("server stopped (immediate)") << int(Corte::ParadaInmediata);
    }
    void salidaDeStock() {
        QFETCH(int, corte);
        const Corte c = Corte(corte);
        usar(c);
        const std::shared_ptr<MaterialDravont> material = materialGuardado();
        QVERIFY(material);
        const Usuario ana = prueba::usuario(S("ana"), S("k"), S("Warehouse"));

        QVERIFY(cortar(c));
        ValoresSalida v;
        v.tipo = S("TRANSFER");
        v.cantidad = 30;
        v.destino = S("Line 2");
        aplicarSalida(*material, ana, v, {}, FechaHora::ahora());
        QVERIFY(pararSiToca(c));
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

    // 2,000 new materials saved in one batch while the server goes away: each once afterwards.
    void importacionGrande_data() { salidaDeStock_data(); }
    void importacionGrande() {
        QFETCH(int, corte);
        const Corte c = Corte(corte);
        usar(c);
        QList<std::shared_ptr<MaterialDravont>> nuevos;
        for (int i = 0; i < 2000; ++i) {
            auto m = std::make_shared<MaterialDravont>();
            m->codigo = S("IM%1").arg(i, 4, 10, QLatin1Char('0'));
            m->nombre = S("Resin %1").arg(i);
            m->cantidad = i;
            nuevos.append(m);
            materiales.append(m);
        }
        QVERIFY(cortar(c));
        Nube::guardarMateriales(nuevos);
        QVERIFY(pararSiToca(c));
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

    // A material deleted while the server is away: the movements this device holds go with it
    // once the server is back (the long lists keep nothing in the store to answer from).
    void borrarMaterialSinServidor() {
        const std::shared_ptr<MaterialDravont> material = materialGuardado();
        QVERIFY(material);
        const Usuario ana = prueba::usuario(S("ana"), S("k"), S("Warehouse"));
        aplicarEntrada(*material, ana, 5);
        aplicarEntrada(*material, ana, 7);
        const docstore::DocumentRef ajeno = docstore::Store::doc(col("movimientos"), S("otro"));
        Movimiento otro;
        otro.codigo = S("PE0002");
        otro.tipo = S("IN");
        otro.fechaHora = FechaHora::ahora();
        QVERIFY(QCoro::waitFor(m_app->set(ajeno, Nube::_movMap(otro))).ok());
        QVERIFY(esperarEnvios());
        QCoro::waitFor(Nube::cargarTodo());
        QVERIFY(nubeLista);
        QCOMPARE(movimientos.size(), 3);

        m_proxy->fijar(Modo::Rechazar, 1500);
        QCoro::waitFor(Nube::borrarMaterial(S("PP0001")));
        QVERIFY(esperarEnvios());
        QVERIFY(!doc("materiales", S("PP0001")));
        const QList<docstore::DocumentSnapshot> movs = todos("movimientos");
        QCOMPARE(movs.size(), 1);
        QCOMPARE(movs.first().id, S("otro"));
    }

    // A mould sent to maintenance while the server goes away, then back to the rack.
    void estadoDeMolde_data() { salidaDeStock_data(); }
    void estadoDeMolde() {
        QFETCH(int, corte);
        const Corte c = Corte(corte);
        usar(c);
        auto molde = prueba::molde(S("MO1"), kMoldeEnRack, QString(), S("R1"));
        listaMoldes.append(molde);
        Nube::guardarMolde(*molde);
        QVERIFY(esperarEnvios());

        QVERIFY(cortar(c));
        QCoro::Task<bool> cambio = aplicarEstadoMolde(nullptr, molde, kMoldeMantenimiento);
        QVERIFY(pararSiToca(c));
        QVERIFY(QCoro::waitFor(std::move(cambio)));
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
        QFETCH(int, corte);
        const Corte c = Corte(corte);
        usar(c);
        const std::shared_ptr<RegistroProduccion> registro = registroDeTurno();

        QVERIFY(cortar(c));
        QCoro::Task<bool> guardado = Nube::guardarProduccionVerificado(registro);
        QVERIFY(pararSiToca(c));
        QVERIFY(QCoro::waitFor(std::move(guardado)));
        QVERIFY(!registro->docId.isEmpty());
        QList<docstore::DocumentSnapshot> docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.at(0).id, registro->docId);
        QCOMPARE(Nube::_prodDe(docs.at(0).data, registro->docId).shots, 400);

        registro->shots = 410;
        QVERIFY(cortar(c));
        QCoro::Task<bool> editado = Nube::actualizarProduccionVerificado(registro);
        QVERIFY(pararSiToca(c));
        QVERIFY(QCoro::waitFor(std::move(editado)));
        docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(Nube::_prodDe(docs.at(0).data, registro->docId).shots, 410);
    }

    // The server away past the verified writes' limits, or gone at the read-back: the save and
    // the edit answer false without waiting longer, the save keeps the record's id, and the
    // write held for the server lands once when it is back; the retry the form makes writes the
    // same document.
    void turnoVerificadoSinServidor_data() {
        QTest::addColumn<bool>("edicion");
        QTest::addColumn<bool>("alReleer");
        QTest::newRow("save, server stopped before the write") << false << false;
        QTest::newRow("save, server stopped before the read-back") << false << true;
        QTest::newRow("edit, server stopped before the write") << true << false;
    }
    void turnoVerificadoSinServidor() {
        QFETCH(bool, edicion);
        QFETCH(bool, alReleer);
        usar(Corte::ParadaRapida);
        // A read-back that fails ends the save at once, so that row keeps the usual limits.
        if (!alReleer) Nube::_plazosVerificado = {1500, 1500};
        const std::shared_ptr<RegistroProduccion> registro = registroDeTurno();
        if (edicion) {
            QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(registro)));
            registro->shots = 410;
        }
        if (alReleer) {
            Nube::_antesDeLeerPrueba = [this](int) -> QCoro::Task<> {
                m_pg.parar(S("fast"));
                co_return;
            };
        } else {
            QVERIFY(m_pg.parar(S("fast")));
        }
        auto escribir = [&] {
            return edicion ? QCoro::waitFor(Nube::actualizarProduccionVerificado(registro))
                           : QCoro::waitFor(Nube::guardarProduccionVerificado(registro));
        };
        QElapsedTimer cronometro;
        cronometro.start();
        QVERIFY(!escribir());
        QVERIFY2(cronometro.elapsed() < 8000, "waited as long as with the usual limits");
        const QString id = registro->docId;
        QVERIFY(!id.isEmpty());
        Nube::_antesDeLeerPrueba = nullptr;
        QVERIFY(arrancar());
        QVERIFY(esperarEnvios());
        QList<docstore::DocumentSnapshot> docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.at(0).id, id);
        QCOMPARE(Nube::_prodDe(docs.at(0).data, id).shots, registro->shots);

        QVERIFY(escribir());
        QCOMPARE(registro->docId, id);
        QCOMPARE(todos("produccion").size(), 1);
    }

    // A transfer through the stock-out dialog whose write waits in the server when it stops:
    // the change is not told as lost (it was held, not refused), it is stored once when the
    // server is back, and the next transfer through the same dialog works.
    void salidaConDialogo_data() {
        QTest::addColumn<int>("corte");
        QTest::newRow("server stopped (fast)") << int(Corte::ParadaRapida);
        QTest::newRow("server stopped (immediate)") << int(Corte::ParadaInmediata);
    }
    void salidaConDialogo() {
        QFETCH(int, corte);
        const Corte c = Corte(corte);
        usar(c);
        std::unique_ptr<QMainWindow> ventana;
        QVERIFY(prueba::abrirVentanaApp(ventana, 800, 1000));
        const std::shared_ptr<MaterialDravont> material = materialGuardado();
        QVERIFY(material);

        QVERIFY(cortar(c));
        QVERIFY(transferir(material, "30"));
        QCOMPARE(material->cantidad, 70.0);
        QVERIFY(pararSiToca(c));
        QVERIFY(esperarEnvios());
        QCOMPARE(Nube::_matDe(*doc("materiales", S("PP0001"))).cantidad, 70.0);
        QCOMPARE(todos("movimientos").size(), 1);
        QCOMPARE(barraAvisosKey->textoActual(), QString());
        QCOMPARE(barraAvisosKey->pendientes(), 0);

        QVERIFY(transferir(material, "5"));
        QVERIFY(esperarEnvios());
        QCOMPARE(Nube::_matDe(*doc("materiales", S("PP0001"))).cantidad, 65.0);
        QCOMPARE(todos("movimientos").size(), 2);
    }

    // The shift form on the machine detail screen with the server stopped: the save tells the
    // user it was not confirmed and keeps the form; once the server is back, the same form
    // saves, and the record is stored and listed once.
    void formularioTurnoSinServidor() {
        usar(Corte::ParadaRapida);
        Nube::_plazosVerificado = {1500, 1500};
        std::unique_ptr<QMainWindow> ventana;
        QVERIFY(prueba::abrirVentanaApp(ventana, 700, 1100));
        auto maquina = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M-1")));
        maquina->usoOrden = S("500");
        maquina->usoDisparo = S("0.5 LB");
        listaMaquinas.append(maquina);
        auto* pantalla = new PantallaDetalleMaquina(maquina, prueba::cuenta(S("ana"), S("Operator")));
        QVERIFY(prueba::empujarPantalla(pantalla));
        pantalla->estado()._registrarTurno(maquina);
        Dialogo* d = prueba::dialogoAbierto(S("registroTurno"));
        QVERIFY(d);
        d->findChild<QLineEdit*>(S("shots"))->setText(S("120"));
        auto* guardar = d->findChild<QPushButton*>(S("guardarTurno"));

        QVERIFY(m_pg.parar(S("fast")));
        guardar->click();
        QCOMPARE(guardar->text(), S("Saving..."));
        QTRY_COMPARE(d->error(), kNube);
        QVERIFY(guardar->isEnabled());
        QCOMPARE(d->findChild<QLineEdit*>(S("shots"))->text(), S("120"));
        QVERIFY(produccion.isEmpty());

        QVERIFY(arrancar());
        QVERIFY(esperarEnvios());
        QCOMPARE(todos("produccion").size(), 1);
        guardar->click();
        QTRY_VERIFY(prueba::dialogoAbierto(S("turnoGuardado")));
        QVERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        const QList<docstore::DocumentSnapshot> docs = todos("produccion");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(produccion.size(), 1);
        QCOMPARE(produccion.constFirst()->docId, docs.at(0).id);
        QCOMPARE(produccion.constFirst()->shots, 120);
        prueba::clic(prueba::dialogoAbierto(S("turnoGuardado")), S("OK"));
        QTRY_VERIFY(!prueba::dialogoAbierto(S("turnoGuardado")));
    }
};

QTEST_MAIN(TestServidor)
#include "test_servidor.moc"
