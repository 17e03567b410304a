// The span forms of advancedPhase, the lanes of phases stepped together and
// the rows of voices' phases.
//
// Between two powers of two every double is
// a whole multiple of the same grid, so while phase + increment stays below
// the next power of two each sum rounds the increment to that grid the same
// way: the phases step by one fixed amount, and phase + i * step gives each of
// them exactly (every product and sum is a whole multiple of the grid that
// fits a double). Only the steps that cross a power of two, the wrap among
// them, are taken one at a time; a phase crosses about log2 (1 / increment)
// of them a cycle.
#include "kit/syn/Phase.h"

#include "kit/syn/VectorPath.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qel::syn
{
namespace
{
// The power of two just above a normal, positive phase.
[[gnu::always_inline]] inline double powerOfTwoAbove (double phase) noexcept
{
    constexpr std::uint64_t exponentBits = 0x7ff0000000000000u;
    constexpr std::uint64_t exponentOne = 0x0010000000000000u;

    std::uint64_t bits;
    std::memcpy (&bits, &phase, sizeof bits);
    bits = (bits & exponentBits) + exponentOne;
    double above;
    std::memcpy (&above, &bits, sizeof above);
    return above;
}

// How many phases from `phase` on (at least 1, at most limit) advance by one
// fixed amount, written to step.
[[gnu::always_inline]] inline int fixedStepRun (double phase, double increment, int limit, double& step) noexcept
{
    // A run of one or two costs more to find than to step. Subnormal phases
    // sit on a grid of their own, and the wrap at 1 is a step of its own.
    if (limit < 3 || ! (phase >= DBL_MIN && phase < 1.0 && increment >= 0.0))
        return 1;

    const double above = powerOfTwoAbove (phase);
    const double next = phase + increment;
    const double afterNext = next + increment;
    if (afterNext >= above)
        return 1;

    // An increment halfway between two grid points rounds to the even one:
    // from an odd phase the first step differs from all later ones, which a
    // second equal step rules out.
    step = next - phase;
    if (afterNext - next != step)
        return 1;

    // Comparing in doubles is exact: phase + i * step is exact while it stays
    // below `above`, and rounding keeps the order beyond it.
    const auto below = [&] (int i) { return phase + (double) i * step < above; };
    const double estimate = std::ceil ((above - phase) / step);
    int length = estimate < (double) limit ? (int) estimate : limit;
    while (length < limit && below (length))
        ++length;
    while (! below (length - 1))
        --length;
    return length;
}
} // namespace

namespace
{
// One loop for the builds below, inlined into each with the run finder, so
// that a run's phases vectorise for that build's instruction set and no call
// leaves the wide loop for plain code.
[[gnu::always_inline]] inline double phasesFromIn (double phase, double increment, double* out, int n) noexcept
{
    for (int j = 0; j < n;)
    {
        double step = 0.0;
        const int length = fixedStepRun (phase, increment, n - j, step);
        for (int i = 0; i < length; ++i)
            out[j + i] = phase + (double) i * step;
        j += length;
        phase = advancedPhase (out[j - 1], increment);
    }
    return phase;
}

double plainPhasesFrom (double phase, double increment, double* out, int n) noexcept
{
    return phasesFromIn (phase, increment, out, n);
}

QEL_AVX2_FMA_BUILD double widePhasesFrom (double phase, double increment, double* out, int n) noexcept
{
    return phasesFromIn (phase, increment, out, n);
}

QEL_AVX512_BUILD double widestPhasesFrom (double phase, double increment, double* out, int n) noexcept
{
    return phasesFromIn (phase, increment, out, n);
}
} // namespace

double phasesFrom (double phase, double increment, double* out, int n) noexcept
{
    return forVectorPath (plainPhasesFrom, widePhasesFrom, widestPhasesFrom) (phase, increment, out, n);
}

double phaseAfter (double phase, double increment, int n) noexcept
{
    while (n > 0)
    {
        double step = 0.0;
        const int length = fixedStepRun (phase, increment, n, step);
        phase = advancedPhase (phase + (double) (length - 1) * step, increment);
        n -= length;
    }
    return phase;
}

namespace
{
// Spans of at most this many phases are stepped at once, so a lane without
// out can write to scratch, which costs less than a branch. Each span's end
// costs a mispredicted loop exit and its targets' setup, so one voice's
// lanes, whose scratch holds one lane, go in longer spans than the rows of
// eight voices.
constexpr int laneSpanLength = 512;
constexpr int spanLength = 128;

// The lanes stepped one sample at a time, all in one loop.
template <std::size_t count>
void stepTogether (const PhaseLane* lanes, int n) noexcept
{
    double scratch[laneSpanLength];
    double phase[count], increment[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        phase[k] = *lanes[k].phase;
        increment[k] = lanes[k].increment;
    }

    for (int start = 0; start < n; start += laneSpanLength)
    {
        const int length = n - start < laneSpanLength ? n - start : laneSpanLength;
        double* target[count];
        for (std::size_t k = 0; k < count; ++k)
            target[k] = lanes[k].out != nullptr ? lanes[k].out + start : scratch;
        for (int j = 0; j < length; ++j)
            for (std::size_t k = 0; k < count; ++k)
            {
                target[k][j] = phase[k];
                phase[k] = advancedPhase (phase[k], increment[k]);
            }
    }

    for (std::size_t k = 0; k < count; ++k)
        *lanes[k].phase = phase[k];
}

template <std::size_t... counts>
constexpr std::array<void (*) (const PhaseLane*, int) noexcept, sizeof... (counts)>
    stepTogetherFor (std::index_sequence<counts...>)
{
    return { &stepTogether<counts + 1>... };
}

// stepTogetherOf[k] steps k + 1 lanes.
constexpr auto stepTogetherOf = stepTogetherFor (std::make_index_sequence<(std::size_t) maxLanes>());

// Below these increments a phase crosses few enough powers of two a span
// that its runs cost less than stepping it in the scalar loop (measured at
// 48 kHz: a skipped phase from about 90 Hz down, a visited one from about
// 25 Hz down). Four to a vector, stepping costs less still.
constexpr double closedFormSkipBelow = 1.0 / 512.0;
constexpr double closedFormVisitBelow = 1.0 / 2048.0;

void stepOneByOne (const PhaseLane* lanes, int count, int n) noexcept
{
    PhaseLane stepped[maxLanes];
    int numStepped = 0;
    for (int k = 0; k < count; ++k)
    {
        const auto& lane = lanes[k];
        if (lane.out == nullptr && lane.increment < closedFormSkipBelow)
            *lane.phase = phaseAfter (*lane.phase, lane.increment, n);
        else if (lane.out != nullptr && lane.increment < closedFormVisitBelow)
            *lane.phase = phasesFrom (*lane.phase, lane.increment, lane.out, n);
        else
            stepped[numStepped++] = lane;
    }

    if (numStepped > 0)
        stepTogetherOf[(std::size_t) numStepped - 1] (stepped, n);
}

#if defined(__GNUC__) && defined(__x86_64__)
constexpr std::size_t vectorWidth = 4;

// advancedPhase on four lanes, without a branch.
QEL_AVX2_FMA_BUILD inline __m256d advancedPhases (__m256d phase, __m256d increment) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d advanced = _mm256_add_pd (phase, increment);
    const __m256d wraps = _mm256_cmp_pd (advanced, one, _CMP_GE_OQ);
    return _mm256_sub_pd (advanced, _mm256_and_pd (wraps, one));
}

// Four steps of advancedPhases from s[0], in s[1] to s[4], for increments
// of at least 0. A lane wraps once in dozens of samples and its sums only
// rise, so when the fourth sum stays below 1 none of the four wraps, and
// plain sums give all of them: each sum then waits only on the one before,
// and one rarely taken branch tests four steps. Where one does wrap, the
// four steps are taken again with the wrap selected, so the branch
// mispredicts only once.
QEL_AVX2_FMA_BUILD inline void fourSteps (__m256d (&s)[5], __m256d increment) noexcept
{
    for (int k = 1; k <= 4; ++k)
        s[k] = _mm256_add_pd (s[k - 1], increment);

    const __m256d wraps = _mm256_cmp_pd (s[4], _mm256_set1_pd (1.0), _CMP_GE_OQ);
    if (__builtin_expect (_mm256_movemask_pd (wraps) != 0, 0))
        for (int k = 1; k <= 4; ++k)
            s[k] = advancedPhases (s[k - 1], increment);
}

// The lanes four to a vector, stepped a sample at a time; every four samples
// are transposed so that each lane's four phases store as one vector, in the
// first visitedGroups vectors, which hold the visited lanes.
template <std::size_t groups, std::size_t visitedGroups>
QEL_AVX2_FMA_BUILD void stepInVectors (const PhaseLane* lanes, int count, int n) noexcept
{
    constexpr std::size_t numLanes = groups * vectorWidth;
    const auto numUsed = (std::size_t) count;
    double scratch[laneSpanLength];

    // Built in registers: copied in through an array, each vector's load
    // would wait for its four scalar stores to reach the cache, as stores
    // cannot forward to a wider load.
    const auto phaseOf = [&] (std::size_t k) { return k < numUsed ? *lanes[k].phase : 0.0; };
    const auto incrementOf = [&] (std::size_t k) { return k < numUsed ? lanes[k].increment : 0.0; };
    __m256d phase[groups], increment[groups];
    for (std::size_t g = 0; g < groups; ++g)
    {
        const auto k = g * vectorWidth;
        phase[g] = _mm256_setr_pd (phaseOf (k), phaseOf (k + 1), phaseOf (k + 2), phaseOf (k + 3));
        increment[g] =
            _mm256_setr_pd (incrementOf (k), incrementOf (k + 1), incrementOf (k + 2), incrementOf (k + 3));
    }

    for (int first = 0; first < n; first += laneSpanLength)
    {
        const int length = n - first < laneSpanLength ? n - first : laneSpanLength;
        double* target[numLanes];
        for (std::size_t k = 0; k < numLanes; ++k)
            target[k] = k < numUsed && lanes[k].out != nullptr ? lanes[k].out + first : scratch;

        int j = 0;
        for (; j + (int) vectorWidth <= length; j += (int) vectorWidth)
            for (std::size_t g = 0; g < groups; ++g)
            {
                __m256d s[5];
                s[0] = phase[g];
                fourSteps (s, increment[g]);
                phase[g] = s[4];
                if (g >= visitedGroups)
                    continue;

                const __m256d low01 = _mm256_unpacklo_pd (s[0], s[1]), high01 = _mm256_unpackhi_pd (s[0], s[1]);
                const __m256d low23 = _mm256_unpacklo_pd (s[2], s[3]), high23 = _mm256_unpackhi_pd (s[2], s[3]);
                double* const* laneTarget = target + g * vectorWidth;
                _mm256_storeu_pd (laneTarget[0] + j, _mm256_permute2f128_pd (low01, low23, 0x20));
                _mm256_storeu_pd (laneTarget[1] + j, _mm256_permute2f128_pd (high01, high23, 0x20));
                _mm256_storeu_pd (laneTarget[2] + j, _mm256_permute2f128_pd (low01, low23, 0x31));
                _mm256_storeu_pd (laneTarget[3] + j, _mm256_permute2f128_pd (high01, high23, 0x31));
            }
        for (; j < length; ++j)
            for (std::size_t g = 0; g < groups; ++g)
            {
                alignas (32) double values[vectorWidth];
                _mm256_store_pd (values, phase[g]);
                for (std::size_t k = 0; k < vectorWidth; ++k)
                    target[g * vectorWidth + k][j] = values[k];
                phase[g] = advancedPhases (phase[g], increment[g]);
            }
    }

    alignas (32) double end[numLanes];
    for (std::size_t g = 0; g < groups; ++g)
        _mm256_store_pd (end + g * vectorWidth, phase[g]);
    for (std::size_t k = 0; k < numUsed; ++k)
        *lanes[k].phase = end[k];
}

using LaneStepper = void (*) (const PhaseLane*, int, int) noexcept;

template <std::size_t groups, std::size_t... visitedGroups>
constexpr std::array<LaneStepper, sizeof... (visitedGroups)> steppersFor (std::index_sequence<visitedGroups...>)
{
    return { &stepInVectors<groups, visitedGroups>... };
}

// steppersOf<groups>[v] steps that many vectors, of which the first v are
// visited.
template <std::size_t groups>
constexpr auto steppersOf = steppersFor<groups> (std::make_index_sequence<groups + 1>());

// The visited lanes come first. A falling lane can wrap on its first step
// but not its fourth (from a phase of 1 or more), which fourSteps() does not
// test for, so a bank with one goes one by one.
QEL_AVX2_FMA_BUILD void stepInVectors (const PhaseLane* lanes, int count, int n) noexcept
{
    int numVisited = 0;
    bool rising = true;
    for (int k = 0; k < count; ++k)
    {
        numVisited += lanes[k].out != nullptr;
        rising = rising && lanes[k].increment >= 0.0;
    }
    if (! rising)
    {
        stepOneByOne (lanes, count, n);
        return;
    }

    constexpr int width = (int) vectorWidth;
    static_assert (maxLanes <= 3 * width);
    const auto visitedGroups = (std::size_t) ((numVisited + width - 1) / width);
    if (count <= width)
        steppersOf<1>[visitedGroups](lanes, count, n);
    else if (count <= 2 * width)
        steppersOf<2>[visitedGroups](lanes, count, n);
    else
        steppersOf<3>[visitedGroups](lanes, count, n);
}
#else
void stepInVectors (const PhaseLane* lanes, int count, int n) noexcept
{
    stepOneByOne (lanes, count, n);
}
#endif
} // namespace

namespace
{
// One phase of every voice: an AVX-512 register, two AVX2 ones or four SSE2
// ones.
using Row = double __attribute__ ((vector_size (voiceLanes * sizeof (double))));

// advancedPhase on every lane of a row. Subtracting 0 leaves a value as it
// is, so subtracting 1 only where the sum wraps gives the same values, in
// one masked subtraction where the processor has them.
[[gnu::always_inline]] inline void advanceRow (Row& phase, const Row& increment) noexcept
{
    const Row one = Row {} + 1.0;
    const Row advanced = phase + increment;
    phase = advanced >= one ? advanced - one : advanced;
}

// Copies through a temporary, so that the row copied to never has its
// address taken and can stay in registers.
[[gnu::always_inline]] inline void loadRow (Row& to, const double* from) noexcept
{
    Row row;
    std::memcpy (&row, from, sizeof row);
    to = row;
}

[[gnu::always_inline]] inline void storeRow (double* to, const Row& from) noexcept
{
    const Row row = from;
    std::memcpy (to, &row, sizeof row);
}

// The rows held in registers for the whole call, which needs their number
// known when compiling; a row without out stores to scratch, which costs
// less than a branch. advance takes each row a step.
template <std::size_t count, typename Advance>
[[gnu::always_inline]] inline void stepRows (const PhaseRow* rows, int n, Advance advance) noexcept
{
    alignas (64) double scratch[spanLength * voiceLanes];
    Row phase[count], increment[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        loadRow (phase[k], rows[k].phase);
        loadRow (increment[k], rows[k].increment);
    }

    for (int start = 0; start < n; start += spanLength)
    {
        const int length = n - start < spanLength ? n - start : spanLength;
        double* target[count];
        for (std::size_t k = 0; k < count; ++k)
            target[k] = rows[k].out != nullptr ? rows[k].out + start * voiceLanes : scratch;
        for (int j = 0; j < length; ++j)
            for (std::size_t k = 0; k < count; ++k)
            {
                storeRow (target[k] + j * voiceLanes, phase[k]);
                advance (phase[k], increment[k]);
            }
    }

    for (std::size_t k = 0; k < count; ++k)
        storeRow (rows[k].phase, phase[k]);
}

template <std::size_t count>
void plainRows (const PhaseRow* rows, int n) noexcept
{
    stepRows<count> (rows, n, advanceRow);
}

template <std::size_t count>
QEL_AVX2_FMA_BUILD void wideRows (const PhaseRow* rows, int n) noexcept
{
    stepRows<count> (rows, n, advanceRow);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Whether every lane's phase lies in [0, 1) and its increment in [0, 1):
// then every sum lies in [0, 2), and stays so step after step.
QEL_AVX512_BUILD inline bool withinOneCycle (const PhaseRow* rows, std::size_t count) noexcept
{
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd (1.0);
    __mmask8 inside = 0xff;
    for (std::size_t k = 0; k < count; ++k)
        for (const double* values : { static_cast<const double*> (rows[k].phase), rows[k].increment })
        {
            const __m512d v = _mm512_loadu_pd (values);
            inside &= _mm512_cmp_pd_mask (v, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask (v, one, _CMP_LT_OQ);
        }
    return inside == 0xff;
}

// advanceRow for sums in [0, 2), in one instruction less: a sum less its
// whole part, rounded towards zero, is the sum itself below 1 and the sum
// less 1 from 1 on, both exact, and an exact 1 leaves +0 as the
// subtraction does.
QEL_AVX512_BUILD inline void advanceRowWithinOneCycle (Row& phase, const Row& increment) noexcept
{
    constexpr int lessWholePartTowardsZero = 0x0b; // no fraction bits kept, truncating, no precision flag
    const Row advanced = phase + increment;
    __m512d sum;
    std::memcpy (&sum, &advanced, sizeof sum);
    const __m512d reduced = _mm512_reduce_pd (sum, lessWholePartTowardsZero);
    Row result;
    std::memcpy (&result, &reduced, sizeof result);
    phase = result;
}

template <std::size_t count>
QEL_AVX512_BUILD void widestRows (const PhaseRow* rows, int n) noexcept
{
    if (withinOneCycle (rows, count))
        stepRows<count> (rows, n, advanceRowWithinOneCycle);
    else
        stepRows<count> (rows, n, advanceRow);
}
#else
template <std::size_t count>
void widestRows (const PhaseRow* rows, int n) noexcept
{
    stepRows<count> (rows, n, advanceRow);
}
#endif

using RowStepper = void (*) (const PhaseRow*, int) noexcept;

// rowSteppers[k] steps k + 1 rows: its plain, AVX2 and AVX-512 builds.
template <std::size_t... counts>
constexpr std::array<std::array<RowStepper, 3>, sizeof... (counts)> rowSteppersFor (std::index_sequence<counts...>)
{
    return { { { &plainRows<counts + 1>, &wideRows<counts + 1>, &widestRows<counts + 1> }... } };
}

constexpr auto rowSteppers = rowSteppersFor (std::make_index_sequence<(std::size_t) maxLanes>());
} // namespace

void advanceRows (const PhaseRow* rows, int count, int n) noexcept
{
    if (count <= 0)
        return;

    const auto& builds = rowSteppers[(std::size_t) count - 1];
    forVectorPath (builds[0], builds[1], builds[2]) (rows, n);
}

void advanceLanes (const PhaseLane* lanes, int count, int n) noexcept
{
    // The visited lanes go first, so that the skipped ones share vectors
    // that store nothing.
    PhaseLane ordered[maxLanes];
    int numOrdered = 0;
    for (const bool visited : { true, false })
        for (int k = 0; k < count; ++k)
            if ((lanes[k].out != nullptr) == visited)
                ordered[numOrdered++] = lanes[k];

    if (count > 0)
        forVectorPath (stepOneByOne, stepInVectors) (ordered, count, n);
}
} // namespace qel::syn
