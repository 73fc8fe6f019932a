/*
 * Derives a passage's overall width, height and length from its left and right frame lists and
 * writes them into the Passage. Each entry point first reduces each side to width figures:
 * ComputeOverallSize uses all frames, and ComputeOverallSizeDump uses only those below the middle
 * of the travel. applyHeightAndLength then takes the highest point over both lists and the travel
 * distances of the frames. Frames without points or flagged as mirror never count towards a width,
 * so mirrors stay out only if their frames are flagged before these run.
 */
#include "engine/algorithms/OverallSizer.h"

#include "engine/Passage.h"
#include "engine/algorithms/MirrorTrimmer.h"
#include "engine/algorithms/TravelTerms.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordTokenizer.h"

#include <cmath>
#include <cstdlib>

namespace {

// Width figures of one side, taken from SideExtent of its counting frames; maxIndex stays -1 when
// no frame counts.
struct SideWidths {
    int max = 0;
    int maxIndex = -1;
    int average = 0;
    int upperAverage = 0; // mean of the extents above the average
};

bool countsForWidth(const ScanFrame &f)
{
    return !f.points.empty() && !f.mirror;
}

// The widest of the frames that count for the width and pass `take`
// (strictly wider replaces, starting from 0).
template <typename Take> void widest(const std::vector<ScanFrame> &frames, SideWidths &w, Take take)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!countsForWidth(frames[i]) || !take(frames[i]))
            continue;
        const int e = MirrorTrimmer::SideExtent(frames[i]);
        if (e > w.max) {
            w.max = e;
            w.maxIndex = int(i);
        }
    }
}

SideWidths sideWidths(const std::vector<ScanFrame> &frames)
{
    SideWidths w;
    widest(frames, w, [](const ScanFrame &) { return true; });
    long long sum = 0;
    // Starting the count at 0.001 keeps the division defined on a side with no counting frame (0 /
    // 0.001 gives an average of 0), and otherwise leaves the quotient slightly below the exact
    // mean.
    double count = 0.001;
    for (const ScanFrame &f : frames) {
        if (!countsForWidth(f))
            continue;
        sum += MirrorTrimmer::SideExtent(f);
        count += 1.0;
    }
    w.average = RecordTokenizer::truncToInt(double(sum) / count);
    long long upperSum = 0;
    double upperCount = 0.001;
    for (const ScanFrame &f : frames) {
        if (!countsForWidth(f))
            continue;
        const int e = MirrorTrimmer::SideExtent(f);
        // Only extents strictly above the average enter; when every extent equals the average,
        // none does and upperAverage is 0.
        if (e > w.average) {
            upperSum += e;
            upperCount += 1.0;
        }
    }
    w.upperAverage = RecordTokenizer::truncToInt(double(upperSum) / upperCount);
    return w;
}

// The widest frame of a side among those below the middle of its travel.
SideWidths rearHalfWidth(const std::vector<ScanFrame> &frames)
{
    SideWidths w;
    const TravelTerms travel = TravelTerms::of(frames);
    // Only frames with a distance below the midpoint of the travel from TravelTerms count; for
    // example, dmax 12000 and range 10000 give a middle of 7000.
    const int middle = travel.dmax - travel.range / 2;
    widest(frames, w, [middle](const ScanFrame &f) { return f.distance < middle; });
    return w;
}

struct Highest {
    double y = 0.0;
    int frame = 0;
    int point = 0;
};

Highest highestPoint(const Passage &p)
{
    Highest h;
    int frameIndex = 0;
    // Frames are numbered on across both lists, left first, so a right frame's index is offset by
    // the number of left frames.
    for (const auto *list : { &p.left, &p.right }) {
        const bool right = list == &p.right;
        for (const ScanFrame &f : *list) {
            bool raised = false;
            for (size_t k = 0; k < f.points.size(); ++k) {
                // Strictly greater keeps the first of equal highs. Because y starts at 0, only
                // points above 0 can set the result; otherwise frame and point stay 0.
                if (f.points[k].y > h.y) {
                    h.y = f.points[k].y;
                    h.frame = frameIndex;
                    h.point = int(k);
                    raised = true;
                }
            }
            // A right frame that raised the highest point has all its points logged.
            if (raised && right) {
                for (const PlanePoint &pt : f.points)
                    qCDebug(lcEngine, "%f\t%f", pt.x, pt.y);
            }
            ++frameIndex;
        }
    }
    return h;
}

struct Travel {
    int first = 0;
    // These defaults remain when a list is empty: first 0, last 30000 and nearest 30000.
    int last = 30000;
    int nearest = 30000;
};

Travel travelOf(const Passage &p)
{
    Travel t;
    if (!p.left.empty()) {
        t.first = p.left.front().distance;
        t.last = p.left.back().distance;
    }
    if (!p.right.empty()) {
        // Nearest is the smallest non-zero distance of the right frames; 99999 remains when all of
        // them are 0.
        t.nearest = 99999;
        for (const ScanFrame &f : p.right) {
            if (f.distance != 0 && f.distance < t.nearest)
                t.nearest = f.distance;
        }
    }
    return t;
}

// Height, length and the distance left to travel, shared by both forms.
Highest applyHeightAndLength(Passage &p, Travel &travel)
{
    const Highest h = highestPoint(p);
    travel = travelOf(p);
    p.height = float(h.y);
    // Length is the left list's front distance minus its back distance.
    p.length = float(travel.first - travel.last);
    // Distance still to travel: the front travel start less the nearest right-frame distance.
    p.travelRemainder = RecordTokenizer::truncToInt(double(p.frontTravelStart) - travel.nearest);
    return h;
}

} // namespace

void OverallSizer::ComputeOverallSize(Passage &p)
{
    const SideWidths left = sideWidths(p.left);
    const SideWidths right = sideWidths(p.right);
    Travel travel;
    const Highest h = applyHeightAndLength(p, travel);
    // Computed only for the log line below.
    const float leftLength = float(std::abs(travel.first - travel.last));

    // With MeasureStr non-zero (the default is 1), the width sums the two sides' widest frames;
    // with 0 it sums each side's mean of the extents above its average.
    if (PrivateProfile::readInt("Calibration", "MeasureStr", 1) != 0)
        p.width = float(left.max + right.max);
    else
        p.width = float(left.upperAverage + right.upperAverage);
    // Indices into each side's own list, -1 when no frame counted.
    p.widestLeft = left.maxIndex;
    p.widestRight = right.maxIndex;

    qCDebug(lcEngine, "目标尺寸:右长%.0f,宽%.0f,高%.0f,左长%f,%d,%d", double(p.length),
        double(p.width), double(p.height), double(leftLength), h.frame, h.point);
}

void OverallSizer::ComputeOverallSizeDump(Passage &p)
{
    // The rear-half figures carry no averages, so in this form the width is always the sum of the
    // two maxima.
    const SideWidths left = rearHalfWidth(p.left);
    const SideWidths right = rearHalfWidth(p.right);
    Travel travel;
    const Highest h = applyHeightAndLength(p, travel);
    const float leftLength = float(std::abs(travel.first - travel.last));

    p.width = float(left.max + right.max);
    p.widestLeft = left.maxIndex;
    // The right index is shifted past the left frames, matching highestPoint's numbering: with 40
    // left frames, right frame 5 becomes 45, and -1 stays -1.
    p.widestRight = right.maxIndex < 0 ? -1 : int(p.left.size()) + right.maxIndex;

    qCDebug(lcEngine, "目标尺寸:右长%.0f,宽%.0f,高%.0f,左长%f,%d,%d,%d,%d", double(p.length),
        double(p.width), double(p.height), double(leftLength), h.frame, h.point, p.widestLeft,
        p.widestRight);
}
