#include "deployment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace services {

namespace {

const QString kBackend = QStringLiteral("store/backend");
const QString kFile = QStringLiteral("store/file");
const QString kUri = QStringLiteral("store/uri");
const QString kAdmin = QStringLiteral("accounts/admin_initial_password");
const QString kSuperAdmin = QStringLiteral("accounts/superadmin_initial_password");
const QString kHeldByStore = QStringLiteral("accounts/held_by_store");

const QByteArray kAccountsIntro =
    "# Initial passwords of the built-in accounts \"admin\" and the main super administrator.\n"
    "# They are the accounts' passwords only in a store that this device was the first to start\n"
    "# the company in: every other device signs in with the passwords of that first device.\n"
    "# A plant copies one settings file to all its devices.\n";

const QByteArray kHeldByStoreNote =
    "# No initial passwords are listed: when this file was made, the store above already held\n"
    "# the company's accounts, so they sign in with the passwords of the device that first\n"
    "# started the company (see its settings file). A plant copies one settings file to all\n"
    "# its devices. To start a new company from this device, delete this file: the next start\n"
    "# makes a new one with new passwords.\n"
    "held_by_store=true\n";

std::optional<QString> namedConfig(const QStringList& args, QString* error) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--config")) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("--config needs the path of a settings file.");
                return QString();
            }
            return args.at(i + 1);
        }
        if (a.startsWith(QLatin1String("--config="))) return a.mid(9);
    }
    return std::nullopt;
}


bool createDefault(const QString& path, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("Cannot create the settings file %1: %2").arg(path, f.errorString());
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = "# Deployment settings of Dravont Materials.\n"
                            "# backend: sqlite (this device only) or postgresql (shared by the plant's devices).\n"
                            "[store]\n"
                            "backend=sqlite\n"
                            "# file=/path/to/store.sqlite\n"
                            "# uri=postgresql://user:password@host:5432/dravont\n"
                            "\n" +
                            kAccountsIntro +
                            "[accounts]\n"
                            "admin_initial_password=" +
                            randomInitialPassword().toLatin1() +
                            "\nsuperadmin_initial_password=" + randomInitialPassword().toLatin1() + "\n";
    if (f.write(text) != text.size() || !f.flush()) {
        *error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, f.errorString());
        f.close();
        f.remove();
        return false;
    }
    return true;
}

} // namespace

QString randomInitialPassword() {
    static const QLatin1String alphabet("abcdefghjkmnpqrstuvwxyz23456789");
    QString r;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0) r += QLatin1Char('-');
        r += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    }
    return r;
}

bool noteAccountsHeldByStore(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // Everything up to the accounts section stays; the section becomes the note.
    QByteArray text;
    for (const QByteArray& line : lines) {
        if (line.trimmed() == "[accounts]") break;
        text += line + '\n';
    }
    if (text.endsWith(kAccountsIntro)) text.chop(kAccountsIntro.size());
    text += "[accounts]\n" + kHeldByStoreNote;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text);
    return out.commit();
}

QString defaultDeploymentFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Dravont/deployment.conf");
}

QString defaultSqliteFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Dravont/store.sqlite");
}

DeploymentResult loadDeploymentSettings(const QStringList& args, const QProcessEnvironment& env) {
    DeploymentResult r;
    QString error;
    const std::optional<QString> named = namedConfig(args, &error);
    if (!error.isEmpty()) {
        r.error = error;
        return r;
    }
    const QString path = named ? *named : defaultDeploymentFile();
    const bool create = !named && !QFileInfo::exists(path);
    if (create && !createDefault(path, &r.error)) return r;

    const QFileInfo info(path);
    if (!info.exists()) {
        r.error = QStringLiteral("The settings file %1 does not exist.").arg(path);
        return r;
    }
    QFile probe(path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("The settings file %1 cannot be read.").arg(path);
        return r;
    }
    probe.close();

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        r.error = QStringLiteral("The settings file %1 is not a valid settings file.").arg(path);
        return r;
    }
    auto value = [&](const QString& key, const char* envName) {
        if (env.contains(QLatin1String(envName))) return env.value(QLatin1String(envName)).trimmed();
        return ini.value(key).toString().trimmed();
    };

    DeploymentSettings s;
    s.sourceFile = path;
    const QString backend = value(kBackend, "DRAVONT_STORE_BACKEND").toLower();
    if (backend.isEmpty() || backend == QLatin1String("sqlite")) {
        s.backend = DeploymentSettings::Backend::Sqlite;
    } else if (backend == QLatin1String("postgresql") || backend == QLatin1String("postgres")) {
        s.backend = DeploymentSettings::Backend::Postgres;
    } else {
        r.error = QStringLiteral("Unknown store backend \"%1\" in %2: use sqlite or postgresql.").arg(backend, path);
        return r;
    }
    s.sqliteFile = value(kFile, "DRAVONT_STORE_FILE");
    if (s.sqliteFile.isEmpty()) s.sqliteFile = defaultSqliteFile();
    s.postgresUri = value(kUri, "DRAVONT_STORE_URI");
    if (s.backend == DeploymentSettings::Backend::Postgres && s.postgresUri.isEmpty()) {
        r.error = QStringLiteral("The postgresql store needs a connection URI (store/uri) in %1.").arg(path);
        return r;
    }
    s.adminInitialPassword = value(kAdmin, "DRAVONT_ADMIN_INITIAL_PASSWORD");
    s.superAdminInitialPassword = value(kSuperAdmin, "DRAVONT_SUPERADMIN_INITIAL_PASSWORD");
    s.accountsHeldByStore = ini.value(kHeldByStore).toBool();
    if (s.accountsHeldByStore) {
        // Nobody knows these: the accounts are the store's own.
        if (s.adminInitialPassword.isEmpty()) s.adminInitialPassword = randomInitialPassword();
        if (s.superAdminInitialPassword.isEmpty()) s.superAdminInitialPassword = randomInitialPassword();
    }
    if (s.adminInitialPassword.isEmpty() || s.superAdminInitialPassword.isEmpty()) {
        r.error = QStringLiteral("The settings file %1 lacks the initial passwords of the built-in accounts "
                                 "(accounts/admin_initial_password, accounts/superadmin_initial_password).")
                      .arg(path);
        return r;
    }
    s.createdOnThisStart = create;
    if (create)
        r.notice = QStringLiteral("Created the settings file %1 with new initial passwords for the built-in accounts. "
                                  "They are the accounts' passwords only if this device is the first to start the "
                                  "company; otherwise use those of the device that did. A plant copies one settings "
                                  "file to all its devices.")
                       .arg(path);
    r.settings = s;
    return r;
}

} // namespace services
