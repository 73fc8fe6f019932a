/*
 * Reads and writes single "Section/Key" entries of the station's ini file and opens the file anew
 * on every call. splitKey turns the key into the section and name that IniDocument and
 * IniFileWriter work with.
 */
#include "foundation/StationSettings.h"

#include "foundation/IniDocument.h"
#include "foundation/IniFileWriter.h"
#include "foundation/LoggingCategories.h"
#include "foundation/SecretKeys.h"

QString StationSettings::defaultPath()
{
    return QStringLiteral("VUD4odorOreruv.ini");
}

void StationSettings::splitKey(const QString &key, QString &section, QString &name)
{
    // Splits at the first slash only: "a/b/c" gives section "a" and name "b/c". A key without a
    // slash goes to "General".
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0) {
        section = QStringLiteral("General");
        name = key;
    } else {
        section = key.left(slash);
        name = key.mid(slash + 1);
    }
}

QVariant StationSettings::value(
    const QString &key, const QVariant &defaultValue, const QString &path)
{
    QString section, name;
    splitKey(key, section, name);
    // A file that cannot be loaded and a key that is absent both yield defaultValue.
    if (const auto doc = IniDocument::load(path)) {
        if (const auto v = doc->value(section, name))
            return *v;
    }
    return defaultValue;
}

bool StationSettings::setValue(const QString &key, const QVariant &value, const QString &path)
{
    QString section, name;
    splitKey(key, section, name);
    // In place: the file keeps its other keys, comments and line endings.
    const bool stored = IniFileWriter::setValue(path, section, name, value.toString());
    // A failed write is not logged here; the return value is its only sign.
    if (stored)
        qCInfo(lcConfig).noquote()
            << "station setting" << key << "set"
            << (SecretKeys::isSecret(key) ? QStringLiteral("(secret, not logged)")
                                          : "to " + value.toString());
    return stored;
}
