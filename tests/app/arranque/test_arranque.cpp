// Start-up of a device whose PostgreSQL server is down: a server of this test's own, stopped
// and started by the test, with the real store provider the program registers.
#include <top/app.h>
#include <top/login.h>
#include <top/sinalmacen.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <docstore/storeprovider.h>
#include <services/preferences.h>
#include <services/registry.h>

#include <cloud/nube.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <comun/servidorpg.h>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

QPushButton* boton(QWidget* en, const QString& texto) {
    for (QPushButton* b : en->findChildren<QPushButton*>())
        if (b->text() == texto) return b;
    return nullptr;
}

} // namespace

class TestArranque : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    prueba::ServidorPg m_pg;
    std::unique_ptr<QMainWindow> m_ventana;

    PantallaSinAlmacen* sinAlmacen() const {
        return m_ventana ? qobject_cast<PantallaSinAlmacen*>(m_ventana->centralWidget()) : nullptr;
    }
    // The program starts while the server is down, and shows why.
    PantallaSinAlmacen* arrancarSinServidor() {
        m_ventana = std::make_unique<QMainWindow>();
        if (!app::main(*m_ventana)) return nullptr;
        m_ventana->resize(900, 700);
        m_ventana->show();
        if (!QTest::qWaitForWindowExposed(m_ventana.get())) return nullptr;
        if (!QTest::qWaitFor([this] { return sinAlmacen() != nullptr && sinAlmacen()->isVisible(); }, 15000))
            return nullptr;
        return sinAlmacen();
    }
    // Gone on to the sign-in screen (the company is known).
    bool enLaEntrada() const {
        return m_ventana && qobject_cast<MyApp*>(m_ventana->centralWidget()) && navegador() &&
               qobject_cast<PantallaLogin*>(navegador()->actual());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_pg.crear());
    }
    void init() {
        app::reiniciarEstado();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        d.backend = services::DeploymentSettings::Backend::Postgres;
        d.postgresUri = m_pg.uri(S("postgres"));
        d.adminInitialPassword = S("1111");
        d.superAdminInitialPassword = S("2222");
        r.setDeployment(d);
        auto proveedor = std::make_shared<docstore::StoreProvider>();
        r.registerDocumentStore(proveedor);
        r.registerStoreCore(proveedor);
        QFile::remove(m_dir.filePath(S("p.ini")));
        auto prefs = std::make_shared<services::SettingsPreferences>(m_dir.filePath(S("p.ini")));
        prefs->setText(S("empresaId"), S("planta"));
        r.registerPreferences(prefs);
    }
    void cleanup() {
        m_ventana.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLocale::setDefault(QLocale::c());
        Nube::dejarDeEscuchar();
        app::reiniciarEstado();
        services::registry().clear(); // the store closes before its server stops
        if (m_pg.enMarcha()) QVERIFY(m_pg.parar(S("fast")));
    }

    // Down at start: the short message and the reason apart; it keeps trying, waiting longer
    // each time, and goes on to the sign-in by itself once the server answers.
    void siguePorSiSolo() {
        PantallaSinAlmacen* p = arrancarSinServidor();
        QVERIFY(p);
        QCOMPARE(p->findChild<QLabel*>(S("mensajeSinAlmacen"))->text(), S("The plant's store cannot be reached."));
        auto* razon = p->findChild<QLabel*>(S("razonSinAlmacen"));
        QVERIFY(!razon->text().isEmpty());
        QVERIFY(razon->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!razon->text().contains(S("The plant's store")));
        QVERIFY(boton(p, S("Try again")));
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        QTest::qWait(50);
        m_ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/arranque-sin-almacen.png"));
        // It tries again by itself, with a longer wait after each failure.
        QCOMPARE(p->esperaMs(), PantallaSinAlmacen::esperaInicialMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->fallos() >= 3, 15000);
        QVERIFY(p->intentando() || p->esperaMs() >= 4 * PantallaSinAlmacen::esperaInicialMs);
        QVERIFY(m_pg.arrancar());
        QTRY_VERIFY_WITH_TIMEOUT(enLaEntrada(), 30000);
    }

    // "Try again" tries at once, without waiting for the next attempt by itself; the texts
    // follow the device's language.
    void reintentarAlMomento() {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
        QPointer<PantallaSinAlmacen> p = arrancarSinServidor();
        QVERIFY(p);
        QCOMPARE(p->findChild<QLabel*>(S("mensajeSinAlmacen"))->text(),
                 S("No se puede conectar con el almacén de la planta."));
        QPushButton* reintentar = boton(p, S("Reintentar"));
        QVERIFY(reintentar);
        // Pressed while the server is still down: one more failure at once each time, the
        // reason stays, and the wait for the next attempt by itself grows.
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY(!p->intentando());
            const int antes = p->fallos();
            reintentar->click();
            QTRY_COMPARE_WITH_TIMEOUT(p->fallos(), antes + 1, 10000);
            QVERIFY(!p->findChild<QLabel*>(S("razonSinAlmacen"))->text().isEmpty());
        }
        QTRY_VERIFY(!p->intentando());
        QVERIFY(p->esperaMs() >= 8 * PantallaSinAlmacen::esperaInicialMs);
        QVERIFY(m_pg.arrancar());
        QVERIFY(p); // still waiting
        reintentar->click();
        QTRY_VERIFY_WITH_TIMEOUT(enLaEntrada(), 5000); // well before the next attempt by itself
        QCOMPARE(idiomaActual, S("es"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MyApp::aplicarTema();
    TestArranque t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_arranque.moc"
