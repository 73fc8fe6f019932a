#include "engine/algorithms/ProfilePreprocessor.h"

#include "engine/Passage.h"
#include "foundation/BeamTables.h"
#include "foundation/RecordTokenizer.h"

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
    return RecordTokenizer::truncToInt(d * ProfilePreprocessor::BeamSpacing / divisor);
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
    long long spacingSum = 0;
    int validCount = 0;
    for (int i = 0; i < n; ++i) {
        if (!p[i].valid)
            continue;
        int found = 0;
        long long sum = 0;
        for (int j = i + 1; j < n && found < 3; ++j) {
            if (!p[j].valid)
                continue;
            const double dx = double(p[j].x) - p[i].x;
            const double dy = double(p[j].y) - p[i].y;
            sum += RecordTokenizer::truncToInt(std::sqrt(dx * dx + dy * dy));
            ++found;
        }
        p[i].spacing = int(sum / (found + 1));
        spacingSum += p[i].spacing;
        ++validCount;
    }
    if (validCount == 0)
        return;
    const long long mean = spacingSum / validCount;
    for (BeamPoint &b : p) {
        if (b.valid && b.spacing > 2 * mean)
            b.valid = false;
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
    std::vector<BeamPoint> p(n);

    // Coordinates in the cross-section plane.
    for (int i = 0; i < n; ++i) {
        const int d = beams[i];
        const double c = BeamTables::cosOf(k0 + i);
        const double s = BeamTables::sinOf(k0 + i);
        p[i].d = d;
        p[i].x = RecordTokenizer::truncToInt(
            scanner->isLeft ? d * c - scanner->offset : -d * c - scanner->offset);
        p[i].y = RecordTokenizer::truncToInt(scanner->height - d * s);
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
