#include "acquisition/SyntheticBackground.h"

#include "foundation/BeamTables.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Truncated towards zero and kept inside the int range, negation included: a
// beam running along a plane never meets it and would otherwise overflow.
int backgroundTruncated(double value)
{
    return std::clamp(RecordTokenizer::truncToInt(value), -INT_MAX, INT_MAX);
}

} // namespace

int SyntheticBackground::splitIndex(int x, int y, int start, int count)
{
    // 159.155 turns radians into beam steps of 0.36 degrees.
    const double steps = std::atan(double(x) / double(y)) * 159.155;
    const long long s = (long long)backgroundTruncated(steps) - start + 265;
    return int(std::clamp<long long>(s, 0, std::max(0, count)));
}

std::vector<int> SyntheticBackground::compute(int x, int y, int start, int count, int rotate)
{
    std::vector<int> background(size_t(std::max(0, count)), 0);
    const int split = splitIndex(x, y, start, count);
    for (int j = 0; j < count; ++j) {
        const int beam = rotate + start + j;
        background[size_t(j)] = j < split
            ? backgroundTruncated(double(y) / BeamTables::sinOf(beam))
            : -backgroundTruncated(double(x) / BeamTables::cosOf(beam));
    }
    return background;
}
