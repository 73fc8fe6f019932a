#include "engine/algorithms/FlatbedTrailerAnalyzer.h"

#include "engine/Passage.h"
#include "engine/algorithms/EngineTrace.h"
#include "engine/algorithms/FrameSelection.h"
#include "engine/algorithms/TrailerAnalyzer.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordTokenizer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Result of one side of the flatbed search.
struct BedSide {
    bool found = false;
    int start = 0; // index of the first bed frame
    int length = 0; // distance(start) - last
    int height = 0; // largest top of the bed frames
    int maxEdge = 0; // largest outer edge (right side: largest absolute)
};

// Lateral reach of a frame at or above the bed level, towards its own scanner.
int bedReach(const ScanFrame &frame, bool left, float bedLevel)
{
    double reach = 0.0;
    for (const PlanePoint &pt : frame.points) {
        if (!(pt.y >= bedLevel))
            continue;
        if (left ? pt.x > reach : pt.x < reach)
            reach = pt.x;
    }
    return left ? RecordTokenizer::truncToInt(reach) : -RecordTokenizer::truncToInt(reach);
}

BedSide findBed(std::vector<ScanFrame> &f, bool left, float length, int minPlateau)
{
    BedSide side;
    const int n = static_cast<int>(f.size());
    const int first = f.front().distance;
    const int last = f.back().distance;

    // The first level stretch of the tops longer than minPlateau.
    bool open = false;
    int s = 0;
    long long topSum = 0;
    int e = 0;
    float meanTop = 0.0f;
    bool accepted = false;
    for (int h = 0; h < n; ++h) {
        if (!TrailerAnalyzer::InSearchBand(f[h].distance, first, last, length))
            continue;
        int m = h + 1;
        while (m < n - 1 && std::abs(f[m].distance - f[h].distance) <= 300)
            ++m;
        if (m > n - 1)
            m = n - 1;
        const int span = f[h].distance - f[m].distance;
        // Without travel to the comparison frame there is no slope: not level.
        bool level = false;
        if (span != 0) {
            const float slope = static_cast<float>(f[h].top - f[m].top) / static_cast<float>(span);
            level = std::fabs(slope) < 0.1;
        }
        if (!level) {
            open = false;
            s = 0;
            continue;
        }
        if (!open) {
            open = true;
            s = h;
            topSum = f[h].top;
            continue;
        }
        topSum += f[h].top;
        if (f[s].distance - f[h].distance > minPlateau) {
            meanTop = static_cast<float>(topSum) / static_cast<float>(h - s + 1);
            e = h;
            accepted = true;
            engineTrace(QString::asprintf(
                "TrailerStart：%d,endpos:%d,AvgTopY:%f\n", s, e, static_cast<double>(meanTop)));
            break;
        }
    }
    if (!accepted || s == 0 || e == 0)
        return side;

    const float bedLevel = meanTop - 100;
    // Step back to the first frame more than 400 mm of travel before the plateau.
    const int plateauDistance = f[s].distance;
    for (int o = s; o >= 1; --o) {
        if (plateauDistance - f[o].distance < -400) {
            s = o;
            break;
        }
    }

    // The bed's front edge: the largest step outwards of the reach at bed level.
    std::vector<int> reach;
    reach.reserve(e - s + 1);
    for (int i = s; i <= e; ++i) {
        reach.push_back(bedReach(f[i], left, bedLevel));
        engineTrace(QString::asprintf("%d\t%d\n", f[i].distance, reach.back()));
    }
    int bestRise = 0;
    int k = 0;
    for (size_t i = 0; i + 1 < reach.size(); ++i) {
        const int rise = reach[i + 1] - reach[i];
        if (rise > bestRise) {
            bestRise = rise;
            k = static_cast<int>(i);
        }
    }
    s += k;

    FrameSelection::markUsableFrom(f, s);
    FrameSelection::usableHeightAndEdge(f, left, side.height, side.maxEdge);
    side.found = true;
    side.start = s;
    side.length = f[s].distance - last;
    return side;
}

// Frame counts of bed points: from the boundary q towards index 1 while the
// frame is past the first 1500 mm of travel. Frames not counted hold 0.
void countBedPoints(std::vector<ScanFrame> &f, int q, float bedLevel, const char *format)
{
    for (ScanFrame &frame : f)
        frame.bedPointCount = 0;
    if (q < 0)
        return;
    const int first = f.front().distance;
    for (int i = q; i >= 1 && f[i].distance <= first - 1500; --i) {
        int count = 0;
        for (const PlanePoint &pt : f[i].points) {
            if (pt.y > bedLevel)
                ++count;
        }
        f[i].bedPointCount = count;
        engineTrace(QString::asprintf(format, i, f[i].distance, count));
    }
}

// The bed starts at the first frame before q (towards index 1) around which
// hardly any points lie above the bed level.
int bedStart(const std::vector<ScanFrame> &f, int q)
{
    for (int d = q - 1; d >= 1; --d) {
        const int sum = f[d - 1].bedPointCount + f[d].bedPointCount + f[d + 1].bedPointCount;
        if (sum / 3 <= 20)
            return d;
    }
    return 0;
}

} // namespace

bool FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(Passage &p, int window, int minPlateau)
{
    if (!FrameSelection::hasWindowFrames(p, window))
        return false;
    p.leftHeight = 0;
    p.trailerStart = -1;

    const BedSide left = findBed(p.left, true, p.length, minPlateau);
    if (left.found) {
        p.leftHeight = left.height;
        p.trailerStart = left.start;
        engineTrace(
            QString::asprintf("平板挂车左侧开始位置：%d，左侧长：%d\n", left.start, left.length));
    }

    const BedSide right = findBed(p.right, false, p.length, minPlateau);
    if (right.found) {
        p.rightHeight = right.height;
        engineTrace(QString::asprintf("平板挂车右侧开始位置：%d\n", right.start));
    }

    p.cargoWidth = left.maxEdge + right.maxEdge;
    if (!left.found && !right.found)
        return false;
    if (!left.found)
        p.cargoLength = right.length;
    else if (!right.found)
        p.cargoLength = left.length;
    else
        p.cargoLength = left.length > right.length ? left.length : right.length;
    engineTrace(QString::asprintf("左平板长：%d右平板长：%d左高%d右高%d宽度%d\n", left.length,
        right.length, p.leftHeight, p.rightHeight, p.cargoWidth));
    return true;
}

float FlatbedTrailerAnalyzer::MeasureDumpFlatbed(Passage &p)
{
    if (p.left.size() < 200)
        return 0;
    std::vector<ScanFrame> &f = p.left;
    const int n = static_cast<int>(f.size());
    const int last = f.back().distance;
    const float length = p.length;

    // Bed reference: the mean top between 1/6 and 1/3 of the length from the rear.
    int q = -1;
    long long topSum = 0;
    int topCount = 0;
    for (int i = n - 1; i >= 1; --i) {
        if (f[i].distance < last + length / 6)
            continue;
        if (f[i].distance > last + length / 3) {
            q = i;
            break;
        }
        topSum += f[i].top;
        ++topCount;
    }
    if (topCount == 0)
        return 0;
    const float bedLevel = static_cast<float>(topSum) / static_cast<float>(topCount) - 300;

    countBedPoints(f, q, bedLevel, "LTrailerNumbuer\t%d\t%d\t%d\n");
    const int s = q >= 0 ? bedStart(f, q) : 0;
    const int ds = s > 0 ? f[s].distance : 0;
    FrameSelection::markUsableFrom(f, s);
    int leftHeight = 0;
    int maxL = 0;
    FrameSelection::usableHeightAndEdge(f, true, leftHeight, maxL);
    p.leftHeight = leftHeight;
    const int leftLength = ds - last;

    int maxR = 0;
    int rightLength = 0;
    if (!p.right.empty()) {
        std::vector<ScanFrame> &r = p.right;
        const int lastR = r.back().distance;
        int qR = -1;
        for (int i = static_cast<int>(r.size()) - 1; i >= 1; --i) {
            if (r[i].distance > lastR + length / 3) {
                qR = i;
                break;
            }
        }
        countBedPoints(r, qR, bedLevel, "RTrailerNumbuer\t%d\t%d\t%d\n");
        const int sR = qR >= 0 ? bedStart(r, qR) : 0;
        const int dsR = sR > 0 ? r[sR].distance : 0;
        for (ScanFrame &frame : r)
            frame.usable = !(frame.distance > dsR);
        int rightHeight = 0;
        FrameSelection::usableHeightAndEdge(r, false, rightHeight, maxR);
        p.rightHeight = rightHeight;
        rightLength = dsR - lastR;
    }

    p.cargoWidth = maxL + maxR;
    p.cargoLength = leftLength < rightLength ? leftLength : rightLength;
    engineTrace(QString::asprintf("左平板长：%d右平板长：%d左高%d右高%d宽度%d\n", leftLength,
        rightLength, p.leftHeight, p.rightHeight, p.cargoWidth));
    return bedLevel + 250;
}
