#include <services/deployment.h>
#include <services/filedialogs.h>
#include <services/imagepicker.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using services::DeploymentSettings;

class TestServices : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = m_home.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(text);
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    }

    void settingsFromNamedFile() {
        const QString path = writeFile(QStringLiteral("pg.conf"),
                                       "[store]\nbackend=postgresql\nuri=postgresql://u@127.0.0.1:5/db\n"
                                       "[accounts]\nadmin_initial_password=1111\nsuperadmin_initial_password=2222\n");
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Postgres);
        QCOMPARE(r.settings->postgresUri, QStringLiteral("postgresql://u@127.0.0.1:5/db"));
        QCOMPARE(r.settings->adminInitialPassword, QStringLiteral("1111"));
        QCOMPARE(r.settings->superAdminInitialPassword, QStringLiteral("2222"));
        QCOMPARE(r.settings->sqliteFile, services::defaultSqliteFile());
    }

    void environmentOverridesFile() {
        const QString path = writeFile(QStringLiteral("sq.conf"),
                                       "[store]\nbackend=postgresql\nuri=postgresql://x/y\n"
                                       "[accounts]\nadmin_initial_password=1111\nsuperadmin_initial_password=2222\n");
        QProcessEnvironment env;
        env.insert(QStringLiteral("DRAVONT_STORE_BACKEND"), QStringLiteral("sqlite"));
        env.insert(QStringLiteral("DRAVONT_STORE_FILE"), QStringLiteral("/tmp/elsewhere.sqlite"));
        env.insert(QStringLiteral("DRAVONT_ADMIN_INITIAL_PASSWORD"), QStringLiteral("9999"));
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config=") + path}, env);
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Sqlite);
        QCOMPARE(r.settings->sqliteFile, QStringLiteral("/tmp/elsewhere.sqlite"));
        QCOMPARE(r.settings->adminInitialPassword, QStringLiteral("9999"));
        QCOMPARE(r.settings->superAdminInitialPassword, QStringLiteral("2222"));
    }

    void badSettings_data() {
        QTest::addColumn<QByteArray>("text");   // empty: the named file does not exist
        QTest::addColumn<QString>("mentions");  // a piece of the error sentence
        QTest::newRow("unknown backend") << QByteArray("[store]\nbackend=mongo\n[accounts]\nadmin_initial_password=1\n"
                                                       "superadmin_initial_password=2\n")
                                         << QStringLiteral("Unknown store backend \"mongo\"");
        QTest::newRow("postgresql without uri") << QByteArray("[store]\nbackend=postgresql\n[accounts]\n"
                                                              "admin_initial_password=1\nsuperadmin_initial_password=2\n")
                                                << QStringLiteral("connection URI");
        QTest::newRow("no initial passwords") << QByteArray("[store]\nbackend=sqlite\n")
                                              << QStringLiteral("initial passwords");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("does not exist");
    }

    void badSettings() {
        QFETCH(QByteArray, text);
        QFETCH(QString, mentions);
        const QString path = text.isEmpty() ? m_home.filePath(QStringLiteral("absent.conf"))
                                            : writeFile(QStringLiteral("bad.conf"), text);
        const QByteArray before = text;
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY(!r.settings);
        QVERIFY2(r.error.contains(mentions), qPrintable(r.error));
        QVERIFY(!r.error.contains(QLatin1String("\n")));
        // Nothing is written: a missing file stays missing, a bad one unchanged.
        if (text.isEmpty()) {
            QVERIFY(!QFile::exists(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        QVERIFY(!QFile::exists(services::defaultDeploymentFile()));
    }

    void unreadableFile() {
        if (geteuid() == 0) QSKIP("root reads every file");
        const QString path = writeFile(QStringLiteral("locked.conf"), "[store]\nbackend=sqlite\n");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY(!r.settings);
        QVERIFY2(r.error.contains(QLatin1String("cannot be read")), qPrintable(r.error));
    }

    void firstStartCreatesDefaultFile() {
        const QString path = services::defaultDeploymentFile();
        QFile::remove(path);
        const auto r = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->sourceFile, path);
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Sqlite);
        QCOMPARE(r.settings->adminInitialPassword.size(), 4);
        QCOMPARE(r.settings->superAdminInitialPassword.size(), 4);
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        // The second start reads the same values back.
        const auto again = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        QVERIFY(again.settings);
        QCOMPARE(again.settings->adminInitialPassword, r.settings->adminInitialPassword);
        QFile::remove(path);
    }

    void preferencesRoundTrip() {
        const QString file = m_home.filePath(QStringLiteral("prefs.ini"));
        {
            services::SettingsPreferences p(file);
            QVERIFY(!p.contains(QStringLiteral("empresaId")));
            QCOMPARE(p.text(QStringLiteral("empresaId")), QString());
            QCOMPARE(p.truth(QStringLiteral("muestra_ofrecida_x")), false);
            p.setText(QStringLiteral("empresaId"), QStringLiteral("Planta Norte/2 ñ"));
            p.setTruth(QStringLiteral("muestra_ofrecida_Planta Norte/2 ñ"), true);
            p.setTruth(QStringLiteral("other"), false);
        }
        services::SettingsPreferences again(file);
        QCOMPARE(again.text(QStringLiteral("empresaId")), QStringLiteral("Planta Norte/2 ñ"));
        QCOMPARE(again.truth(QStringLiteral("muestra_ofrecida_Planta Norte/2 ñ")), true);
        QVERIFY(again.contains(QStringLiteral("other")));
        QCOMPARE(again.truth(QStringLiteral("other")), false);
        again.remove(QStringLiteral("other"));
        QVERIFY(!again.contains(QStringLiteral("other")));
    }

    void registryKeepsOrder() {
        class Store final : public services::DocumentStoreService, public services::StoreCore {
        public:
            std::shared_ptr<docstore::Store> store() const override { return nullptr; }
            QCoro::Task<QString> initialize() override { co_return QString(); }
        };
        services::Registry r;
        auto store = std::make_shared<Store>();
        r.registerDocumentStore(store);
        r.registerFileDialogs(std::make_shared<services::ScriptedFileDialogs>());
        r.registerImagePicker(std::make_shared<services::ScriptedImagePicker>());
        r.registerStoreCore(store);
        r.registerPrinting(std::make_shared<services::ScriptedPrinting>());
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(m_home.filePath(QStringLiteral("p.ini"))));
        using K = services::ServiceKind;
        QCOMPARE(r.registrationOrder(),
                 (QList<K>{K::DocumentStore, K::FileDialogs, K::ImagePicker, K::StoreCore, K::Printing, K::Preferences}));
        QVERIFY(r.documentStore() && r.fileDialogs() && r.imagePicker() && r.storeCore() && r.printing() &&
                r.preferences());
        r.clear();
        QVERIFY(r.registrationOrder().isEmpty());
        QVERIFY(!r.preferences());
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "test_services.moc"
