// The company logo while the plant's PostgreSQL server is down: a server of this test's own,
// stopped and started by the test.
#include <top/app.h>
#include <cloud/nube.h>
#include <cloud/plazo.h>
#include <model/listas.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>

#include <docstore/storeprovider.h>
#include <services/imagepicker.h>
#include <services/registry.h>

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <comun/imagen.h>
#include <comun/servidorpg.h>

namespace {

// Decodes as UTF-8, so accented literals such as "todavía" in the expected shutdown text compare
// correctly.
QString S(const char* s) { return QString::fromUtf8(s); }

QByteArray png() { return prueba::png(12, 12, Qt::darkRed); }

} // namespace

// Both cases share one server and the same process-wide state: the registry, the current company,
// the language and the write wait. Each case therefore clears the registry and resets the app
// state at its start and end, and restarts the server it stopped, since the next case has to
// connect to it.
class TestEmpresaServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    prueba::ServidorPg m_pg;

private Q_SLOTS:
    void initTestCase() {
        // A failed check in initTestCase makes Qt Test skip the cases, so neither runs without the
        // folder and a started server.
        QVERIFY(m_dir.isValid());
        QVERIFY(m_pg.iniciar());
    }

    // The upload is told as failed after the bounded wait instead of waiting for the server;
    // the write that lands once it is back changes nothing else, and the next upload works.
    void logoConElServidorCaido() {
        app::reiniciarEstado();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        d.backend = services::DeploymentSettings::Backend::Postgres;
        d.postgresUri = m_pg.uri();
        d.adminInitialPassword = S("1111");
        d.superAdminInitialPassword = S("2222");
        r.setDeployment(d);
        auto proveedor = std::make_shared<docstore::StoreProvider>(d);
        r.registerDocumentStore(proveedor);
        r.registerStoreCore(proveedor);
        auto picker = std::make_shared<services::ScriptedImagePicker>();
        r.registerImagePicker(picker);
        const QString error = QCoro::waitFor(proveedor->initialize());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        empresaIdActual = S("planta");
        const auto store = proveedor->store();
        const auto logo = docstore::Store::doc(*Nube::col(S("fotos")), idLogoEmpresa());
        const auto perfil = docstore::Store::doc(*Nube::col(S("config")), idPerfilEmpresa());
        // Stored while the server is still up, so the profile exists without a logoId and the
        // later check can tell whether the failed upload touched it.
        QVERIFY(QCoro::waitFor(store->set(perfil, docstore::Map{{S("cliente"), S("Acme")}})).ok());

        auto ventana = std::make_unique<QMainWindow>();
        auto* raiz = new MyApp;
        ventana->setCentralWidget(raiz);
        ventana->show();
        auto jefa = std::make_shared<Usuario>();
        jefa->nombre = S("jefa");
        jefa->rol = S("Super Admin");
        Sesion::iniciar();
        auto* pantalla = new QWidget;
        auto* s = new SeccionLogoEmpresa(jefa, pantalla);
        navegador()->push(RutaAnimada(pantalla));
        // Reads the bar afresh on each call, which lets QTRY_COMPARE below poll it until the text
        // changes.
        auto aviso = [raiz] { return raiz->barraAvisos()->textoActual(); };

        QVERIFY(m_pg.parar(S("fast")));
        // The upload may wait 1.5 s for its write. The 10 s limit below leaves room for slow
        // machines yet still fails if the upload hangs until the server returns.
        plazo::esperaEscrituraMs = 1500;
        picker->answers = {png()};
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(s->_subirLogo85());
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(aviso(), S("Could not save the logo. Check the connection."));

        QVERIFY(m_pg.arrancar());
        auto leer = [&](const docstore::DocumentRef& ref) {
            return QCoro::waitFor(store->get(ref, docstore::Source::Server));
        };
        // The write outlives the upload that gave up on it, so the photo turns up some time after
        // the restart. Reading from Source::Server asks the database itself, and a read that fails
        // while it comes up is simply retried for up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(leer(logo).error.ok() && leer(logo).doc.exists, 30000);
        // The photo is now stored, but the profile must not point to it: an upload reported as
        // failed must not switch the logo later.
        QVERIFY(!leer(perfil).doc.data.contains(S("logoId")));
        QCOMPARE(aviso(), S("Could not save the logo. Check the connection."));

        mostrarSnackBar(QString(), 1); // let the queue run dry
        picker->answers = {png()};
        plazo::esperaEscrituraMs = 15000;
        QCoro::waitFor(s->_subirLogo85());
        QTRY_COMPARE(aviso(), S("Logo saved"));
        QCOMPARE(leer(perfil).doc.data.value(S("logoId")).toString(), idLogoEmpresa());

        ventana.reset();
        // Runs pending deleteLater() calls now, while the store and registry still exist, because
        // no event loop is running here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        proveedor->close();
        r.clear();
        app::reiniciarEstado();
    }

    // Quitting while the server is away: the writes still held are kept beside the settings,
    // the person quitting is told how many, and the next start sends them.
    void salirConEscriturasRetenidas() {
        app::reiniciarEstado();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        d.backend = services::DeploymentSettings::Backend::Postgres;
        d.postgresUri = m_pg.uri();
        d.sourceFile = m_dir.filePath(S("ajustes/deployment.conf"));
        r.setDeployment(d);
        // Builds a new provider from the same settings, so the second call stands for the next
        // program start. An error is only logged because QVERIFY returns without a value and
        // cannot be used in a lambda that returns one; callers check store() instead.
        auto abrir = [&r, d] {
            auto p = std::make_shared<docstore::StoreProvider>(d);
            r.registerDocumentStore(p);
            r.registerStoreCore(p);
            const QString error = QCoro::waitFor(p->initialize());
            if (!error.isEmpty()) qWarning().noquote() << error;
            return p;
        };
        empresaIdActual = S("planta");
        const auto ref = docstore::Store::doc(*Nube::col(S("config")), S("retenida"));
        auto proveedor = abrir();
        QVERIFY(proveedor->store());
        QVERIFY(m_pg.parar(S("fast")));
        // Neither write is awaited, as the server is down. Both target the same document yet count
        // separately, hence the "2 cambios" expected below.
        proveedor->store()->set(ref, docstore::Map{{S("n"), docstore::Value(1)}});
        proveedor->store()->set(ref, docstore::Map{{S("n"), docstore::Value(2)}});
        idiomaActual = S("es");
        QCOMPARE(app::shutdown(), S("2 cambios no se pudieron enviar todavía al almacén. Se guardan en este equipo y "
                                    "se enviarán en el próximo inicio."));
        QVERIFY(QFileInfo(docstore::Store::outboxFileFor(d)).absolutePath() == QFileInfo(d.sourceFile).absolutePath());
        // The mask keeps only the read bits for group and others: mode 0600 leaves nothing and
        // passes, 0640 leaves ReadGroup and fails.
        QCOMPARE(QFile::permissions(docstore::Store::outboxFileFor(d)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        proveedor->close();
        r.clear();

        QVERIFY(m_pg.arrancar());
        r.setDeployment(d);
        proveedor = abrir();
        QVERIFY(proveedor->store());
        const docstore::DocumentResult leido = QCoro::waitFor(proveedor->store()->get(ref, docstore::Source::Server));
        // The value 2 shows that the held writes arrived in order; replayed the other way round,
        // the document would end with 1.
        QCOMPARE(leido.doc.data, (docstore::Map{{S("n"), docstore::Value(2)}}));
        idiomaActual = S("en");
        // An empty text means no writes are left to report, so the earlier two were not kept
        // again.
        QCOMPARE(app::shutdown(), QString());
        proveedor->close();
        r.clear();
        app::reiniciarEstado();
    }
};

// Returns the qExec result, which is 0 when every case passes.
int ejecutarPruebasEmpresaServidor(int argc, char** argv) {
    TestEmpresaServidor t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_empresa_pg.moc"
