#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// An INI file in the system code page (GBK), parsed by the private-profile rules:
// section and key names are compared without regard to case, white space around
// names and values is dropped, a value enclosed in matching quotes loses them,
// lines starting with ';' or '#' are comments. The first of duplicate keys wins.
class IniDocument
{
public:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    static IniDocument parse(const QByteArray &bytes);
    static std::optional<IniDocument> load(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    bool remove(const QString &section, const QString &key);
    const QList<Section> &sections() const { return m_sections; }

    QByteArray serialize() const;
    bool save(const QString &path) const;

    static QString decodeLocal(QByteArrayView bytes);
    static QByteArray encodeLocal(const QString &text);

private:
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QList<Section> m_sections;
};
