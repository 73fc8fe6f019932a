#pragma once

#include <QString>
#include <QVariant>

// The per-user settings store: organisation "Corvanta", application "Gantrix".
// On Linux it is the file $XDG_CONFIG_HOME/Corvanta/Gantrix.conf
// (~/.config/Corvanta/Gantrix.conf). Operator options live in the group "V1.0".
class UserSettings
{
public:
    static constexpr const char *OrganisationName = "Corvanta";
    static constexpr const char *ApplicationName = "Gantrix";

    static QVariant value(const QString &key, const QVariant &defaultValue = {});
    // A stored option, or its default from UserDefaults when none is stored.
    static QVariant valueOrDefault(const QString &key);
    // The text of an option of the store, or its default.
    static QString optionText(const char *key);
    // An option that is on: its text is a number other than 0.
    static bool optionFlag(const char *key);
    static bool setValue(const QString &key, const QVariant &value);
    // Values of the separate updater application of the same organisation.
    static QVariant updaterValue(const QString &key, const QVariant &defaultValue = {});
    static QString filePath();
};
