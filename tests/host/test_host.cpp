// The program's own parts: the services registered in their fixed order, and closing the last
// window quitting the program.
#include <host/appdelegate.h>
#include <host/mainwindow.h>
#include <host/plugins.h>

#include <services/deployment.h>
#include <services/registry.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using services::ServiceKind;

class TestHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviciosEnSuOrden() {
        QTemporaryDir dir;
        services::DeploymentSettings ajustes;
        ajustes.sqliteFile = dir.filePath(QStringLiteral("s.sqlite"));
        services::Registry registro;
        registerGeneratedPlugins(registro, ajustes);
        const QList<ServiceKind> esperado{ServiceKind::DocumentStore, ServiceKind::FileDialogs,
                                          ServiceKind::ImagePicker,   ServiceKind::StoreCore,
                                          ServiceKind::Printing,      ServiceKind::Preferences};
        QCOMPARE(registro.registrationOrder(), esperado);
        QVERIFY(registro.documentStore() && registro.fileDialogs() && registro.imagePicker() &&
                registro.storeCore() && registro.printing() && registro.preferences());
        QCOMPARE(registro.deployment().sqliteFile, ajustes.sqliteFile);
        registro.clear();
    }

    // The event loop ends when the one window is closed.
    void cerrarLaUltimaVentanaSale() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        auto* delegado = new AppDelegate(*app);
        QVERIFY(delegado->applicationShouldTerminateAfterLastWindowClosed());
        MainWindow ventana;
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QTimer::singleShot(0, &ventana, [&ventana] { ventana.close(); });
        // Should the window not quit the loop, this ends it with a failing status.
        QTimer::singleShot(20000, app, [] { QCoreApplication::exit(7); });
        QCOMPARE(QApplication::exec(), 0);
        app->setQuitOnLastWindowClosed(false);
        delete delegado;
    }
};

QTEST_MAIN(TestHost)
#include "test_host.moc"
