// Changing one key of any station file: the key reads back as written and
// every other key the file held reads as before.
//
// Input: "section\x01key\x01value\x01" followed by the file's bytes (names and
// value in the code page); without the three separators a fixed key is set.
#include "foundation/IniDocument.h"
#include "foundation/IniFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString section = QStringLiteral("Calibration");
    QString key = QStringLiteral("LeftStart");
    QString value = QStringLiteral("270");
    QByteArray file = input;
    const QList<QByteArray> parts = input.split('\x01');
    if (parts.size() >= 4) {
        section = IniDocument::decodeLocal(parts[0]);
        key = IniDocument::decodeLocal(parts[1]);
        value = IniDocument::decodeLocal(parts[2]);
        file = input.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    }

    const auto out = IniFileWriter::withValue(file, section, key, value);
    if (!out)
        return 0;
    const IniDocument before = IniDocument::parse(file);
    const IniDocument after = IniDocument::parse(*out);
    if (after.value(section, key) != value)
        std::abort();
    for (const IniDocument::Section &s : before.sections()) {
        for (const IniDocument::Entry &e : s.entries) {
            const bool target
                = s.name.trimmed().compare(section.trimmed(), Qt::CaseInsensitive) == 0
                && e.key.trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
            if (!target && after.value(s.name, e.key) != before.value(s.name, e.key))
                std::abort();
        }
    }
    return 0;
}
