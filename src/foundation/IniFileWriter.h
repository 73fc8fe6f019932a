#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Changes one key of an INI file in the system code page (GBK) in place.
// Every other byte of the file stays as it is: the other keys, sections,
// comments, blank lines and line endings. The key's line keeps its own
// spelling of the key and the spacing around '='; a key the section lacks is
// added after the section's last key, a missing section at the end of the
// file, with the file's own line ending. Section and key names compare as
// IniDocument compares them (without regard to case and surrounding space),
// and the first of duplicate keys is the one changed, the one readers see.
class IniFileWriter
{
public:
    // The file's bytes with section/key set to value; nullopt when the names
    // or the value cannot stand on one INI line (line breaks, '=' or ']' in a
    // name) or the result would not read back as value.
    static std::optional<QByteArray> withValue(
        const QByteArray &bytes, const QString &section, const QString &key, const QString &value);

    // Writes section/key = value into the file at path (created when missing),
    // replacing the file only when the new content is complete. False, with
    // the file left as it was, when it cannot be read or written, when it is
    // larger than a station file can be, or when withValue refuses.
    static bool setValue(
        const QString &path, const QString &section, const QString &key, const QString &value);

    // Larger files are not station files; they are neither read nor replaced.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
};
