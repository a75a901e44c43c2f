#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace services {

// What a deployment fixes before the program starts: which store to use and the
// built-in accounts' initial passwords. The passwords are secrets: they are never
// printed, logged or shown.
struct DeploymentSettings {
    enum class Backend { Sqlite, Postgres };

    Backend backend = Backend::Sqlite;
    QString sqliteFile;  // the embedded store's database file
    QString postgresUri; // the shared store's connection URI (postgresql://...)
    QString adminInitialPassword;
    QString superAdminInitialPassword;
    QString sourceFile; // the settings file they were read from
    // The file was created on this start (so its passwords were made here, and are the
    // accounts' only when this device is the first to start the company).
    bool createdOnThisStart = false;
    // The file says the store already held the accounts when it was made: it lists no
    // passwords, and the ones above are random, known to nobody, so nothing signs in with
    // them.
    bool accountsHeldByStore = false;
};

struct DeploymentResult {
    std::optional<DeploymentSettings> settings;
    QString error; // one clear sentence when settings is empty
    QString notice; // for the person starting the program: set when the file was created
};

// The settings file when none is named: "deployment.conf" in the user's config folder.
QString defaultDeploymentFile();

// The embedded store's file when the settings name none: in the user's data folder.
QString defaultSqliteFile();

// Reads the settings: the file named by "--config FILE" (or "--config=FILE") in args,
// else the default file; then the environment overrides
//   DRAVONT_STORE_BACKEND, DRAVONT_STORE_FILE, DRAVONT_STORE_URI,
//   DRAVONT_ADMIN_INITIAL_PASSWORD, DRAVONT_SUPERADMIN_INITIAL_PASSWORD.
// When no file is named and the default one does not exist, it is created (readable by
// the user only) with random initial passwords (randomInitialPassword), so a first start
// needs no editing. A named file that is missing or unreadable, an unknown backend or a
// missing value is an error, and nothing is written.
DeploymentResult loadDeploymentSettings(const QStringList& args,
                                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// A new initial password: four groups of four lower-case letters and digits joined by "-",
// from an alphabet without look-alikes (no i, l, o, 0, 1): about 79 bits of randomness.
QString randomInitialPassword();

// Rewrites a settings file made on this start whose store already holds the company's
// accounts: its passwords do not sign in there, so a comment says where the right ones are
// in place of them. False, with the file as it was, when it cannot be rewritten.
bool noteAccountsHeldByStore(const QString& path);

} // namespace services
