/*
 * Measures the cargo body of a trailer from a passage's frames, either as a box trailer or as a
 * stake trailer. A box trailer starts at the steepest rise of the mean height; a stake trailer
 * starts at the first long level stretch of the height profile between the side walls. Both find a
 * start frame, mark frames usable from there through FrameSelection, and then take height, width
 * and length from the usable frames with bodyFigures, writing the results into the Passage. Both
 * read p.length, so the overall length must be set before they run; MeasureStakeTrailer also
 * overwrites the mean height of its profile frames.
 */
#include "engine/algorithms/TrailerAnalyzer.h"

#include "engine/Passage.h"
#include "engine/algorithms/EngineTrace.h"
#include "engine/algorithms/FrameSelection.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordTokenizer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Index of the first trailer frame: the frame after the steepest rise of the
// mean height (the trailer's front wall) in the search band; 0 when the mean
// height never rises there.
int steepestRise(const std::vector<ScanFrame> &f, float length, bool traceSlopes)
{
    // The list must not be empty, because front and back are read unchecked.
    const int n = static_cast<int>(f.size());
    const int first = f.front().distance;
    const int last = f.back().distance;

    // nextOther[i]: the first index after i whose distance differs from frame i's.
    std::vector<int> nextOther(n, n);
    // Filled from the back so that each entry can reuse the next one; for example, distances 5000,
    // 5000, 4900 give 2, 2 and n.
    for (int i = n - 2; i >= 0; --i)
        nextOther[i] = f[i + 1].distance != f[i].distance ? i + 1 : nextOther[i + 1];

    int start = 0;
    float best = 0.0f;
    for (int r = 0; r < n; ++r) {
        if (!TrailerAnalyzer::InSearchBand(f[r].distance, first, last, length))
            continue;
        const int j = nextOther[r];
        // Pairs whose comparison frame is the last one, or that have none, are skipped.
        if (j >= n - 1)
            continue;
        // Height change over distance change to the next frame at another distance. A rise in mean
        // height as the distance drops gives a negative slope: 1000 at 5000 and 1500 at 4900 give
        // -5.
        const float slope = static_cast<float>(f[r].meanHeight - f[j].meanHeight)
            / static_cast<float>(f[r].distance - f[j].distance);
        // Because best starts at 0, only falling slopes are taken, and strictly lower keeps the
        // first of equal slopes; the start is the frame after r, not j.
        if (slope < best) {
            best = slope;
            start = r + 1;
            if (traceSlopes)
                engineTrace(
                    QString::asprintf("位置：%d,slope:%f\n", start, static_cast<double>(slope)));
        }
    }
    return start;
}

// Height and width figures of the usable frames of one side.
struct BodyFigures {
    int height = 0; // largest top
    int maxEdge = 0; // largest outer edge (right side: largest absolute)
    int wideMean = 0; // mean of the outer edges beyond their mean
};

BodyFigures bodyFigures(const std::vector<ScanFrame> &f, bool left)
{
    BodyFigures b;
    // Height and largest edge come from FrameSelection over the usable frames.
    FrameSelection::usableHeightAndEdge(f, left, b.height, b.maxEdge);
    double sum = 0.0;
    // The 0.001 start keeps the division defined with no usable frame, giving a mean of 0.
    double count = 0.001;
    for (const ScanFrame &frame : f) {
        if (!frame.usable)
            continue;
        sum += frame.outerEdge;
        count += 1.0;
    }
    const int mean = RecordTokenizer::truncToInt(sum / count);

    double wideSum = 0.0;
    double wideCount = 0.001;
    for (const ScanFrame &frame : f) {
        if (!frame.usable)
            continue;
        // Left edges are compared signed and right edges by magnitude; the sum keeps the edges'
        // signs, so the right wideMean has the sign of the right edges.
        const bool beyond
            = left ? frame.outerEdge > mean : std::abs(frame.outerEdge) > std::abs(mean);
        if (beyond) {
            wideSum += frame.outerEdge;
            wideCount += 1.0;
        }
    }
    b.wideMean = RecordTokenizer::truncToInt(wideSum / wideCount);
    return b;
}

struct TrailerProfileSample {
    double distance;
    double meanY;
};

// Mean height of a frame's points strictly between the walls, summed as an
// integer truncated after every addition. False when no point lies there.
bool innerMean(const ScanFrame &frame, int right, int left, int &mean)
{
    int sum = 0;
    int count = 0;
    for (const PlanePoint &pt : frame.points) {
        // Only points more than 200 mm inside both edges count, and the bounds are exclusive.
        if (right + 200 < pt.x && pt.x < left - 200) {
            sum = RecordTokenizer::truncToInt(sum + pt.y);
            ++count;
        }
    }
    if (count == 0)
        return false;
    // Integer division, so the mean is truncated towards zero.
    mean = sum / count;
    return true;
}

// Mean outer edge of the frames in the rear half of the travel.
bool rearHalfEdge(const std::vector<ScanFrame> &f, int &mean)
{
    if (f.empty())
        return false;
    // Every frame below the midpoint of the front and back distances counts, whether usable or
    // not.
    const int middle = (f.front().distance + f.back().distance) / 2;
    long long sum = 0;
    long long count = 0;
    for (const ScanFrame &frame : f) {
        if (frame.distance < middle) {
            sum += frame.outerEdge;
            ++count;
        }
    }
    if (count == 0)
        return false;
    mean = static_cast<int>(sum / count);
    return true;
}

} // namespace

bool TrailerAnalyzer::MeasureBoxTrailer(Passage &p, int window)
{
    // Without frames in the window, nothing is written and false is returned.
    if (!FrameSelection::hasWindowFrames(p, window))
        return false;
    p.leftHeight = 0;
    p.rightHeight = 0;
    p.trailerStart = 0;

    // The left side's slopes are traced; the right side's are not.
    const int s = steepestRise(p.left, p.length, true);
    FrameSelection::markUsableFrom(p.left, s);
    // bodyFigures counts only usable frames, so it must follow markUsableFrom.
    const BodyFigures left = bodyFigures(p.left, true);
    p.leftHeight = left.height;
    // s is 0 when no rise was found, so the length then runs over the whole left travel.
    const int leftLength = p.left[s].distance - p.left.back().distance;
    p.trailerStart = s;
    engineTrace(QString::asprintf("左侧挂车开始位置：%d\n", s));

    const int sR = steepestRise(p.right, p.length, false);
    FrameSelection::markUsableFrom(p.right, sR);
    const BodyFigures right = bodyFigures(p.right, false);
    p.rightHeight = right.height;
    engineTrace(QString::asprintf("右侧挂车开始位置：%d\n", sR));
    const int rightLength = p.right[sR].distance - p.right.back().distance;

    // With MeasureStr non-zero, the width sums the largest edges; with 0, it subtracts the right
    // side's wide mean from the left's.
    if (PrivateProfile::readInt(QStringLiteral("Calibration"), QStringLiteral("MeasureStr"), 1)
        != 0)
        p.cargoWidth = left.maxEdge + right.maxEdge;
    else
        p.cargoWidth = left.wideMean - right.wideMean;

    // The cargo length is the longer of the two sides.
    p.cargoLength = leftLength > rightLength ? leftLength : rightLength;
    engineTrace(QString::asprintf("左货箱长：%d右货箱长：%d左高%d右高%d宽度%d\n", leftLength,
        rightLength, p.leftHeight, p.rightHeight, p.cargoWidth));
    return true;
}

bool TrailerAnalyzer::MeasureStakeTrailer(Passage &p)
{
    // These are zeroed first, so an early false return leaves them at 0.
    p.floorOffset = 0;
    p.cargoWidth = 0;

    int leftEdge = 0;
    int rightEdge = 0;
    // Both sides need frames below the midpoint of their travel.
    if (!rearHalfEdge(p.left, leftEdge) || !rearHalfEdge(p.right, rightEdge))
        return false;

    const int first = p.left.front().distance;
    const int last = p.left.back().distance;

    // Floor of the stake body: the inner points of the rear two thirds.
    const int floorLimit = first - (first - last) / 3;
    int sum = 0;
    int count = 0;
    // Frames below the limit give the floor: with first 12000 and last 0, the limit is 8000.
    for (const ScanFrame &frame : p.left) {
        if (frame.distance >= floorLimit)
            continue;
        for (const PlanePoint &pt : frame.points) {
            if (rightEdge + 200 < pt.x && pt.x < leftEdge - 200) {
                // The sum goes through truncToInt after every addition, the same way as in
                // innerMean.
                sum = RecordTokenizer::truncToInt(sum + pt.y);
                ++count;
            }
        }
    }
    if (count == 0)
        return false;
    const int floor = sum / count;

    // Height profile along the middle of the vehicle, up to 200 mm above the floor.
    engineTrace(QStringLiteral("车辆中间数据\n"));
    std::vector<TrailerProfileSample> profile;
    for (ScanFrame &frame : p.left) {
        int mean = 0;
        // Frames with no inner point, or with a mean 200 mm or more above the floor, are marked
        // unusable. The others get their inner mean as meanHeight and join the profile in list
        // order.
        if (!innerMean(frame, rightEdge, leftEdge, mean)) {
            frame.usable = false;
        } else if (mean < floor + 200) {
            frame.meanHeight = mean;
            profile.push_back({ static_cast<double>(frame.distance), static_cast<double>(mean) });
            engineTrace(QString::asprintf("%d\t%d\n", frame.distance, mean));
        } else {
            frame.usable = false;
        }
    }

    // The stake body starts at the first level stretch longer than 500 mm.
    int start = -1;
    int stakeLength = 0;
    bool open = false;
    int q = 0;
    const int n = static_cast<int>(profile.size());
    for (int k = 0; k + 1 < n; ++k) {
        const double dk = profile[k].distance;
        // Only samples from 1500 mm below the first distance down to half of p.length above the
        // last are tested; the others are skipped without closing a run.
        if (!(dk <= first - 1500 && dk >= last + p.length / 2))
            continue;
        // A gap of more than 200 mm to the next sample ends any level stretch.
        if (std::fabs(dk - profile[k + 1].distance) > 200) {
            open = false;
            continue;
        }
        int j = k + 1;
        // j becomes the first later sample more than 250 mm from k, or the last sample.
        while (j < n - 1 && !(std::fabs(profile[j].distance - dk) > 250))
            ++j;
        // The stretch is level when the height changes by less than 0.5 mm per mm of travel over
        // this span.
        const double span = dk - profile[j].distance;
        // Without travel to the comparison sample there is no slope: not level.
        if (span == 0.0 || std::fabs((profile[k].meanY - profile[j].meanY) / span) >= 0.5) {
            open = false;
            continue;
        }
        // The first level sample opens a run at q; the stretch is accepted once dk lies more than
        // 500 mm beyond q, for example q at 7000 and dk at 6450.
        if (!open) {
            open = true;
            q = k;
        } else if (profile[q].distance - dk > 500) {
            const int startDistance = RecordTokenizer::truncToInt(profile[q].distance);
            // The start is the first left frame at exactly q's distance. The search ends after the
            // first accepted stretch even when no frame matches, and start then stays -1.
            for (size_t i = 0; i < p.left.size(); ++i) {
                if (p.left[i].distance == startDistance) {
                    start = static_cast<int>(i);
                    break;
                }
            }
            if (start >= 0)
                stakeLength = p.left[start].distance - last + 80;
            break;
        }
    }

    if (start >= 0) {
        p.trailerStart = start;
        FrameSelection::markUsableFrom(p.left, start);
        const int startDistance = p.left[start].distance;
        // Right frames are usable only up to the left start frame's distance.
        for (ScanFrame &frame : p.right)
            frame.usable = !(frame.distance > startDistance);
    } else {
        // Without a level stretch, both sides are measured from their first frame and cargoLength
        // stays 0.
        FrameSelection::markUsableFrom(p.left, 0);
        FrameSelection::markUsableFrom(p.right, 0);
    }

    const BodyFigures left = bodyFigures(p.left, true);
    const BodyFigures right = bodyFigures(p.right, false);
    p.leftHeight = left.height;
    p.rightHeight = right.height;
    // Unlike the box trailer, the width here is always the sum of the largest edges.
    p.cargoWidth = left.maxEdge + right.maxEdge;
    p.cargoLength = stakeLength;
    engineTrace(QString::asprintf("左仓栅长：%d右仓栅长：%d左高%d右高%d宽度%d\n", stakeLength, 0,
        p.leftHeight, p.rightHeight, p.cargoWidth));
    return true;
}
