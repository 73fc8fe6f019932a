/*
 * Reads one key of the station file anew on each call, giving the default when the file or the key
 * is missing.
 */
#include "foundation/PrivateProfile.h"

#include "foundation/IniDocument.h"
#include "foundation/RecordTokenizer.h"

QString PrivateProfile::defaultPath()
{
    return QStringLiteral("./VUD4odorOreruv.ini");
}

int PrivateProfile::readInt(
    const QString &section, const QString &key, int defaultValue, const QString &path)
{
    const auto doc = IniDocument::load(path);
    if (!doc)
        return defaultValue;
    const auto value = doc->value(section, key);
    if (!value)
        return defaultValue;
    // A stored value that is not a number reads as 0, not as the default.
    return RecordTokenizer::toInt(value->toLatin1());
}

QString PrivateProfile::readString(
    const QString &section, const QString &key, const QString &defaultValue, const QString &path)
{
    QString result = defaultValue;
    if (const auto doc = IniDocument::load(path)) {
        if (const auto value = doc->value(section, key))
            result = *value;
    }
    // The default is cut too: a 40-character text comes back as its first 29 characters.
    return result.left(StringBufferSize - 1);
}
