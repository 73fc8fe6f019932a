#include "engine/ScanRecordReader.h"

#include "engine/Passage.h"
#include "engine/algorithms/ProfilePreprocessor.h"
#include "foundation/BeamTables.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordLineCursor.h"
#include "foundation/RecordNumbers.h"
#include "foundation/RecordTokenizer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The bytes of the records read on a thread stay allocated for the next one (a
// passage reads two of about half a megabyte each); a buffer grown beyond this
// by an unusually large file is given back.
constexpr size_t KeptBufferBytes = size_t(16) << 20;

// Reads the whole file in one block into the front of bytes; size is the
// number of bytes read.
bool readRecordBytes(const QString &path, std::vector<char> &bytes, qsizetype &size)
{
    size = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // One byte more than the file's size: the read that finds the end needs no
    // larger buffer.
    const size_t wanted = size_t(std::max<qint64>(file.size(), 0)) + 1;
    if (bytes.size() < wanted)
        bytes.resize(wanted);
    for (;;) {
        if (size == qsizetype(bytes.size()))
            bytes.resize(bytes.size() * 2);
        const qint64 got = file.read(bytes.data() + size, qint64(bytes.size()) - size);
        if (got <= 0)
            break;
        size += got;
    }
    return true;
}

// The lines of a record in memory, split at the line feeds, each without the
// line end of either platform.
class RecordLines
{
public:
    explicit RecordLines(QByteArrayView bytes)
        : m_next(bytes.data())
        , m_end(bytes.data() + bytes.size())
    { }

    bool atEnd() const { return m_next >= m_end; }
    // The line ends left, one per line but the last.
    qsizetype lineFeedsLeft() const
    {
        qsizetype count = 0;
        for (const char *c = m_next; c < m_end; ++count) {
            c = static_cast<const char *>(std::memchr(c, '\n', size_t(m_end - c)));
            if (!c)
                break;
            ++c;
        }
        return count;
    }
    // The next line; an empty one once all are taken.
    QByteArrayView next()
    {
        if (atEnd())
            return {};
        const char *start = m_next;
        const auto *feed
            = static_cast<const char *>(std::memchr(start, '\n', size_t(m_end - start)));
        const char *stop = feed ? feed : m_end;
        m_next = feed ? feed + 1 : m_end;
        return RecordTokenizer::chompLine(QByteArrayView(start, stop - start));
    }

private:
    const char *m_next;
    const char *m_end;
};

} // namespace

ScanRecordReader::Result ScanRecordReader::ReadScanRecord(Passage &passage,
    ScannerGeometry &leftScanner, ScannerGeometry &rightScanner, const QString &path)
{
    passage.leftHeight = 0;
    passage.rightHeight = 0;
    passage.floorOffset = 0;
    passage.cargoWidth = 0;
    passage.cargoLength = 0;

    thread_local std::vector<char> bytes;
    qsizetype size = 0;
    if (!readRecordBytes(path, bytes, size)) {
        qCWarning(lcRecordFiles) << "can not open the file" << path;
        return {};
    }
    const Result result = ReadScanRecordBytes(
        passage, leftScanner, rightScanner, QByteArrayView(bytes.data(), size));
    if (bytes.size() > KeptBufferBytes)
        std::vector<char>().swap(bytes);
    return result;
}

ScanRecordReader::Result ScanRecordReader::ReadScanRecordLines(Passage &passage,
    ScannerGeometry &leftScanner, ScannerGeometry &rightScanner, const RecordFile &file)
{
    return ReadScanRecordBytes(passage, leftScanner, rightScanner, file.data());
}

ScanRecordReader::Result ScanRecordReader::ReadScanRecordBytes(Passage &passage,
    ScannerGeometry &leftScanner, ScannerGeometry &rightScanner, QByteArrayView bytes)
{
    RecordLines lines(bytes);

    // Header: side, first beam, last beam, offset, height, rotation.
    const auto header = RecordTokenizer::tokenise(lines.next());
    const bool headerLeft = RecordTokenizer::toInt(header.value(0)) != 0;
    ScannerGeometry &scanner = headerLeft ? leftScanner : rightScanner;
    // The frames of this side read before give their point storage to the new
    // ones: the engine reads passage after passage into the same frames, and
    // the frames of a side are about as many each time. The list's own storage
    // comes back from the last reading on this thread.
    thread_local std::vector<ScanFrame> previous;
    previous.clear();
    previous.swap(passage.frames(headerLeft));
    size_t recycled = 0;
    (headerLeft ? passage.leftSpeed : passage.rightSpeed) = 0.0f;
    scanner.isLeft = headerLeft;
    scanner.firstBeam = RecordTokenizer::toReading(header.value(1));
    scanner.lastBeam = RecordTokenizer::toReading(header.value(2));
    // A window larger than the scanner's beams is a broken header; keep it in range.
    scanner.beamCount = std::clamp(scanner.lastBeam - scanner.firstBeam, 0, BeamTableSize);
    scanner.offset = RecordTokenizer::toReading(header.value(3));
    scanner.height = RecordTokenizer::toReading(header.value(4));
    scanner.rotation = header.size() > 5 ? RecordTokenizer::toReading(header.value(5)) : 0;

    // Background line.
    const auto background = RecordTokenizer::tokenise(lines.next());
    scanner.background.assign(scanner.beamCount, 0);
    for (int i = 0; i < scanner.beamCount && i < background.size(); ++i)
        scanner.background[i]
            = RecordTokenizer::toReading(RecordTokenizer::toDouble(background[i]));
    scanner.backgroundValid = true;

    passage.nearestDistance = 25000;
    passage.farthestDistance = 0;
    int speedReference = 0;
    long long edgeSum[2] = { 0, 0 };
    bool anyFrame = false;
    bool lastFrameLeft = false;
    // Room for one reading per character of the longest frame line so far.
    std::vector<int> beams;

    // Frames mostly belong to the side of the header: room for all of them at once.
    passage.frames(headerLeft).reserve(size_t(lines.lineFeedsLeft() + 1));

    while (!lines.atEnd()) {
        // Side, time, front distance, the beams, and one more token after the
        // last tab that is not a beam. Lines of four tokens or fewer are skipped.
        RecordLineCursor tokens(lines.next());
        const QByteArrayView sideToken = tokens.next();
        if (!tokens.hasNext())
            continue;
        const QByteArrayView timeToken = tokens.next();
        if (!tokens.hasNext())
            continue;
        const QByteArrayView distanceToken = tokens.next();
        if (beams.size() < size_t(tokens.left()))
            beams.resize(size_t(tokens.left()));
        const qsizetype beamCount = tokens.takeTabbedReadings(beams.data());
        if (beamCount == 0)
            continue;

        ScanFrame frame;
        if (recycled < previous.size())
            frame.points = std::move(previous[recycled++].points);
        frame.isLeft = RecordTokenizer::toInt(sideToken) != 0;
        frame.time = RecordTokenizer::toDouble(timeToken);
        frame.distance = RecordTokenizer::toReading(distanceToken);
        passage.nearestDistance = std::min(passage.nearestDistance, frame.distance);
        passage.farthestDistance = std::max(passage.farthestDistance, frame.distance);

        ProfilePreprocessor::ConvertFrame(
            std::span<const int>(beams.data(), size_t(beamCount)), &scanner, &frame);

        auto &list = passage.frames(frame.isLeft);
        edgeSum[frame.isLeft] += frame.outerEdge;
        list.push_back(std::move(frame));
        anyFrame = true;
        lastFrameLeft = list.back().isLeft;

        // Speed: one sample per frame, against a reference just over 0.5 s back.
        const ScanFrame &newest = list.back();
        if (int(list.size()) > speedReference + 1) {
            const ScanFrame &reference = list[speedReference];
            const double dt = newest.time - reference.time;
            if (dt > 0.5) {
                const double sample = std::abs(double(newest.distance) - reference.distance) / dt;
                float &speed = newest.isLeft ? passage.leftSpeed : passage.rightSpeed;
                if (sample > speed)
                    speed = float(sample);
                ++speedReference;
            }
        }
    }

    previous.clear();

    if (anyFrame) {
        const auto &list = passage.frames(lastFrameLeft);
        if (!list.empty()) {
            const int average = int(edgeSum[lastFrameLeft] / qsizetype(list.size()));
            (lastFrameLeft ? passage.leftEdgeAverage : passage.rightEdgeAverage) = average;
        }
    }

    passage.length = float(std::abs(passage.farthestDistance - passage.nearestDistance));
    return { true, headerLeft };
}
