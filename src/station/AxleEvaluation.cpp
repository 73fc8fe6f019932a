/*
 * Computes up to four axle distances from one passage's sensor events. evaluate recognises axles
 * as B-C-A triples, takes the gaps between successive 'A' positions, then picks a rule by the
 * category's first letter: plain vehicles take the gaps as they are, tractors the gaps before the
 * start axle, and trailers either a start-axle allowance table or the kingpin rule. Every rule
 * writes through put, which ignores numbers outside 1..4, and dropImpossible finally removes
 * spacings below MinimumDistance.
 */
#include "station/AxleEvaluation.h"

#include <algorithm>
#include <cstdlib>

namespace {

using i64 = long long;

// Sets axle distance k (1-based); numbers above 4 are dropped.
void put(AxleEvaluation::Result &r, int k, i64 value)
{
    // Numbers outside 1..4 are ignored, so rules may loop past the fourth distance.
    if (k >= 1 && k <= 4)
        r.distances[size_t(k - 1)] = int(value);
}

} // namespace

AxleEvaluation::Mode AxleEvaluation::modeOf(const QString &category)
{
    // An empty category gives a null QChar and so Plain.
    const QChar first = category.isEmpty() ? QChar() : category.front();
    if (first == u'G' || first == u'B')
        return Trailer;
    if (first == u'Q')
        return Tractor;
    return Plain;
}

AxleEvaluation::Axles AxleEvaluation::recognise(const std::vector<AxleEvent> &events)
{
    Axles axles;
    const size_t count = events.size();
    size_t i = 0;
    while (i < count) {
        if (events[i].code != 'B') {
            ++i;
            continue;
        }
        // Fewer than two events follow this B, so no triple can start here or later; i < count
        // keeps the unsigned subtraction from wrapping.
        if (count - i - 1 < 2)
            break;
        const AxleEvent &b = events[i];
        const AxleEvent &c = events[i + 1];
        const AxleEvent &a = events[i + 2];
        // Each distance may rise by at most 99 over the one before. Example: B 5000, C 5080, A
        // 5150 differ by -80 and -70 and make an axle at 5150 with second 5080; a C of 5100 would
        // differ by -100, and only the B is skipped.
        if (c.code == 'C' && a.code == 'A' && b.distance - c.distance >= -99
            && c.distance - a.distance >= -99) {
            axles.positions.push_back(a.distance);
            axles.second.push_back(c.distance);
            // A matched triple is consumed whole; a failed one advances by one, so a B among its
            // next events is still tried.
            i += 3;
        } else {
            ++i;
        }
    }
    return axles;
}

std::vector<int> AxleEvaluation::gaps(const std::vector<int> &positions)
{
    std::vector<int> g;
    // n positions give n-1 gaps, none for fewer than two. Example: 9000, 6000, 4700 give 3000 and
    // 1300.
    for (size_t j = 0; j + 1 < positions.size(); ++j)
        g.push_back(positions[j] - positions[j + 1]);
    return g;
}

AxleEvaluation::Result AxleEvaluation::evaluate(
    const std::vector<AxleEvent> &events, const Input &input)
{
    Result r;
    const Axles axles = recognise(events);
    const std::vector<int> g = gaps(axles.positions);
    const int n = int(axles.positions.size());
    const Mode mode = modeOf(input.category);
    // The start axle is parsed only for tractors and trailers; an empty or non-numeric text gives
    // 0.
    const double s = mode == Plain ? 0.0 : input.startAxle.trimmed().toDouble();

    switch (mode) {
    case Plain:
        // k stays below n, so g[k-1] exists.
        for (int k = 1; k <= n - 1; ++k)
            put(r, k, g[size_t(k - 1)]);
        break;
    case Tractor:
        tractor(g, n, s, r);
        break;
    case Trailer:
        if (input.pinPosition)
            trailerWithKingpin(axles, g, input, s, r);
        else
            trailer(g, input.startAxle, input.axisDistance, r);
        break;
    }
    // Runs after every rule and sets its message only when none is set, so a rule's message is
    // kept.
    dropImpossible(r);
    return r;
}

// A spacing below the shortest real one (or negative) comes from events that
// do not belong to one passage: it is no result, and the label says so.
void AxleEvaluation::dropImpossible(Result &r)
{
    bool dropped = false;
    for (auto &d : r.distances) {
        if (d && *d < MinimumDistance) {
            d.reset();
            dropped = true;
        }
    }
    if (dropped && r.message.isEmpty())
        r.message = incompleteText();
}

QString AxleEvaluation::incompleteText()
{
    return QStringLiteral("轴距数据不完整，请重新测量");
}

void AxleEvaluation::tractor(const std::vector<int> &g, int n, double s, Result &r)
{
    // Distances stop before both the axle count and the start axle. Example: n 5 and s 3 give
    // distances 1 and 2; s 2.5 also gives 1 and 2; s 0 gives none.
    for (int k = 1; double(k) < std::min(double(n), s); ++k)
        put(r, k, g[size_t(k - 1)]);
}

// Semi-trailers measured from a start axle: the first distance joins the gaps
// up to the start axle with the station's allowance, the next three follow.
void AxleEvaluation::trailer(const std::vector<int> &g, const QString &startAxle, int ad, Result &r)
{
    const int last = int(g.size()) - 1; // i <= n - 2
    auto gap = [&](int i) { return i64(g[size_t(i)]); };
    int first = 0;
    int add = 0;
    // Example for "2" with gaps 3000, 1300, 1310, 1320 and ad 0: distance 1 is 1300+300=1600, then
    // 1610 and 1620; a fourth distance would need a fifth gap.
    if (startAxle == QLatin1String("2")) {
        first = 1;
        add = 300;
        if (first <= last)
            put(r, 1, gap(1) + 300 + ad);
    } else if (startAxle == QLatin1String("2.5")) {
        first = 2;
        add = 300;
        // Integer halving truncates: a gap of 1301 counts as 650.
        if (first <= last)
            put(r, 1, gap(1) / 2 + gap(2) + 300 + ad);
    } else if (startAxle == QLatin1String("3")) {
        first = 3;
        add = 700;
        if (first <= last)
            put(r, 1, gap(2) + gap(3) + 700 + ad);
    } else if (startAxle == QLatin1String("3.5")) {
        first = 4;
        add = 0;
        if (first <= last)
            put(r, 1, gap(2) / 2 + gap(3) + gap(4) + ad);
    } else {
        // Any other start-axle text gives no distances and no message.
        return;
    }
    for (int k = 2; k <= 4; ++k) {
        const int i = first + k - 1;
        // Stops after the last gap; later distances stay empty.
        if (i > last)
            break;
        put(r, k, gap(i) + add);
    }
}

// The first distance runs from the kingpin to the start axle when the kingpin
// lies behind it; otherwise the allowance rule above. The rest are the gaps
// behind the start axle.
void AxleEvaluation::trailerWithKingpin(
    const Axles &axles, const std::vector<int> &g, const Input &input, double s, Result &r)
{
    // The start axle is truncated to a whole number, so 3.5 counts as 3.
    const int m = int(s);
    const int n = int(axles.positions.size());
    if (m <= 2) {
        r.message = QStringLiteral("车轮定位参数输入错误，必须大于2");
        return;
    }
    // Axle m (index m-1) must have been recognised; otherwise nothing is computed and the events
    // are to be freed.
    if (m - 1 >= n) {
        r.freeEvents = true;
        return;
    }
    const auto &P = axles.positions;
    const auto &Q = axles.second;
    // mid is the mean of the start axle's A and C distances, summed in 64 bits.
    const int mid = int((i64(P[size_t(m - 1)]) + Q[size_t(m - 1)]) / 2);
    const int K = input.kingpin;
    const i64 ad = input.axisDistance;
    auto gap = [&](int i) { return i64(g[size_t(i)]); };
    // Here m 3, 4 and 5 take the same formulas as start axles 2, 2.5 and 3 in trailer, and from 6
    // on distance 1 stays empty; n >= m guarantees the gaps used exist.
    if (K < mid) {
        if (m == 3)
            put(r, 1, gap(1) + 300 + ad);
        else if (m == 4)
            put(r, 1, gap(1) / 2 + gap(2) + 300 + ad);
        else if (m == 5)
            put(r, 1, gap(2) + gap(3) + 700 + ad);
    } else {
        // Example: kingpin 12000, offset 50 and mid 11000 give 1050.
        put(r, 1, std::llabs(i64(K) + input.offsetWheelPin - mid));
    }
    int k = 2;
    // Gaps behind the start axle as absolute differences; m 3 and n 6 give distances 2 to 4 from
    // positions 3, 4 and 5.
    for (int j = m; j <= n - 1 && k <= 4; ++j, ++k)
        put(r, k, std::llabs(i64(P[size_t(j)]) - P[size_t(j - 1)]));
}
