#include "engine/algorithms/ProfilePreprocessor.h"

#include "engine/Passage.h"
#include "foundation/BeamTables.h"
#include "foundation/RecordNumbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct BeamPoint {
    int d = 0;
    bool valid = false;
    int x = 0;
    int y = 0;
    int spacing = 0;
};

// d * spacing / divisor truncated; a zero divisor never makes a beam valid.
int toleranceTerm(int d, double divisor)
{
    if (divisor == 0.0)
        return INT_MIN;
    return RecordNumbers::truncToInt(d * ProfilePreprocessor::BeamSpacing / divisor);
}

bool endBeamValid(const std::vector<BeamPoint> &p, int i, int neighbour, int kTolerance, int kOwn,
    int toleranceDistance)
{
    const int delta = std::abs(p[i].d - p[neighbour].d);
    const int t1 = toleranceTerm(toleranceDistance, BeamTables::sinOf(kTolerance));
    const int t2 = toleranceTerm(toleranceDistance, BeamTables::cosOf(kOwn));
    return std::max(t1, t2) > delta;
}

bool innerBeamValid(const BeamPoint &prev, const BeamPoint &cur, const BeamPoint &next)
{
    const double ax = double(cur.x) - prev.x, ay = double(cur.y) - prev.y;
    const double bx = double(next.x) - prev.x, by = double(next.y) - prev.y;
    const double cx = double(cur.x) - next.x, cy = double(cur.y) - next.y;
    return ax * bx + ay * by >= 0.0 && cx * -bx + cy * -by >= 0.0;
}

void removeSmallGroups(std::vector<BeamPoint> &p)
{
    const int n = int(p.size());
    int c = 0;
    int lo = n - 1;
    int hi = n - 1;
    for (int j = n - 1; j >= 16; --j) {
        if (!p[j].valid)
            continue;
        if (c == 0) {
            c = 1;
            lo = hi = j;
        } else if (lo - j < 15) {
            ++c;
            lo = j;
        } else {
            if (c < 6) {
                for (int k = lo; k <= hi; ++k)
                    p[k].valid = false;
            }
            c = 0;
            lo = hi = j;
        }
    }
}

void filterSpacing(std::vector<BeamPoint> &p)
{
    const int n = int(p.size());
    if (n <= 3)
        return;
    // The valid beams in order: each one's spacing is the mean distance to the
    // next three of them.
    thread_local std::vector<int> validBeams;
    validBeams.clear();
    for (int i = 0; i < n; ++i) {
        if (p[i].valid)
            validBeams.push_back(i);
    }
    const int validCount = int(validBeams.size());
    if (validCount == 0)
        return;
    long long spacingSum = 0;
    for (int v = 0; v < validCount; ++v) {
        BeamPoint &point = p[validBeams[v]];
        const int found = std::min(3, validCount - 1 - v);
        long long sum = 0;
        for (int k = 1; k <= found; ++k) {
            const BeamPoint &next = p[validBeams[v + k]];
            const double dx = double(next.x) - point.x;
            const double dy = double(next.y) - point.y;
            sum += RecordNumbers::truncToInt(std::sqrt(dx * dx + dy * dy));
        }
        point.spacing = int(sum / (found + 1));
        spacingSum += point.spacing;
    }
    const long long mean = spacingSum / validCount;
    for (const int i : validBeams) {
        if (p[i].spacing > 2 * mean)
            p[i].valid = false;
    }
}

} // namespace

void ProfilePreprocessor::ConvertFrame(
    std::span<const int> beams, const ScannerGeometry *scanner, ScanFrame *frame)
{
    if (!scanner || !frame)
        return;
    const int n = int(beams.size());
    const int k0 = scanner->firstBeam + scanner->rotation;
    // One buffer per thread: frames are converted one after the other.
    thread_local std::vector<BeamPoint> buffer;
    buffer.assign(size_t(n), BeamPoint {});
    std::vector<BeamPoint> &p = buffer;

    // Coordinates in the cross-section plane (beams outside the table have
    // cosine and sine 0).
    const auto &cosTable = BeamTables::cosTable();
    const auto &sinTable = BeamTables::sinTable();
    for (int i = 0; i < n; ++i) {
        const int d = beams[i];
        const int k = k0 + i;
        const bool inTable = k >= 0 && k < BeamTableSize;
        const double c = inTable ? cosTable[k] : 0.0;
        const double s = inTable ? sinTable[k] : 0.0;
        p[i].d = d;
        p[i].x = RecordNumbers::truncToInt(
            scanner->isLeft ? d * c - scanner->offset : -d * c - scanner->offset);
        p[i].y = RecordNumbers::truncToInt(scanner->height - d * s);
    }

    // Foreground: nearer than the empty lane and consistent with its neighbours.
    for (int i = 0; i < n; ++i) {
        const int background = i < int(scanner->background.size()) ? scanner->background[i] : 0;
        if (!(static_cast<long long>(background) - p[i].d > 100))
            continue;
        if (n < 2)
            continue; // a lone beam has no neighbour to confirm it
        if (i == 0)
            p[i].valid = endBeamValid(p, 0, 1, k0, k0 + 1, p[1].d);
        else if (i == n - 1)
            p[i].valid = endBeamValid(p, n - 1, n - 2, k0 + n - 2, k0 + n - 1, p[n - 1].d);
        else
            p[i].valid = innerBeamValid(p[i - 1], p[i], p[i + 1]);
    }

    removeSmallGroups(p);
    filterSpacing(p);

    frame->points.clear();
    frame->points.reserve(
        std::count_if(p.begin(), p.end(), [](const BeamPoint &b) { return b.valid; }));
    frame->top = 0;
    frame->outerEdge = frame->isLeft ? -9999 : 9999;
    long long ySum = 0;
    for (const BeamPoint &b : p) {
        if (!b.valid)
            continue;
        frame->points.push_back(PlanePoint { double(b.x), double(b.y) });
        frame->top = std::max(frame->top, b.y);
        frame->outerEdge
            = frame->isLeft ? std::max(frame->outerEdge, b.x) : std::min(frame->outerEdge, b.x);
        ySum += b.y;
    }
    if (frame->points.size() > 1)
        frame->meanHeight = int(ySum / qsizetype(frame->points.size()));
}

void ProfilePreprocessor::FillDistanceGaps(Passage &passage)
{
    for (auto *list : { &passage.left, &passage.right }) {
        auto &frames = *list;
        const int n = int(frames.size());
        int first = 0;
        while (first < n && frames[first].distance == 0)
            ++first;
        if (first == n)
            continue;
        for (int i = 0; i < first; ++i)
            frames[i].distance = frames[first].distance;
        int last = n - 1;
        while (last >= 0 && frames[last].distance == 0)
            --last;
        for (int i = last + 1; i < n; ++i)
            frames[i].distance = frames[last].distance;
    }
}
