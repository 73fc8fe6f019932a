/*
 * Reads and writes INI text in the GB18030 code page. parse builds an ordered list of sections,
 * each holding its keys in file order. value, setValue and remove find sections and keys by
 * trimmed, case-insensitive names through findSection and sameName. serialize writes the sections
 * back in a plain form that drops comments, blank lines, quotes and keys before the first section.
 * save replaces the file through QSaveFile.
 */
#include "foundation/IniDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool sameName(const QString &a, const QString &b)
{
    // Trimming both names makes " Port " and "port" the same name.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString unquote(QString v)
{
    // Only one matching pair is removed: 'a' gives a, while a value opened with " and closed with
    // ' stays as it is.
    if (v.size() >= 2
        && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString IniDocument::decodeLocal(QByteArrayView bytes)
{
    // Opening the converter costs far more than decoding a line: one per thread.
    thread_local QStringDecoder decoder("GB18030");
    // Without a GB18030 converter, the text is decoded with the local 8-bit encoding instead.
    if (!decoder.isValid())
        return QString::fromLocal8Bit(bytes);
    // The reset stops an unfinished byte sequence from one line carrying into the next.
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray IniDocument::encodeLocal(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toLocal8Bit();
    return encoder.encode(text);
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    Section *current = nullptr;
    // Line by line, as the private-profile functions read: a byte sequence that
    // is no valid text in the code page never swallows a line break.
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1); // CR LF: the line's text ends before the CR
        const QString text = decodeLocal(raw);
        const QStringView line = QStringView(text).trimmed();
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' takes the rest of the line, so "[TCP" names TCP.
            const QString name
                = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            current = doc.findSection(name);
            // A repeated header continues the earlier section instead of starting a new one, so
            // both blocks merge and the first copy of a key wins.
            if (!current) {
                doc.m_sections.append(Section { name, {} });
                current = &doc.m_sections.last();
            }
            continue;
        }
        if (!current)
            continue; // keys before any section are not visible to the profile reads
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=', or one starting with it, is no key and is dropped.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = unquote(line.mid(eq + 1).trimmed().toString());
        bool duplicate = false;
        for (const Entry &e : std::as_const(current->entries))
            duplicate = duplicate || sameName(e.key, key);
        // Later duplicates of a key are ignored.
        if (!duplicate)
            current->entries.append(Entry { key, value });
    }
    return doc;
}

std::optional<IniDocument> IniDocument::load(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives nullopt, while an empty file gives an empty document.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A station file is a few kilobytes; anything huge is not one.
    constexpr qint64 maxSize = 16 * 1024 * 1024;
    // Reading stops after maxSize bytes; anything beyond that is not parsed.
    return parse(file.read(maxSize));
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return std::nullopt;
    for (const Entry &e : s->entries) {
        if (sameName(e.key, key))
            return e.value;
    }
    return std::nullopt;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        // A missing section is added at the end, with the name as given.
        m_sections.append(Section { section, {} });
        s = &m_sections.last();
    }
    for (Entry &e : s->entries) {
        if (sameName(e.key, key)) {
            // An existing key keeps its own spelling; only its value changes.
            e.value = value;
            return;
        }
    }
    s->entries.append(Entry { key, value });
}

bool IniDocument::remove(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return false;
    // Removes every entry whose name matches, and is true if there was at least one.
    return s->entries.removeIf([&](const Entry &e) { return sameName(e.key, key); }) > 0;
}

QByteArray IniDocument::serialize() const
{
    QString out;
    for (const Section &s : m_sections) {
        // Each section is written as "[name]", then one "key=value" per entry, then a blank line,
        // all ended with LF.
        out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const Entry &e : s.entries)
            out += e.key + u'=' + e.value + u'\n';
        out += u'\n';
    }
    return encodeLocal(out);
}

bool IniDocument::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(serialize());
    // commit returns false if any write failed, and the old file is then kept.
    return file.commit();
}

// A linear search; the first section whose trimmed name matches without case is returned.
IniDocument::Section *IniDocument::findSection(const QString &name)
{
    for (Section &s : m_sections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

const IniDocument::Section *IniDocument::findSection(const QString &name) const
{
    for (const Section &s : m_sections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}
