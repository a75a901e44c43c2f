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
};

struct DeploymentResult {
    std::optional<DeploymentSettings> settings;
    QString error; // one clear sentence when settings is empty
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
// the user only) with random four-digit initial passwords, so a first start needs no
// editing. A named file that is missing or unreadable, an unknown backend or a missing
// value is an error, and nothing is written.
DeploymentResult loadDeploymentSettings(const QStringList& args,
                                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

} // namespace services
