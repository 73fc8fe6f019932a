/*
 * Reads the command file in the settings-ini text form: sections, "key=value" lines, quoted and
 * escaped values, comma lists and "@Variant(...)" serialised values. read opens the file guardedly
 * and bounds its size. parse walks the lines and stores entries under "section/key".
 * valueToVariant turns each raw value into text, a list or a decoded plain value through
 * valueParts, decodeEscape and textToVariant. Document::value looks entries up by the same joined
 * key.
 */
#include "platform/CommandFileReader.h"

#include "foundation/IniDocument.h"
#include "foundation/LoggingCategories.h"

#include <QDataStream>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Char {
    QChar c;
    bool literal; // quoted or escaped: never trimmed, never a separator
};

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Decodes the escape starting after the backslash at text[i]; advances i past it.
QChar decodeEscape(QStringView text, qsizetype &i)
{
    const QChar c = text[i++];
    switch (c.unicode()) {
    case u'a':
        return QChar(0x07);
    case u'b':
        return QChar(0x08);
    case u'f':
        return QChar(0x0c);
    case u'n':
        return QChar(0x0a);
    case u'r':
        return QChar(0x0d);
    case u't':
        return QChar(0x09);
    case u'v':
        return QChar(0x0b);
    case u'x': {
        uint code = 0;
        while (i < text.size() && hexDigit(text[i]) >= 0) {
            // All hex digits are taken and only the last four are kept: "\x12345" gives U+2345,
            // and "\x" with no digit gives U+0000.
            code = ((code << 4) | uint(hexDigit(text[i]))) & 0xffff;
            ++i;
        }
        return QChar(char16_t(code));
    }
    default:
        break;
    }
    if (c >= u'0' && c <= u'7') {
        uint code = c.unicode() - u'0';
        // An octal escape takes at most three digits: "\101" gives code 65, "A", and in "\1012"
        // the final 2 stays as text.
        for (int n = 0; n < 2 && i < text.size() && text[i] >= u'0' && text[i] <= u'7'; ++n)
            code = code * 8 + (text[i++].unicode() - u'0');
        return QChar(char16_t(code));
    }
    return c; // \" \? \' \\ and any other character stand for themselves
}

QString trimmedPart(const QList<Char> &part)
{
    qsizetype begin = 0, end = part.size();
    // Only unquoted, unescaped whitespace is trimmed, so the value " a " written in quotes keeps
    // both spaces around a.
    while (begin < end && !part[begin].literal && part[begin].c.isSpace())
        ++begin;
    while (end > begin && !part[end - 1].literal && part[end - 1].c.isSpace())
        --end;
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        out += part[i].c;
    return out;
}

// Splits a raw value (comment already removed) into its unquoted, unescaped parts.
QStringList valueParts(QStringView raw)
{
    QStringList parts;
    QList<Char> part;
    bool quoted = false;
    qsizetype i = 0;
    while (i < raw.size()) {
        const QChar c = raw[i++];
        if (c == u'\\') {
            if (i < raw.size())
                part.append(Char { decodeEscape(raw, i), true });
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            // An unquoted comma closes a part, so a, "b,c" , d gives the three parts a, b,c and d.
            // An empty value still yields one empty part.
            parts.append(trimmedPart(part));
            part.clear();
        } else {
            part.append(Char { c, quoted });
        }
    }
    parts.append(trimmedPart(part));
    return parts;
}

// Serialised values come from outside: only plain value types are taken. Of
// the others, some need a graphical session to exist (pictures, fonts),
// containers may nest any type, and a list reserves room for the element count
// it claims, however large.
bool isPlainSerialisedValue(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 type = 0;
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Type numbers of data-stream version 7: Bool 1 ... Char 7, String 10,
    // ByteArray 12, Date 14, Time 15, DateTime 16.
    return (type >= 1 && type <= 7) || type == 10 || type == 12 || (type >= 14 && type <= 16);
}

QVariant textToVariant(const QString &text)
{
    // "@@" marks a literal leading "@": "@@x" reads as "@x".
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text.startsWith(QLatin1String("@Variant(")) && text.endsWith(u')')) {
        // Drops the 9 characters of "@Variant(" and the closing ")". The bytes are the Latin-1
        // codes of what remains.
        QByteArray bytes = text.mid(9, text.size() - 10).toLatin1();
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(QDataStream::Qt_4_0); // data-stream version 7
        // The type check runs before the variant is read from the stream, so a type not taken is
        // refused undecoded.
        if (!isPlainSerialisedValue(bytes)) {
            qCWarning(lcPlatform) << "command file: serialised value of a type not taken";
            return QVariant();
        }
        QVariant v;
        stream >> v;
        if (stream.status() != QDataStream::Ok) {
            qCWarning(lcPlatform) << "command file: unreadable serialised value";
            return QVariant();
        }
        return v;
    }
    return text;
}

QVariant valueToVariant(QStringView raw)
{
    const QStringList parts = valueParts(raw);
    if (parts.size() == 1)
        return textToVariant(parts.front());
    // Several parts form a string list in which "@@" is still undone but "@Variant(" is not
    // decoded.
    QStringList list;
    for (const QString &p : parts)
        list.append(p.startsWith(QLatin1String("@@")) ? p.mid(1) : p);
    return list;
}

QString sectionName(QString name)
{
    // Keys in a section named "general", in any case, are stored without a prefix, like keys
    // before any section. "%General" names a real section "General".
    if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
        return name.mid(1);
    return name;
}

} // namespace

QVariant CommandFileReader::Document::value(
    const QString &section, const QString &key, const QVariant &defaultValue) const
{
    const QString full = section.isEmpty() ? key : section + u'/' + key;
    return values.value(full, defaultValue);
}

CommandFileReader::Document CommandFileReader::parse(const QByteArray &bytes)
{
    Document doc;
    const QString text = IniDocument::decodeLocal(bytes);
    QString section;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0) {
                // A section line without "]" is still used, with its whole remainder as the name.
                // It is only flagged, for read to log.
                doc.formatError = true;
                section = sectionName(line.mid(1).trimmed().toString());
            } else {
                section = sectionName(line.mid(1, close - 1).trimmed().toString());
            }
            continue;
        }
        // Find the key's "=" and the comment start, both outside quotes.
        qsizetype equals = -1, end = line.size();
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'\\') {
                // A backslash hides the next character, so an escaped quote, ';', '#' or '=' does
                // not count.
                ++i;
            } else if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u';' || c == u'#')) {
                end = i;
                break;
            } else if (!quoted && c == u'=' && equals < 0) {
                equals = i;
            }
        }
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed().toString();
        // A line without "=" before its comment ends reading, and so does one with an empty key.
        // This includes a comment-only line such as "; note", and everything after it is ignored.
        if (key.isEmpty()) {
            qCDebug(lcPlatform) << "command file: reading ends at a line without key";
            break;
        }
        const QString fullKey = section.isEmpty() ? key : section + u'/' + key;
        // The value runs from after "=" to the comment: "a=1;x" has equals 1, end 3 and value "1".
        doc.values.insert(fullKey, valueToVariant(line.mid(equals + 1, end - equals - 1)));
    }
    return doc;
}

bool CommandFileReader::isRegularFile(const QString &path)
{
    struct stat info {
    };
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<CommandFileReader::Document> CommandFileReader::read(const QString &path)
{
    // Opened without blocking and checked on the open handle: a FIFO put
    // under the name cannot hold the reader, nor can a swap after a check.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        qCWarning(lcPlatform) << "command file is not a regular file, not read:" << path;
        return std::nullopt;
    }
    QFile file;
    // On success QFile owns fd and closes it with the file; on failure fd is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (file.size() > MaxFileSize) {
        qCWarning(lcPlatform) << "command file too large, not read:" << path;
        return std::nullopt;
    }
    // Reads one byte past the limit, so a file that grew after the size check is still refused.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return std::nullopt;
    const Document doc = parse(bytes);
    // A format error is only logged; the entries that were read are still returned.
    if (doc.formatError)
        qCWarning(lcPlatform) << "command file has a section line without \"]\":" << path;
    return doc;
}
