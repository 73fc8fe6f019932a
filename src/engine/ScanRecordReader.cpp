#include "engine/ScanRecordReader.h"

#include "engine/Passage.h"
#include "engine/algorithms/ProfilePreprocessor.h"
#include "foundation/BeamTables.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordLineCursor.h"
#include "foundation/RecordNumbers.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

ScanRecordReader::Result ScanRecordReader::ReadScanRecord(Passage &passage,
    ScannerGeometry &leftScanner, ScannerGeometry &rightScanner, const QString &path)
{
    passage.leftHeight = 0;
    passage.rightHeight = 0;
    passage.floorOffset = 0;
    passage.cargoWidth = 0;
    passage.cargoLength = 0;

    RecordFile file;
    if (!file.open(path)) {
        qCWarning(lcRecordFiles) << "can not open the file" << path;
        return {};
    }
    return ReadScanRecordLines(passage, leftScanner, rightScanner, file);
}

ScanRecordReader::Result ScanRecordReader::ReadScanRecordLines(Passage &passage,
    ScannerGeometry &leftScanner, ScannerGeometry &rightScanner, const RecordFile &file)
{
    const auto &lines = file.lines();

    // Header: side, first beam, last beam, offset, height, rotation.
    const auto header = RecordTokenizer::tokenise(lines.value(0));
    const bool headerLeft = RecordTokenizer::toInt(header.value(0)) != 0;
    ScannerGeometry &scanner = headerLeft ? leftScanner : rightScanner;
    passage.frames(headerLeft).clear();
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
    const auto background = RecordTokenizer::tokenise(lines.value(1));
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
    std::vector<int> beams;

    // Frames mostly belong to the side of the header: room for all of them at once.
    passage.frames(headerLeft).reserve(size_t(std::max<qsizetype>(lines.size() - 2, 0)));

    for (qsizetype li = 2; li < lines.size(); ++li) {
        // Side, time, front distance, the beams, and one more token after the
        // last tab that is not a beam. Lines of four tokens or fewer are skipped.
        RecordLineCursor tokens(lines[li]);
        const QByteArrayView sideToken = tokens.next();
        if (!tokens.hasNext())
            continue;
        const QByteArrayView timeToken = tokens.next();
        if (!tokens.hasNext())
            continue;
        const QByteArrayView distanceToken = tokens.next();
        beams.clear();
        while (tokens.hasNext())
            beams.push_back(RecordNumbers::toReading(tokens.next()));
        if (beams.size() < 2)
            continue;
        beams.pop_back();

        ScanFrame frame;
        frame.isLeft = RecordTokenizer::toInt(sideToken) != 0;
        frame.time = RecordTokenizer::toDouble(timeToken);
        frame.distance = RecordTokenizer::toReading(distanceToken);
        passage.nearestDistance = std::min(passage.nearestDistance, frame.distance);
        passage.farthestDistance = std::max(passage.farthestDistance, frame.distance);

        ProfilePreprocessor::ConvertFrame(beams, &scanner, &frame);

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
