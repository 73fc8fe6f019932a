#include "engine/algorithms/KingpinLocator.h"

#include "engine/Passage.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>

namespace {

constexpr int SmoothingThreshold = 70; // smoothed counts below are no run
constexpr int StrongReading = 85; // blocked beams of a reading at the pin
constexpr int MinRunTravel = 300; // a kingpin run is longer than this, mm
constexpr int MaxRunTravel = 1000; // ... and shorter than this, mm

bool occupied(const std::vector<KingpinLocator::Sample> &s, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        if (s[i].blocked <= 0)
            return false;
    }
    return true;
}

} // namespace

bool KingpinLocator::ReadPinRecord(Passage &p, const QString &path)
{
    p.kingpinPosition = 0;
    RecordFile file;
    if (!file.open(path)) {
        qCWarning(lcEngine) << "can not open the file" << path;
        return false;
    }
    std::vector<Sample> samples;
    samples.reserve(file.lines().size());
    for (const QByteArrayView &line : file.lines()) {
        const QList<QByteArrayView> tokens = RecordTokenizer::tokenise(line);
        Sample sample;
        if (tokens.size() > 1)
            sample.distance = RecordTokenizer::toReading(tokens[1]);
        if (tokens.size() > 2)
            sample.blocked = static_cast<int>(std::count(tokens[2].begin(), tokens[2].end(), '0'));
        samples.push_back(sample);
    }
    return Locate(p, samples);
}

bool KingpinLocator::Locate(Passage &p, std::vector<Sample> &s)
{
    p.kingpinPosition = 0;
    const int n = static_cast<int>(s.size());
    if (n <= 10)
        return false;
    for (Sample &sample : s)
        sample.smoothed = sample.blocked;

    // Travel while the curtain was occupied: first and last five occupied
    // readings in a row.
    p.curtainSpan = 0;
    int a = 0;
    for (int j = 0; j < n - 5; ++j) {
        if (occupied(s, j, j + 4)) {
            a = j;
            break;
        }
    }
    int b = 0;
    for (int c = n; c >= 5; --c) {
        if (occupied(s, c - 5, c - 1)) {
            b = c - 1;
            break;
        }
    }
    p.curtainSpan = s[a].distance - s[b].distance;

    // Five-reading mean; weak blocking counts as none.
    for (int k = 2; k <= n - 3; ++k) {
        const int sum = s[k - 2].blocked + s[k - 1].blocked + s[k].blocked + s[k + 1].blocked
            + s[k + 2].blocked;
        s[k].smoothed = sum / 5;
        if (s[k].smoothed < SmoothingThreshold)
            s[k].smoothed = 0;
    }

    // The kingpin gap: the first run of blocked readings of the right travel.
    int lo = 2;
    int hi = 2;
    for (int l = 2; l <= n - 3; ++l) {
        if (s[l].smoothed >= 1) {
            if (s[l - 1].smoothed < 1)
                lo = l;
            hi = l;
            continue;
        }
        if (s[l - 1].smoothed <= 0)
            continue;
        const int travel = s[lo].distance - s[hi].distance;
        if (travel <= MinRunTravel || travel >= MaxRunTravel)
            continue;
        long long sum = 0;
        long long count = 0;
        for (int i = lo; i <= hi; ++i) {
            if (s[i].blocked >= StrongReading) {
                sum += s[i].distance;
                ++count;
            }
        }
        p.kingpinPosition = count > 0 ? static_cast<int>(sum / count) : s[(lo + hi) / 2].distance;
        return true;
    }
    return false;
}
