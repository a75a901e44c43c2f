/*
 * Keeps text and truth values in an INI file through QSettings, each under a key built by
 * stored(), so that readers and writers meet on the same entry. Truth values are written as words
 * and parsed back from text. Each change is synced to disk at once, and the destructor syncs once
 * more before it frees the settings.
 */
#include "preferences.h"

#include <QSettings>
#include <QStandardPaths>

namespace services {

struct SettingsPreferences::Impl {
    QSettings settings;
    Impl() : settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dravont"), QStringLiteral("preferences")) {}
    explicit Impl(const QString& file) : settings(file, QSettings::IniFormat) {}
};

// Keys are stored under one group so that keys with slashes stay plain keys.
static QString stored(const QString& key) {
    QString k = key;
    // QSettings takes a slash as a group separator, so "a/b" is kept as "values/a%2Fb".
    k.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return QStringLiteral("values/") + k;
}

SettingsPreferences::SettingsPreferences() : d(new Impl) {}
SettingsPreferences::SettingsPreferences(const QString& file) : d(new Impl(file)) {}
SettingsPreferences::~SettingsPreferences() {
    d->settings.sync();
    delete d;
}

bool SettingsPreferences::contains(const QString& key) const { return d->settings.contains(stored(key)); }

QString SettingsPreferences::text(const QString& key) const {
    return d->settings.value(stored(key)).toString();
}

bool SettingsPreferences::truth(const QString& key) const {
    const QVariant v = d->settings.value(stored(key));
    if (!v.isValid()) return false;
    // Case and outer spaces do not matter: " TRUE " and "1" are true, while other text, such as
    // "yes", is false.
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("1");
}

void SettingsPreferences::setText(const QString& key, const QString& value) {
    d->settings.setValue(stored(key), value);
    d->settings.sync();
}

void SettingsPreferences::setTruth(const QString& key, bool value) {
    d->settings.setValue(stored(key), value ? QStringLiteral("true") : QStringLiteral("false"));
    d->settings.sync();
}

void SettingsPreferences::remove(const QString& key) {
    d->settings.remove(stored(key));
    d->settings.sync();
}

QString SettingsPreferences::fileName() const { return d->settings.fileName(); }

} // namespace services
