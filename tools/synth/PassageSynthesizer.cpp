/*
 * Builds a synthetic passage by moving a vehicle model at constant speed towards the front
 * scanner. Every beam of both side scanners, the front scanner and optionally the light curtain is
 * ray-cast against its boxes, the road and the walls. write validates the options, finds the
 * frames in which the vehicle cuts the side plane and opens one record per scanner. It writes each
 * header and empty-lane background, then one noisy, rounded line per frame using the single-frame
 * methods. Noise comes from one seeded generator, so equal options draw equal noise.
 */
#include "PassageSynthesizer.h"

#include "BeamCaster.h"
#include "foundation/BeamTables.h"
#include "foundation/RecordPrefix.h"
#include "foundation/RecordWriter.h"
#include "foundation/ScannerGeometry.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Ranges are capped at the largest raw value, so a beam that hits nothing within range reads
// 65535.
constexpr double MaxRange = PassageSynthesizer::MaxRaw;

bool validWindow(int first, int last)
{
    // A non-empty half-open window [first, last) inside the beam tables.
    return first >= 0 && last > first && last <= BeamTableSize;
}

int toRaw(double range)
{
    // Non-finite ranges read as the maximum; others round half away from zero and clamp to
    // 0..65535: 12.5 gives 13, -3 gives 0, 70000 gives 65535.
    if (!std::isfinite(range))
        return PassageSynthesizer::MaxRaw;
    return int(std::clamp<long>(std::lround(range), 0L, long(PassageSynthesizer::MaxRaw)));
}

std::vector<int> toRaw(const std::vector<double> &ranges)
{
    std::vector<int> raw(ranges.size());
    std::transform(ranges.begin(), ranges.end(), raw.begin(), [](double r) { return toRaw(r); });
    return raw;
}

} // namespace

PassageSynthesizer::PassageSynthesizer(VehicleModel model, int bodyType)
    : PassageSynthesizer(std::move(model), bodyType, Options())
{ }

PassageSynthesizer::PassageSynthesizer(VehicleModel model, int bodyType, Options options)
    : m_model(std::move(model))
    , m_bodyType(bodyType)
    , m_options(std::move(options))
{ }

QDateTime PassageSynthesizer::defaultRecordTime()
{
    return QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30));
}

const PassageSynthesizer::SideScanner &PassageSynthesizer::scanner(bool left) const
{
    return left ? m_options.station.left : m_options.station.right;
}

QString PassageSynthesizer::checkOptions() const
{
    const Station &s = m_options.station;
    const Motion &m = m_options.motion;
    // Checks run in order, and the first failure is returned.
    if (m_model.isEmpty())
        return QStringLiteral("the vehicle has no parts");
    if (m_bodyType < 0)
        return QStringLiteral("body type must not be negative");
    for (const SideScanner *sc : { &s.left, &s.right }) {
        // Side windows are checked after the rotation shift, since sideRanges indexes the tables
        // from firstBeam + rotation. Example: firstBeam 265 with rotation -300 starts at -35 and
        // is refused.
        if (!validWindow(sc->firstBeam + sc->rotation, sc->lastBeam + sc->rotation))
            return QStringLiteral("side scanner beam window out of range");
        if (sc->height <= 0)
            return QStringLiteral("side scanner height must be positive");
    }
    if (!validWindow(s.frontFirstBeam, s.frontLastBeam))
        return QStringLiteral("front scanner beam window out of range");
    if (!(s.wallDistance > 0.0) || !(s.frontFarWall > 0.0))
        return QStringLiteral("wall distances must be positive");
    if (s.curtainBeams <= 0 || s.curtainBeams > 4096 || s.curtainPitch <= 0)
        return QStringLiteral("light curtain needs beams and a positive pitch");
    if (!std::isfinite(m.speed) || m.speed <= 0.0)
        return QStringLiteral("speed must be positive");
    if (!std::isfinite(m.frameRate) || m.frameRate <= 0.0)
        return QStringLiteral("frame rate must be positive");
    if (!std::isfinite(m.startDistance) || !std::isfinite(m.timeOffset))
        return QStringLiteral("start distance and time must be finite");
    if (m.trailingFrames < 0 || m.trailingFrames > MaxFrames)
        return QStringLiteral("trailing frame count out of range");
    if (!std::isfinite(m_options.noise.sigma) || m_options.noise.sigma < 0.0)
        return QStringLiteral("noise must not be negative");
    if (!m_options.recordTime.isValid())
        return QStringLiteral("invalid record time");
    // Frames from the start until the vehicle rear has passed the plane.
    const double travel = m.startDistance - s.planeDistance + m_model.length();
    if (travel <= 0.0)
        return QStringLiteral("the vehicle has already passed the side plane at the start");
    // With the defaults and a 4500 mm vehicle, travel is 30020 - 30000 + 4500 = 4520 mm, so 4520 /
    // 1000 * 25 = 113 frames. Trailing frames are limited separately.
    if (travel / m.speed * m.frameRate > MaxFrames)
        return QStringLiteral("passage too long (more than %1 frames)").arg(MaxFrames);
    return {};
}

double PassageSynthesizer::frontDistanceAt(int frame) const
{
    const Motion &m = m_options.motion;
    // Constant speed: with the defaults, frame 25 is at 30020 - 1000 * 25 / 25 = 29020 mm.
    return m.startDistance - m.speed * frame / m.frameRate;
}

double PassageSynthesizer::timeAt(int frame) const
{
    const Motion &m = m_options.motion;
    // With the defaults, frame 25 is at 1234.48 + 1 = 1235.48 s.
    return m.timeOffset + frame / m.frameRate;
}

std::vector<double> PassageSynthesizer::sideRanges(bool left, double depth) const
{
    const SideScanner &sc = scanner(left);
    std::vector<BeamCaster::Rect> rects;
    // A negative depth adds no boxes, which gives the empty-lane background.
    if (depth >= 0.0) {
        for (const VehicleBox &b : m_model.partsAt(depth))
            rects.push_back({ b.xMin, b.xMax, b.yMin, b.yMax });
    }
    const double ox = -sc.offset;
    const double oy = sc.height;
    // The left scanner looks towards smaller x, the right one towards larger x.
    const double side = left ? 1.0 : -1.0;
    // With the default offsets, the left scanner stands at x = 1708 with its wall at 1708 - 6000 =
    // -4292, and the right at -1708 with its wall at 4292.
    const double walls[1] = { ox - side * m_options.station.wallDistance };
    std::vector<double> ranges;
    ranges.reserve(std::max(0, sc.lastBeam - sc.firstBeam));
    for (int i = 0; i < sc.lastBeam - sc.firstBeam; ++i) {
        // The window length comes from firstBeam..lastBeam, but the table index is shifted by
        // rotation.
        const int k = sc.firstBeam + sc.rotation + i;
        // Left: x = d cos - O; right: x = -d cos - O; both: y = H - d sin.
        const double dx = side * BeamTables::cosOf(k);
        const double dy = -BeamTables::sinOf(k);
        ranges.push_back(BeamCaster::cast(ox, oy, dx, dy, rects, walls, MaxRange));
    }
    return ranges;
}

std::vector<int> PassageSynthesizer::sideBackground(bool left) const
{
    return toRaw(sideRanges(left, -1.0));
}

std::vector<double> PassageSynthesizer::frontRanges(double frontDistance) const
{
    const Station &s = m_options.station;
    // Horizontal axis u: distance along the lane from the front scanner.
    std::vector<BeamCaster::Rect> rects;
    for (const auto *list : { &m_model.bodyParts(), &m_model.thinParts() }) {
        for (const VehicleBox &b : *list) {
            // Only boxes that span the front scanner's lateral position can be hit; their
            // lengthwise extent is shifted by the current front distance.
            if (b.containsLateral(s.frontLateral))
                rects.push_back({ frontDistance + b.zMin, frontDistance + b.zMax, b.yMin, b.yMax });
        }
    }
    const double walls[1] = { s.frontFarWall };
    std::vector<double> ranges;
    for (int k = s.frontFirstBeam; k < s.frontLastBeam; ++k) {
        const double du = -BeamTables::cosOf(k);
        const double dy = -BeamTables::sinOf(k);
        ranges.push_back(BeamCaster::cast(0.0, s.frontHeight, du, dy, rects, walls, MaxRange));
    }
    return ranges;
}

std::vector<int> PassageSynthesizer::frontBackground() const
{
    // Far enough that no part reaches the scanner's view.
    return toRaw(frontRanges(MaxRange * 4.0));
}

QByteArray PassageSynthesizer::curtainStates(double frontDistance) const
{
    const Station &s = m_options.station;
    // Every beam starts free ('1') and is blocked by any part whose height range holds it, lower
    // bound included and upper bound excluded.
    QByteArray states(s.curtainBeams, '1');
    // The depth into the vehicle at the curtain is the curtain plane minus the front distance.
    const std::vector<VehicleBox> parts = m_model.partsAt(s.curtainPlane - frontDistance);
    for (int i = 0; i < s.curtainBeams; ++i) {
        // Beam heights step by the pitch: with the defaults, beam 10 is at 300 + 10 * 10 = 400 mm.
        const double h = s.curtainBottom + double(i) * s.curtainPitch;
        for (const VehicleBox &b : parts) {
            if (h >= b.yMin && h < b.yMax) {
                states[i] = '0';
                break;
            }
        }
    }
    return states;
}

PassageSynthesizer::Result PassageSynthesizer::write(const QString &outDir) const
{
    Result result;
    result.error = checkOptions();
    if (!result.error.isEmpty())
        return result;

    const Station &s = m_options.station;
    const Motion &m = m_options.motion;
    const double length = m_model.length();

    // Frames from the first cut of the side plane to the last one.
    int firstCut = -1;
    int lastCut = -1;
    std::vector<char> cuts;
    // Depth grows by speed / frameRate each frame. The scan ends once the rear has passed the
    // plane or the frame limit is reached. With the defaults, frame 0 is at depth -20 and cannot
    // cut, and frame 1 is at depth 20.
    for (int f = 0;; ++f) {
        const double depth = s.planeDistance - frontDistanceAt(f);
        if (depth >= length || f > MaxFrames)
            break;
        // Frames whose depth the model does not occupy get 0, so write skips their side lines
        // while the front record continues.
        const bool cut = depth >= 0.0 && m_model.occupiesDepth(depth);
        cuts.push_back(cut ? 1 : 0);
        if (cut) {
            if (firstCut < 0)
                firstCut = f;
            lastCut = f;
        }
    }
    if (firstCut < 0) {
        result.error = QStringLiteral("the vehicle never cuts the side plane");
        return result;
    }

    const QString prefix = QDir(outDir).filePath(
        QDir::cleanPath(RecordPrefix::make(m_bodyType, m_options.recordTime)));
    // Suffix 1 names the left record, 0 the right and F the front.
    result.leftRecord = prefix + QStringLiteral("1.rec");
    result.rightRecord = prefix + QStringLiteral("0.rec");
    result.frontRecord = prefix + QStringLiteral("F.rec");
    if (m_options.lightCurtain)
        result.pinRecord = prefix + QStringLiteral("Pin.rec");

    RecordWriter left;
    RecordWriter right;
    RecordWriter front;
    RecordWriter pin;
    // Returns a copy of the result carrying the error, so one failed open ends write.
    const auto openFailed = [&result](const QString &path) {
        result.error = QStringLiteral("cannot write %1").arg(path);
        return result;
    };
    if (!left.open(result.leftRecord))
        return openFailed(result.leftRecord);
    if (!right.open(result.rightRecord))
        return openFailed(result.rightRecord);
    if (!front.open(result.frontRecord))
        return openFailed(result.frontRecord);
    if (m_options.lightCurtain && !pin.open(result.pinRecord))
        return openFailed(result.pinRecord);

    for (bool isLeft : { true, false }) {
        const SideScanner &sc = scanner(isLeft);
        ScannerGeometry g;
        g.isLeft = isLeft;
        g.firstBeam = sc.firstBeam;
        g.lastBeam = sc.lastBeam;
        g.beamCount = sc.lastBeam - sc.firstBeam;
        g.offset = sc.offset;
        g.height = sc.height;
        g.rotation = sc.rotation;
        RecordWriter &w = isLeft ? left : right;
        // Each side record gets its geometry header and empty-lane background before any frame.
        w.writeSideHeader(g);
        w.writeBeamLine(sideBackground(isLeft));
    }
    front.writeFrontHeader(s.frontFirstBeam, s.frontLastBeam, s.frontHeight);
    front.writeBeamLine(frontBackground());

    // One generator serves left, right and front, in that order, for each frame. With sigma 0
    // nothing is drawn.
    std::mt19937 rng(m_options.noise.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double sigma = m_options.noise.sigma;
    const auto noisy = [&](const std::vector<double> &ranges) {
        std::vector<int> raw(ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i)
            raw[i] = toRaw(sigma > 0.0 ? ranges[i] + sigma * gauss(rng) : ranges[i]);
        return raw;
    };

    // The front record runs trailingFrames past the last cut, so 28 trailing frames add 28
    // front-only lines.
    const int lastRecorded = lastCut + m.trailingFrames;
    for (int f = firstCut; f <= lastRecorded; ++f) {
        const double distance = frontDistanceAt(f);
        const int written = int(std::lround(distance));
        const double time = timeAt(f);
        // Frames past the scanned range, or in gaps, have no side lines, and sideFrames counts
        // only the cut ones.
        if (f < int(cuts.size()) && cuts[size_t(f)]) {
            const double depth = s.planeDistance - distance;
            left.writeSideFrame(true, time, written, noisy(sideRanges(true, depth)));
            right.writeSideFrame(false, time, written, noisy(sideRanges(false, depth)));
            ++result.sideFrames;
        }
        front.writeFrontFrame(time, written, noisy(frontRanges(distance)));
        if (m_options.lightCurtain)
            pin.writePinLine(time, written, curtainStates(distance));
        ++result.recordedFrames;
    }
    result.ok = true;
    return result;
}
