#pragma once

#include <QString>
#include <QVariant>

// Settings-object access to the station file "VUD4odorOreruv.ini": keys are
// "Section/Key" and address the same values as the private-profile reads.
// Values are text in the system code page; every call reads or writes the file.
class StationSettings
{
public:
    static QString defaultPath();
    static QVariant value(
        const QString &key, const QVariant &defaultValue, const QString &path = defaultPath());
    static bool setValue(
        const QString &key, const QVariant &value, const QString &path = defaultPath());
    static void splitKey(const QString &key, QString &section, QString &name);
};
