#include "engine/algorithms/CargoBoxAnalyzer.h"

#include "engine/Passage.h"
#include "engine/algorithms/EngineTrace.h"
#include "engine/algorithms/FrameSelection.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordTokenizer.h"

#include <cstdlib>
#include <vector>

namespace {

// Integer mean of one field over the usable frames; false when none is usable.
bool meanOfUsable(const std::vector<ScanFrame> &f, int ScanFrame::*field, long long &mean)
{
    long long sum = 0;
    long long count = 0;
    for (const ScanFrame &frame : f) {
        if (frame.usable) {
            sum += frame.*field;
            ++count;
        }
    }
    if (count == 0)
        return false;
    mean = sum / count;
    return true;
}

// Board height of one side. Frames outside the measured travel, on a rising
// stretch of the smoothed mean height or above the average mean height are
// marked unusable; the height is the mean top of the frames left.
bool measureBoard(std::vector<ScanFrame> &f, int w, int &height)
{
    const int n = static_cast<int>(f.size());
    const int first = f.front().distance;
    const int last = f.back().distance;

    for (int i = 0; i < n; ++i) {
        // Neither the first 1500 mm nor the last 500 mm of travel.
        if (f[i].distance > first - 1500 || f[i].distance < last + 500)
            f[i].usable = false;
        if (i < n - w) {
            long long sum = 0;
            for (int j = i; j < i + w; ++j)
                sum += f[j].meanHeight;
            f[i].smoothedHeight = static_cast<int>(sum / w);
        }
    }

    for (int i = 0; i < n - w; ++i) {
        const float previous = i == 0 ? 0.0f : f[i - 1].slope;
        const int span = f[i].distance - f[i + w].distance;
        // A standing front distance, or a travel that returns to the same
        // distance after the window, keeps the previous slope.
        if (f[i].distance == f[i + 1].distance || span == 0)
            f[i].slope = previous;
        else
            f[i].slope = static_cast<float>(f[i].smoothedHeight - f[i + w].smoothedHeight)
                / static_cast<float>(span);
        if (f[i].slope > 0.2)
            f[i].usable = false;
    }

    long long mean = 0;
    if (!meanOfUsable(f, &ScanFrame::meanHeight, mean))
        return false;
    for (ScanFrame &frame : f) {
        if (frame.usable && frame.meanHeight > mean)
            frame.usable = false;
        engineTrace(QString::asprintf(
            "%d\t%d\t%d\n", frame.meanHeight, frame.distance, frame.usable ? 1 : 0));
    }

    long long topMean = 0;
    if (!meanOfUsable(f, &ScanFrame::top, topMean))
        return false;
    height = static_cast<int>(topMean);
    engineTrace(QString::asprintf("右侧挡板高度：%d\n", height));
    return true;
}

int meanUsableEdge(const std::vector<ScanFrame> &f, bool &found)
{
    long long sum = 0;
    long long count = 0;
    for (const ScanFrame &frame : f) {
        if (frame.usable) {
            sum += frame.outerEdge;
            ++count;
        }
    }
    found = count > 0;
    return found ? static_cast<int>(sum / count) : 0;
}

// Strictly between the two walls, 200 mm inside each.
bool inner(double x, int right, int left)
{
    return right + 200 < x && x < left - 200;
}

// Running sum of heights kept as an integer, truncated after every addition.
void addTruncated(int &sum, double y)
{
    sum = RecordTokenizer::truncToInt(sum + y);
}

struct ProfileSample {
    double distance;
    double meanY;
};

struct FlatSample {
    int distance;
    double meanY;
};

} // namespace

bool CargoBoxAnalyzer::MeasureBaffles(Passage &p, int window)
{
    if (!FrameSelection::hasWindowFrames(p, window))
        return false;
    // The smoothing divides by the window.
    if (window < 1)
        return false;
    p.leftHeight = 0;
    p.rightHeight = 0;

    int height = 0;
    if (!measureBoard(p.left, window, height))
        return false;
    p.leftHeight = height;
    if (!measureBoard(p.right, window, height))
        return false;
    p.rightHeight = height;
    return true;
}

bool CargoBoxAnalyzer::MeasureCargoFloor(Passage &p)
{
    p.floorOffset = 0;
    p.cargoWidth = 0;

    bool leftFound = false;
    bool rightFound = false;
    const int left = meanUsableEdge(p.left, leftFound);
    const int right = meanUsableEdge(p.right, rightFound);
    if (!leftFound || !rightFound)
        return false;

    // Floor candidates: points of usable frames of both sides between the walls.
    std::vector<double> heights;
    for (const auto *list : { &p.left, &p.right }) {
        for (const ScanFrame &frame : *list) {
            if (!frame.usable)
                continue;
            for (const PlanePoint &pt : frame.points) {
                if (inner(pt.x, right, left))
                    heights.push_back(pt.y);
            }
        }
    }
    if (heights.empty())
        return false;

    int sum = 0;
    for (double y : heights)
        addTruncated(sum, y);
    const int f1 = sum / static_cast<int>(heights.size());

    // Loose objects and the lower parts of the walls lie below the mean;
    // the floor is the mean of the points above it.
    sum = 0;
    int count = 0;
    for (double y : heights) {
        if (y > f1) {
            addTruncated(sum, y);
            ++count;
        }
    }
    if (count == 0)
        return false;
    const int floor = sum / count;
    p.floorOffset = floor;
    p.cargoWidth = std::abs(right - left);
    engineTrace(QString::asprintf("底板高度：%d，车厢宽度：%d\n", floor, right - left));

    if (MeasureCargoLength(p, right, left))
        engineTrace(QString::asprintf("车厢长度：%d\n", p.cargoLength));
    else
        p.cargoLength = 0;
    return true;
}

bool CargoBoxAnalyzer::MeasureCargoLength(Passage &p, int rightEdgeMean, int leftEdgeMean)
{
    if (p.left.empty())
        return false;
    const int limit = p.left.front().distance - 1000;

    // Floor profile along the travel: mean height between the walls per frame.
    std::vector<ProfileSample> profile;
    for (const ScanFrame &frame : p.left) {
        if (frame.distance > limit)
            continue;
        int sum = 0;
        int count = 0;
        for (const PlanePoint &pt : frame.points) {
            if (inner(pt.x, rightEdgeMean, leftEdgeMean)) {
                addTruncated(sum, pt.y);
                ++count;
            }
        }
        if (count == 0)
            continue;
        const ProfileSample sample { static_cast<double>(frame.distance),
            static_cast<double>(sum / count) };
        profile.push_back(sample);
        engineTrace(QString::asprintf("%f\t%f\n", sample.distance, sample.meanY));
    }
    if (profile.empty())
        return false;

    // Level samples: the height changes at most 4 mm per mm of travel over
    // five samples.
    std::vector<FlatSample> flat;
    double sum = 0.0;
    const int n = static_cast<int>(profile.size());
    for (int k = 0; k < n - 6; ++k) {
        const long long dx
            = RecordTokenizer::truncToInt(profile[k].distance - profile[k + 5].distance);
        const long long dy = RecordTokenizer::truncToInt(profile[k].meanY - profile[k + 5].meanY);
        if (dx != 0 && std::llabs(dy) <= 4 * std::llabs(dx)) {
            flat.push_back({ RecordTokenizer::truncToInt(profile[k].distance), profile[k].meanY });
            sum += profile[k].meanY;
        }
    }
    if (flat.empty())
        return false;
    const double mean = sum / static_cast<double>(flat.size());

    // Drop the samples above the mean (the box's end walls and loads). The scan
    // stays in place after a removal and stops six samples before the current
    // end, so it examines exactly the first total - 6 samples.
    const size_t total = flat.size();
    size_t kept = 0;
    for (size_t k = 0; k < total; ++k) {
        if (k + 6 < total && flat[k].meanY > mean)
            continue;
        flat[kept++] = flat[k];
    }
    flat.resize(kept);

    if (!flat.empty())
        p.cargoLength = flat.front().distance - flat.back().distance;
    return true;
}
