/*
 * Marks side-mirror frames and trims the vehicle's ends in the two side lists of a passage.
 * TrimMirrors first trims both lists (unless the calibration setting is 1), then flags, on each
 * side, the frames near the front end whose outer edge lies beyond the edge average of a short
 * front zone. TrimMirrorsWindowed instead slides a window of windowStep mm of travel over the
 * front half of the travel and flags the frames around the window with the widest mean lateral
 * extent. Whether a list is scanned from index 0 upwards or from its last index downwards follows
 * TravelTerms' approaching().
 */
#include "engine/algorithms/MirrorTrimmer.h"

#include "engine/Passage.h"
#include "engine/algorithms/TravelTerms.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Drops the frames before the first one whose front distance jumps up by more
// than 500 mm: something else was in the lane when recording began.
void cutDistanceJump(std::vector<ScanFrame> &frames)
{
    // Lists of 100 frames or fewer are left as they are. Example: first distance 8000, a later
    // frame at 8600 gives 8000 - 8600 = -600 < -500, so every frame before it is erased.
    if (frames.size() <= 100)
        return;
    const int d0 = frames.front().distance;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (d0 - frames[i].distance < -500) {
            frames.erase(frames.begin(), frames.begin() + i);
            return;
        }
    }
}

// A point counts when it lies within mirrorCorridor of the centre line or at or below
// mirrorHeightLimit; points beside the body and above that height do not count.
int bodyPointCount(const ScanFrame &frame, int centre, const Passage &p)
{
    int count = 0;
    for (const PlanePoint &pt : frame.points) {
        if ((pt.x >= centre - p.mirrorCorridor && pt.x <= centre + p.mirrorCorridor)
            || pt.y <= p.mirrorHeightLimit)
            ++count;
    }
    return count;
}

// Removes frames from the vehicle's front end while they hold fewer body
// points than needed to keep them.
void trimFront(std::vector<ScanFrame> &frames, int centre, const Passage &p, int keepAt)
{
    if (frames.empty())
        return;
    // Frames go from the start of the list or from its end, depending on the travel order; removal
    // stops at the first frame with at least keepAt body points and can empty the list.
    if (TravelTerms::of(frames).approaching()) {
        size_t remove = 0;
        while (remove < frames.size() && bodyPointCount(frames[remove], centre, p) < keepAt)
            ++remove;
        frames.erase(frames.begin(), frames.begin() + remove);
    } else {
        while (!frames.empty() && bodyPointCount(frames.back(), centre, p) < keepAt)
            frames.pop_back();
    }
}

// The left side's outer edge grows outwards as a positive value, the right side's as a negative
// one, so `a` is compared against both signs.
bool beyond(const ScanFrame &frame, bool left, int a)
{
    return left ? frame.outerEdge > a : frame.outerEdge < -a;
}

} // namespace

// Starts from 0, so a frame whose points all lie on the other side of 0 gives 0. Example:
// right-side points at x = -900 and -1200 give 1200.
int MirrorTrimmer::SideExtent(const ScanFrame &frame)
{
    double extreme = 0.0;
    for (const PlanePoint &pt : frame.points)
        extreme = frame.isLeft ? std::max(extreme, pt.x) : std::min(extreme, pt.x);
    return std::abs(RecordTokenizer::truncToInt(extreme));
}

void MirrorTrimmer::TrimMirrors(Passage &passage)
{
    TrimBodyEnds(passage);
    FlagMirrors(passage, true);
    FlagMirrors(passage, false);
}

void MirrorTrimmer::TrimMirrorsWindowed(Passage &passage)
{
    FlagMirrorsWindowed(passage, true);
    FlagMirrorsWindowed(passage, false);
}

void MirrorTrimmer::TrimBodyEnds(Passage &p)
{
    // A calibration value of 1 leaves both lists untouched.
    if (PrivateProfile::readInt("Calibration", "MeasureStart ", 0) == 1)
        return;
    const int half = std::abs(p.leftEdgeAverage - p.rightEdgeAverage) / 2;
    // With the left average the larger, this is the midpoint: left 1200, right -800 gives half
    // 1000 and centre 200.
    const int centre = p.leftEdgeAverage - half;

    cutDistanceJump(p.left);
    // The left side needs 7 body points to keep a frame, the right side only 1.
    trimFront(p.left, centre, p, 7);

    cutDistanceJump(p.right);
    trimFront(p.right, centre, p, 1);
}

void MirrorTrimmer::FlagMirrors(Passage &p, bool left)
{
    std::vector<ScanFrame> &f = p.frames(left);
    const int n = int(f.size());
    if (n == 0)
        return;
    const TravelTerms travel = TravelTerms::of(f);
    const bool approaching = travel.approaching();
    // Example: dmax 12000 and range 6000 give a limit of 11000.
    const int zoneLimit = travel.dmax - travel.range / 6;

    // Zone start: the first frame past the front sixth of the travel.
    int s = 0;
    if (approaching) {
        for (int i = 0; i < n; ++i) {
            if (f[i].distance < zoneLimit) {
                s = i;
                break;
            }
        }
    } else {
        for (int i = n - 1; i >= 1; --i) {
            if (f[i].distance < zoneLimit) {
                s = i;
                break;
            }
        }
    }

    // Widest frame at the front end.
    int w = 0;
    // `best` starts at 0, so only frames whose edge lies beyond 0 towards their side can be
    // chosen; otherwise w stays 0.
    if (s >= n) {
        w = approaching ? 0 : n - 1;
    } else {
        int best = 0;
        auto consider = [&](int i) {
            const bool wider = left ? f[i].outerEdge > best : f[i].outerEdge < best;
            if (wider) {
                best = f[i].outerEdge;
                w = i;
            }
        };
        if (approaching) {
            for (int i = 0; i < s; ++i)
                consider(i);
        } else {
            for (int i = n - 1; i >= s; --i)
                consider(i);
        }
    }

    // Example: range 6000 gives z = 750; with the widest frame at 11000 the zone holds the frames
    // farther than 10250.
    const int z = std::min(travel.range / 8, 2500);
    const int t = f[w].distance - z;
    auto inZone = [&](int i) { return f[i].distance > t; };
    // The three frames after i in travel order have all left the zone.
    auto zoneEnds = [&](int i) {
        const int step = approaching ? 1 : -1;
        for (int k = 1; k <= 3; ++k) {
            if (f[i + step * k].distance > t)
                return false;
        }
        return true;
    };
    auto lookaheadExists = [&](int i) { return approaching ? i < n - 4 : i >= 3; };

    // Edge average of the zone.
    long long sum = 0;
    int count = 0;
    auto add = [&](int i) {
        sum += f[i].outerEdge;
        ++count;
        qCDebug(lcEngine, "%d\t%d", f[i].distance, f[i].outerEdge);
    };
    // Scans in travel order; lookaheadExists keeps the three look-ahead indices inside the list,
    // and the scan stops once the three frames after a frame have all left the zone.
    for (int step = 0; step < n; ++step) {
        const int l = approaching ? step : n - 1 - step;
        if (inZone(l))
            add(l);
        if (lookaheadExists(l)) {
            if (zoneEnds(l))
                break;
            add(l);
        }
    }
    // With no frame added, `a` is 0 and any frame with an edge beyond 0 towards its side is
    // flagged.
    const int a = count ? int(std::abs(sum / count)) : 0;

    // Flag the frames sticking out beyond that average.
    for (int step = 0; step < n; ++step) {
        const int m = approaching ? step : n - 1 - step;
        if (inZone(m)) {
            if (beyond(f[m], left, a))
                f[m].mirror = true;
        } else if (lookaheadExists(m)) {
            if (zoneEnds(m))
                break;
            if (beyond(f[m], left, a))
                f[m].mirror = true;
        }
    }
}

int MirrorTrimmer::FlagMirrorsWindowed(Passage &p, bool left)
{
    std::vector<ScanFrame> &f = p.frames(left);
    const int n = int(f.size());
    if (n == 0)
        return 0;
    const TravelTerms travel = TravelTerms::of(f);
    const bool approaching = travel.approaching();
    // Example: dmax 12000, range 6000 and windowStep 500 let windows start between 9500 and 12000.
    const int lower = travel.dmax - travel.range / 2 + p.windowStep;
    const int upper = travel.dmax;
    const char *format = left ? (approaching ? "FL平均宽%4d,当前帧数:%d,窗口帧数%d"
                                             : "BL平均宽%4d,当前帧数:%d,窗口帧数%d")
                              : (approaching ? "FR平均宽%4d,当前帧数:%d,窗口帧数%d"
                                             : "BR平均宽%4d,当前帧数:%d,窗口帧数%d");

    int bestAverage = 0;
    int bestIndex = 0;
    int bestCount = 0;
    const int step = approaching ? 1 : -1;
    const int startIndex = approaching ? 0 : n - 1;
    const int endIndex = approaching ? n : 0; // exclusive
    for (int i = startIndex; i != endIndex; i += step) {
        if (f[i].distance > upper)
            continue;
        if (f[i].distance < lower)
            break;
        long long sum = 0;
        int count = 0;
        // Frames are added until one lies windowStep mm or more past frame i, that frame included,
        // so count is at least 1.
        for (int j = i; j >= 0 && j < n; j += step) {
            sum += SideExtent(f[j]);
            ++count;
            if (f[j].distance <= f[i].distance - p.windowStep)
                break;
        }
        const int average = int(sum / count);
        qCDebug(lcEngine, format, average, i, count);
        // The strict comparison keeps the earliest of equal averages and never picks an average of
        // 0.
        if (average > bestAverage) {
            bestAverage = average;
            bestIndex = i;
            bestCount = count;
        }
    }

    if (bestIndex != 0 || bestCount != 0) {
        // Example: window at index 10 with 5 frames flags 7 to 17 when approaching; otherwise 13
        // down to 3. Frames without points stay unflagged.
        if (approaching) {
            const int from = std::max(bestIndex - 3, 0);
            const int to = std::min(bestIndex + bestCount + 3, n);
            for (int i = from; i < to; ++i) {
                if (!f[i].points.empty())
                    f[i].mirror = true;
            }
        } else {
            const int from = std::min(bestIndex + 3, n - 1);
            const int to = std::max(bestIndex - bestCount - 3, 0);
            for (int i = from; i > to; --i) {
                if (!f[i].points.empty())
                    f[i].mirror = true;
            }
        }
    }
    // 0 also when no window was chosen.
    return bestIndex;
}
