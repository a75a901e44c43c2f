#pragma once

#include <QString>

namespace services {

// The device's local key-value store: text and truth values, per user.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual bool contains(const QString& key) const = 0;
    virtual QString text(const QString& key) const = 0; // empty when absent
    virtual bool truth(const QString& key) const = 0;   // false when absent
    virtual void setText(const QString& key, const QString& value) = 0;
    virtual void setTruth(const QString& key, bool value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Preferences kept in a per-user settings file (the user's config folder by default).
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();                             // the user's own preferences file
    explicit SettingsPreferences(const QString& file); // a given file (tests)
    ~SettingsPreferences() override;

    bool contains(const QString& key) const override;
    QString text(const QString& key) const override;
    bool truth(const QString& key) const override;
    void setText(const QString& key, const QString& value) override;
    void setTruth(const QString& key, bool value) override;
    void remove(const QString& key) override;

    QString fileName() const;

private:
    struct Impl;
    Impl* d;
};

} // namespace services
