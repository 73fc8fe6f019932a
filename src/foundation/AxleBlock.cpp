/*
 * Writes and reads the axle-sensor events kept as a "%"-delimited block at the end of a front
 * record. text builds the block and append adds it to the end of a file. read loads the whole file
 * and hands the bytes to parse, which skips everything up to the first marker line and stops at
 * the next one. holdsBlock only looks for a marker line, so it tells a record with an empty block
 * apart from one with no block, which parse cannot.
 */
#include "foundation/AxleBlock.h"

#include "foundation/LoggingCategories.h"
#include "foundation/RecordTokenizer.h"

#include <QFile>

namespace {

// A marker is a line that equals "%" once RecordTokenizer::chompLine has trimmed it.
bool isMarker(QByteArrayView line)
{
    return RecordTokenizer::chompLine(line) == QByteArrayView("%");
}

} // namespace

QByteArray AxleBlock::text(const std::vector<AxleEvent> &events)
{
    // Example: events {1200,'A'} and {3400,'B'} give "%\n1200\tA\n3400\tB\n%\n", and no events
    // give "%\n%\n".
    QByteArray out = "%\n";
    for (const AxleEvent &e : events) {
        out += QByteArray::number(e.distance);
        out += '\t';
        out += e.code;
        out += '\n';
    }
    out += "%\n";
    return out;
}

bool AxleBlock::append(const QString &path, const std::vector<AxleEvent> &events)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcRecordFiles) << "cannot append the axle block to" << path << file.errorString();
        return false;
    }
    const QByteArray block = text(events);
    // A short write or a failed flush counts as failure, just like a file that does not open.
    return file.write(block) == block.size() && file.flush();
}

bool AxleBlock::read(const QString &path, std::vector<AxleEvent> &events)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRecordFiles) << "cannot read the axle block of" << path << file.errorString();
        return false;
    }
    // The events go behind what the caller already holds, and a file without a marker still
    // returns true with nothing added.
    const std::vector<AxleEvent> read = parse(file.readAll());
    events.insert(events.end(), read.begin(), read.end());
    return true;
}

std::vector<AxleEvent> AxleBlock::parse(QByteArrayView text)
{
    std::vector<AxleEvent> events;
    bool inBlock = false;
    qsizetype at = 0;
    while (at < text.size()) {
        // A last line without a line feed runs to the end of the text, and at then moves past the
        // end so the loop stops.
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        if (!inBlock) {
            // Every line before the first marker is skipped, and the marker itself only switches
            // into the block.
            inBlock = isMarker(line);
            continue;
        }
        if (isMarker(line))
            break;
        const QList<QByteArrayView> fields
            = RecordTokenizer::tokenise(RecordTokenizer::chompLine(line));
        // A line with fewer than two fields or an empty second field is dropped; it does not end
        // the block.
        if (fields.size() < 2 || fields[1].isEmpty())
            continue;
        // Only the first byte of the second field becomes the code, and any further bytes are
        // ignored.
        events.push_back({ RecordTokenizer::toReading(fields[0]), fields[1][0] });
    }
    return events;
}

bool AxleBlock::holdsBlock(QByteArrayView text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        // Any marker line counts, even one with no events after it.
        if (isMarker(text.sliced(at, end - at)))
            return true;
        at = end + 1;
    }
    return false;
}
