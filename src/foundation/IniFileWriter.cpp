#include "foundation/IniFileWriter.h"

#include "foundation/IniDocument.h"
#include "foundation/LoggingCategories.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace {

// One line of the file: its bytes without and with the line ending.
struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0; // before "\r\n" or "\n" (or a CR ending the file)
    qsizetype end = 0; // after the line ending
    bool terminated = false; // ends with "\n"
};

QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', begin);
        const qsizetype stop = newline < 0 ? bytes.size() : newline;
        Line line;
        line.begin = begin;
        line.terminated = newline >= 0;
        line.end = newline < 0 ? bytes.size() : newline + 1;
        line.contentEnd = (stop > begin && bytes[stop - 1] == '\r') ? stop - 1 : stop;
        lines.append(line);
        begin = line.end;
    }
    return lines;
}

bool sameIniName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// What a line is to the profile reads (the rules of IniDocument::parse).
struct Meaning {
    enum Kind { Other, Header, Key } kind = Other;
    QString name; // section name of a header, key name of a key line
};

Meaning meaningOf(const QByteArray &bytes, const Line &line)
{
    const QString text = IniDocument::decodeLocal(
        QByteArrayView(bytes).sliced(line.begin, line.contentEnd - line.begin));
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed.front() == u';' || trimmed.front() == u'#')
        return {};
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.indexOf(u']');
        const QStringView name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
        return { Meaning::Header, name.trimmed().toString() };
    }
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return {};
    return { Meaning::Key, trimmed.left(eq).trimmed().toString() };
}

// The value as it must stand after '=' to read back unchanged: readers drop
// surrounding space and one pair of enclosing quotes, so such values are quoted.
QByteArray valueText(const QString &value)
{
    const bool quoted = value.size() >= 2
        && ((value.front() == u'"' && value.back() == u'"')
            || (value.front() == u'\'' && value.back() == u'\''));
    if (value != value.trimmed() || quoted)
        return IniDocument::encodeLocal(u'"' + value + u'"');
    return IniDocument::encodeLocal(value);
}

QByteArray lineEndingOf(const QByteArray &bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0)
        return QByteArrayLiteral("\r\n"); // a station file as Windows writes it
    return (newline > 0 && bytes[newline - 1] == '\r') ? QByteArrayLiteral("\r\n")
                                                       : QByteArrayLiteral("\n");
}

// Ends a last line that has no line ending; a CR there becomes the CR of a CR LF.
void endLastLine(QByteArray &bytes, const QByteArray &eol)
{
    bytes += bytes.endsWith('\r') ? QByteArrayLiteral("\n") : eol;
}

bool namesFitOnALine(const QString &section, const QString &key)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || hasLineBreak(section) || s.contains(u']'))
        return false;
    if (k.isEmpty() || hasLineBreak(key) || k.contains(u'='))
        return false;
    return !(k.front() == u'[' || k.front() == u';' || k.front() == u'#');
}

} // namespace

std::optional<QByteArray> IniFileWriter::withValue(
    const QByteArray &bytes, const QString &section, const QString &key, const QString &value)
{
    if (!namesFitOnALine(section, key) || hasLineBreak(value))
        return std::nullopt;

    const QList<Line> lines = splitLines(bytes);
    const QByteArray eol = lineEndingOf(bytes);
    const QByteArray newValue = valueText(value);

    bool inTarget = false; // keys before the first section are not read
    qsizetype targetHeader = -1; // line of the section's first header
    qsizetype keyLine = -1;
    for (qsizetype i = 0; i < lines.size() && keyLine < 0; ++i) {
        const Meaning m = meaningOf(bytes, lines[i]);
        if (m.kind == Meaning::Header) {
            inTarget = sameIniName(m.name, section);
            if (inTarget && targetHeader < 0)
                targetHeader = i;
        } else if (m.kind == Meaning::Key && inTarget && sameIniName(m.name, key)) {
            keyLine = i;
        }
    }

    QByteArray out;
    if (keyLine >= 0) {
        // Replace what follows '=' and the spaces after it; keep the line ending.
        const Line &line = lines[keyLine];
        const qsizetype eq = bytes.indexOf('=', line.begin);
        qsizetype valueBegin = eq + 1;
        while (
            valueBegin < line.contentEnd && (bytes[valueBegin] == ' ' || bytes[valueBegin] == '\t'))
            ++valueBegin;
        out = bytes.left(valueBegin) + newValue + bytes.mid(line.contentEnd);
    } else if (targetHeader >= 0) {
        // After the last key of the section's first block (or its header).
        qsizetype after = targetHeader;
        for (qsizetype i = targetHeader + 1; i < lines.size(); ++i) {
            const Meaning m = meaningOf(bytes, lines[i]);
            if (m.kind == Meaning::Header)
                break;
            if (m.kind == Meaning::Key)
                after = i;
        }
        const Line &line = lines[after];
        out = bytes.left(line.end);
        if (!line.terminated)
            endLastLine(out, eol);
        out += IniDocument::encodeLocal(key) + '=' + newValue + eol + bytes.mid(line.end);
    } else {
        out = bytes;
        if (!out.isEmpty() && !out.endsWith('\n'))
            endLastLine(out, eol);
        out += '[' + IniDocument::encodeLocal(section) + ']' + eol;
        out += IniDocument::encodeLocal(key) + '=' + newValue + eol;
    }

    // Bytes that are no valid text in the code page can hide a line's meaning;
    // what does not read back as written is not written.
    if (IniDocument::parse(out).value(section, key) != value)
        return std::nullopt;
    return out;
}

bool IniFileWriter::setValue(
    const QString &path, const QString &section, const QString &key, const QString &value)
{
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        if (QFileInfo(file).size() > MaxFileSize) {
            qCWarning(lcConfig) << "not writing" << section + u'/' + key << "into" << path
                                << ": the file is too large for a station file";
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcConfig) << "cannot read" << path << "to change" << section + u'/' + key
                                << ":" << file.errorString();
            return false;
        }
        bytes = file.readAll();
        file.close();
    }
    const std::optional<QByteArray> changed = withValue(bytes, section, key, value);
    if (!changed) {
        qCWarning(lcConfig) << "cannot write" << section + u'/' + key << "into" << path
                            << "as one INI line";
        return false;
    }
    if (*changed == bytes)
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(*changed) != changed->size()
        || !out.commit()) {
        qCWarning(lcConfig) << "cannot write" << path << ":" << out.errorString();
        return false;
    }
    return true;
}
