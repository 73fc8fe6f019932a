#include "foundation/StationSettings.h"

#include "foundation/IniDocument.h"
#include "foundation/LoggingCategories.h"

QString StationSettings::defaultPath()
{
    return QStringLiteral("VUD4odorOreruv.ini");
}

void StationSettings::splitKey(const QString &key, QString &section, QString &name)
{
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
    IniDocument doc = IniDocument::load(path).value_or(IniDocument());
    doc.setValue(section, name, value.toString());
    if (!doc.save(path)) {
        qCWarning(lcConfig) << "cannot write station file" << path;
        return false;
    }
    return true;
}
