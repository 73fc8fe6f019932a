#include "engine/algorithms/ProfilePreprocessor.h"

#include "engine/Passage.h"
#include "foundation/BeamTables.h"
#include "foundation/RecordNumbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

// The loops over the beams of a frame, also built for AVX2 and chosen when the
// processor has it: the same operations, more beams at a time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GANTRIX_BEAM_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define GANTRIX_BEAM_LOOPS
#endif

namespace {

// The beams of the frame being converted, one array per quantity. Frames are
// converted one after the other: the arrays stay with the thread and only grow.
class BeamArrays
{
public:
    void prepare(int n)
    {
        const size_t size = size_t(std::max(n, 0));
        if (m_d.size() >= size)
            return;
        for (auto *ints : { &m_d, &m_x, &m_y, &m_validBeams, &m_spacing })
            ints->resize(size);
        m_valid.resize(size);
        m_xd.resize(size);
        m_yd.resize(size);
        m_vx.resize(size);
        m_vy.resize(size);
    }

    int *d() { return m_d.data(); }
    int *x() { return m_x.data(); }
    int *y() { return m_y.data(); }
    // The coordinates as doubles, for the arithmetic of the tests.
    double *xd() { return m_xd.data(); }
    double *yd() { return m_yd.data(); }
    unsigned char *valid() { return m_valid.data(); }
    // Per valid beam, in order: its index, coordinates and spacing.
    int *validBeams() { return m_validBeams.data(); }
    double *vx() { return m_vx.data(); }
    double *vy() { return m_vy.data(); }
    int *spacing() { return m_spacing.data(); }

private:
    std::vector<int> m_d, m_x, m_y, m_validBeams, m_spacing;
    std::vector<unsigned char> m_valid;
    std::vector<double> m_xd, m_yd, m_vx, m_vy;
};

// Truncation towards zero of a finite value, clamped to the int range (the
// same as RecordNumbers::truncToInt for everything but NaN).
inline int truncFinite(double value)
{
    return int(std::max(std::min(value, double(INT_MAX)), double(INT_MIN)));
}

// d * spacing / divisor truncated; a zero divisor never makes a beam valid.
int toleranceTerm(int d, double divisor)
{
    if (divisor == 0.0)
        return INT_MIN;
    return RecordNumbers::truncToInt(d * ProfilePreprocessor::BeamSpacing / divisor);
}

bool endBeamValid(
    const int *d, int i, int neighbour, int kTolerance, int kOwn, int toleranceDistance)
{
    const int delta = std::abs(d[i] - d[neighbour]);
    const int t1 = toleranceTerm(toleranceDistance, BeamTables::sinOf(kTolerance));
    const int t2 = toleranceTerm(toleranceDistance, BeamTables::cosOf(kOwn));
    return std::max(t1, t2) > delta;
}

inline bool innerBeamValid(const double *x, const double *y, int i)
{
    const double ax = x[i] - x[i - 1], ay = y[i] - y[i - 1];
    const double bx = x[i + 1] - x[i - 1], by = y[i + 1] - y[i - 1];
    const double cx = x[i] - x[i + 1], cy = y[i] - y[i + 1];
    return (ax * bx + ay * by >= 0.0) & (cx * -bx + cy * -by >= 0.0);
}

// Coordinates in the cross-section plane; beams outside the table have cosine
// and sine 0.
GANTRIX_BEAM_LOOPS void computeCoordinates(
    BeamArrays &p, int n, int k0, const ScannerGeometry &scanner)
{
    const auto &cosTable = BeamTables::cosTable();
    const auto &sinTable = BeamTables::sinTable();
    const bool isLeft = scanner.isLeft;
    const int offset = scanner.offset;
    const int height = scanner.height;
    const int *d = p.d();
    int *x = p.x();
    int *y = p.y();
    const auto point = [&](int i, double c, double s) {
        x[i] = truncFinite(isLeft ? d[i] * c - offset : -d[i] * c - offset);
        y[i] = truncFinite(height - d[i] * s);
    };
    // The beams with a table entry lie in one run [first, last).
    const long long firstInTable = std::clamp(-static_cast<long long>(k0), 0LL, (long long)n);
    const long long lastInTable
        = std::clamp(BeamTableSize - static_cast<long long>(k0), firstInTable, (long long)n);
    const int first = int(firstInTable);
    const int last = int(lastInTable);
    for (int i = 0; i < first; ++i)
        point(i, 0.0, 0.0);
    if (first < last) {
        const double *cosine = cosTable.data() + (k0 + first);
        const double *sine = sinTable.data() + (k0 + first);
        for (int i = first; i < last; ++i)
            point(i, cosine[i - first], sine[i - first]);
    }
    for (int i = last; i < n; ++i)
        point(i, 0.0, 0.0);
    double *xd = p.xd();
    double *yd = p.yd();
    for (int i = 0; i < n; ++i) {
        xd[i] = double(x[i]);
        yd[i] = double(y[i]);
    }
}

// Inner beams [from, to) nearer than the empty lane (lane, or 0 without one) and
// consistent with both neighbours. Both tests are made on every beam, without
// branches (they have no side effects); differences of two ints are exact as
// doubles.
GANTRIX_BEAM_LOOPS void markInnerBeams(BeamArrays &p, int from, int to, const int *lane)
{
    const int *d = p.d();
    const double *x = p.xd();
    const double *y = p.yd();
    unsigned char *valid = p.valid();
    int i = from;
#ifdef __SSE2__
    // Two beams at a time: the same IEEE operations in the same order.
    const __m128d zero = _mm_setzero_pd();
    const __m128d hundred = _mm_set1_pd(100.0);
    const __m128d signBit = _mm_set1_pd(-0.0);
    for (; i + 1 < to; i += 2) {
        const __m128d xPrev = _mm_loadu_pd(x + i - 1), yPrev = _mm_loadu_pd(y + i - 1);
        const __m128d xCur = _mm_loadu_pd(x + i), yCur = _mm_loadu_pd(y + i);
        const __m128d xNext = _mm_loadu_pd(x + i + 1), yNext = _mm_loadu_pd(y + i + 1);
        const __m128d ax = _mm_sub_pd(xCur, xPrev), ay = _mm_sub_pd(yCur, yPrev);
        const __m128d bx = _mm_sub_pd(xNext, xPrev), by = _mm_sub_pd(yNext, yPrev);
        const __m128d cx = _mm_sub_pd(xCur, xNext), cy = _mm_sub_pd(yCur, yNext);
        const __m128d ahead = _mm_add_pd(_mm_mul_pd(ax, bx), _mm_mul_pd(ay, by));
        const __m128d behind = _mm_add_pd(
            _mm_mul_pd(cx, _mm_xor_pd(bx, signBit)), _mm_mul_pd(cy, _mm_xor_pd(by, signBit)));
        const __m128d distance
            = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(d + i)));
        const __m128d empty = lane
            ? _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(lane + i)))
            : zero;
        const __m128d front = _mm_cmpgt_pd(_mm_sub_pd(empty, distance), hundred);
        const int bits = _mm_movemask_pd(
            _mm_and_pd(front, _mm_and_pd(_mm_cmpge_pd(ahead, zero), _mm_cmpge_pd(behind, zero))));
        valid[i] = static_cast<unsigned char>(bits & 1);
        valid[i + 1] = static_cast<unsigned char>(bits >> 1);
    }
#endif
    for (; i < to; ++i) {
        const double empty = lane ? double(lane[i]) : 0.0;
        const bool front = empty - double(d[i]) > 100.0;
        valid[i] = static_cast<unsigned char>(front & innerBeamValid(x, y, i));
    }
}

// Foreground: nearer than the empty lane and consistent with its neighbours.
// A lone beam has no neighbour to confirm it.
void markForeground(BeamArrays &p, int n, int k0, const ScannerGeometry &scanner)
{
    const int *d = p.d();
    unsigned char *valid = p.valid();
    std::fill(valid, valid + n, 0);
    if (n < 2)
        return;
    const int backgroundCount = int(scanner.background.size());
    const int *background = scanner.background.data();
    const auto nearer = [&](int i) {
        const int lane = i < backgroundCount ? background[i] : 0;
        return static_cast<long long>(lane) - d[i] > 100;
    };
    if (nearer(0))
        valid[0] = endBeamValid(d, 0, 1, k0, k0 + 1, d[1]);
    const int withLane = std::clamp(backgroundCount, 1, n - 1);
    markInnerBeams(p, 1, withLane, background);
    markInnerBeams(p, withLane, n - 1, nullptr);
    if (nearer(n - 1))
        valid[n - 1] = endBeamValid(d, n - 1, n - 2, k0 + n - 2, k0 + n - 1, d[n - 1]);
}

GANTRIX_BEAM_LOOPS void removeSmallGroups(BeamArrays &p, int n)
{
    unsigned char *valid = p.valid();
    int c = 0;
    int lo = n - 1;
    int hi = n - 1;
    for (int j = n - 1; j >= 16; --j) {
        if (!valid[j])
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
                    valid[k] = 0;
            }
            c = 0;
            lo = hi = j;
        }
    }
}

// Distance, truncated, from valid beam v to the valid beam `step` further on.
// Squares of whole numbers are never negative, so the root is never NaN and
// only the upper end of the int range needs clamping.
inline int validDistance(const double *vx, const double *vy, int v, int step)
{
    const double dx = vx[v + step] - vx[v];
    const double dy = vy[v + step] - vy[v];
    return truncFinite(std::sqrt(dx * dx + dy * dy));
}

// The spacings of the valid beams from `from` on that the wide loops leave: the
// mean of each one's truncated distances to the next three valid beams (fewer
// at the end), in whole millimetres.
void computeSpacingsFrom(int v, const double *vx, const double *vy, int validCount, int *spacing)
{
    for (; v < validCount; ++v) {
        const int found = std::min(3, validCount - 1 - v);
        long long sum = 0;
        for (int k = 1; k <= found; ++k)
            sum += validDistance(vx, vy, v, k);
        spacing[v] = int(sum / (found + 1));
    }
}

// The wide loops compute the same IEEE operations in the same order as
// validDistance. The three distances are whole numbers below 2^31: their sum is
// exact as a double, and a quarter of it truncated is the integer division.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GANTRIX_WIDE_SPACINGS 1
__attribute__((target("avx"))) void computeSpacingsAvx(
    const double *vx, const double *vy, int validCount, int *spacing)
{
    const __m256d intMax = _mm256_set1_pd(double(INT_MAX));
    const __m256d quarter = _mm256_set1_pd(0.25);
    const auto distance = [&](int from, int step) __attribute__((target("avx")))
    {
        const __m256d dx
            = _mm256_sub_pd(_mm256_loadu_pd(vx + from + step), _mm256_loadu_pd(vx + from));
        const __m256d dy
            = _mm256_sub_pd(_mm256_loadu_pd(vy + from + step), _mm256_loadu_pd(vy + from));
        const __m256d root
            = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
        return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_min_pd(root, intMax)));
    };
    int v = 0;
    for (; v + 6 < validCount; v += 4) {
        const __m256d sum
            = _mm256_add_pd(_mm256_add_pd(distance(v, 1), distance(v, 2)), distance(v, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(spacing + v),
            _mm256_cvttpd_epi32(_mm256_mul_pd(sum, quarter)));
    }
    computeSpacingsFrom(v, vx, vy, validCount, spacing);
}
#endif

void computeSpacingsSse2(const double *vx, const double *vy, int validCount, int *spacing)
{
    int v = 0;
#ifdef __SSE2__
    const __m128d intMax = _mm_set1_pd(double(INT_MAX));
    const __m128d quarter = _mm_set1_pd(0.25);
    const auto distance = [&](int from, int step) {
        const __m128d dx = _mm_sub_pd(_mm_loadu_pd(vx + from + step), _mm_loadu_pd(vx + from));
        const __m128d dy = _mm_sub_pd(_mm_loadu_pd(vy + from + step), _mm_loadu_pd(vy + from));
        const __m128d root = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
        return _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_min_pd(root, intMax)));
    };
    for (; v + 4 < validCount; v += 2) {
        const __m128d sum = _mm_add_pd(_mm_add_pd(distance(v, 1), distance(v, 2)), distance(v, 3));
        _mm_storel_epi64(
            reinterpret_cast<__m128i *>(spacing + v), _mm_cvttpd_epi32(_mm_mul_pd(sum, quarter)));
    }
#endif
    computeSpacingsFrom(v, vx, vy, validCount, spacing);
}

// Each valid beam's spacing: the mean of its truncated distances to the next
// three valid beams (fewer at the end), in whole millimetres.
void computeSpacings(const double *vx, const double *vy, int validCount, int *spacing)
{
#ifdef GANTRIX_WIDE_SPACINGS
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        computeSpacingsAvx(vx, vy, validCount, spacing);
        return;
    }
#endif
    computeSpacingsSse2(vx, vy, validCount, spacing);
}

GANTRIX_BEAM_LOOPS void filterSpacing(BeamArrays &p, int n)
{
    if (n <= 3)
        return;
    // The valid beams in order: each one's spacing is the mean distance to the
    // next three of them.
    const double *xd = p.xd();
    const double *yd = p.yd();
    unsigned char *valid = p.valid();
    int *validBeams = p.validBeams();
    double *vx = p.vx();
    double *vy = p.vy();
    // Written for every beam and kept for the valid ones (flags are 0 or 1):
    // no branch on the pattern of valid beams.
    int validCount = 0;
    for (int i = 0; i < n; ++i) {
        validBeams[validCount] = i;
        vx[validCount] = xd[i];
        vy[validCount] = yd[i];
        validCount += valid[i];
    }
    if (validCount == 0)
        return;
    int *spacing = p.spacing();
    computeSpacings(vx, vy, validCount, spacing);
    long long spacingSum = 0;
    for (int v = 0; v < validCount; ++v)
        spacingSum += spacing[v];
    const long long mean = spacingSum / validCount;
    for (int v = 0; v < validCount; ++v)
        valid[validBeams[v]] = static_cast<unsigned char>(spacing[v] <= 2 * mean);
}

// The valid beams become the frame's points, with its top, outer edge and mean height.
GANTRIX_BEAM_LOOPS void collectPoints(BeamArrays &p, int n, ScanFrame &frame)
{
    const int *x = p.x();
    const int *y = p.y();
    const unsigned char *valid = p.valid();
    int *validBeams = p.validBeams();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        validBeams[count] = i;
        count += valid[i];
    }
    frame.points.resize(size_t(count));
    PlanePoint *out = frame.points.data();
    int top = 0;
    int outerEdge = frame.isLeft ? -9999 : 9999;
    long long ySum = 0;
    for (int k = 0; k < count; ++k) {
        const int i = validBeams[k];
        out[k] = PlanePoint { double(x[i]), double(y[i]) };
        top = std::max(top, y[i]);
        ySum += y[i];
    }
    if (frame.isLeft) {
        for (int k = 0; k < count; ++k)
            outerEdge = std::max(outerEdge, x[validBeams[k]]);
    } else {
        for (int k = 0; k < count; ++k)
            outerEdge = std::min(outerEdge, x[validBeams[k]]);
    }
    frame.top = top;
    frame.outerEdge = outerEdge;
    if (count > 1)
        frame.meanHeight = int(ySum / qsizetype(count));
}

} // namespace

void ProfilePreprocessor::ConvertFrame(
    std::span<const int> beams, const ScannerGeometry *scanner, ScanFrame *frame)
{
    if (!scanner || !frame)
        return;
    const int n = int(beams.size());
    const int k0 = scanner->firstBeam + scanner->rotation;
    thread_local BeamArrays p;
    p.prepare(n);
    std::copy(beams.begin(), beams.end(), p.d());

    computeCoordinates(p, n, k0, *scanner);
    markForeground(p, n, k0, *scanner);
    removeSmallGroups(p, n);
    filterSpacing(p, n);
    collectPoints(p, n, *frame);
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
