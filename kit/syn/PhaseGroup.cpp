// Phases stepped together: their span forms, four to a vector where the
// processor has AVX2.
#include "kit/syn/PhaseGroup.h"

#include "kit/syn/VectorPath.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qel::syn
{
namespace
{
// Spans of at most this many steps are taken at once, so a phase without
// out can write to scratch, which costs less than a branch. Each span's end
// costs a mispredicted loop exit and its targets' setup, and the scratch
// holds one phase's steps, so the spans are long.
constexpr int spanLength = 512;

// The phases stepped one sample at a time, all in one loop.
template <std::size_t count>
void stepTogether (const GroupedPhase* phases, int n) noexcept
{
    double scratch[spanLength];
    double phase[count], increment[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        phase[k] = *phases[k].phase;
        increment[k] = phases[k].increment;
    }

    for (int start = 0; start < n; start += spanLength)
    {
        const int length = n - start < spanLength ? n - start : spanLength;
        double* target[count];
        for (std::size_t k = 0; k < count; ++k)
            target[k] = phases[k].out != nullptr ? phases[k].out + start : scratch;
        for (int j = 0; j < length; ++j)
            for (std::size_t k = 0; k < count; ++k)
            {
                target[k][j] = phase[k];
                phase[k] = advancedPhase (phase[k], increment[k]);
            }
    }

    for (std::size_t k = 0; k < count; ++k)
        *phases[k].phase = phase[k];
}

template <std::size_t... counts>
constexpr std::array<void (*) (const GroupedPhase*, int) noexcept, sizeof... (counts)>
    stepTogetherFor (std::index_sequence<counts...>)
{
    return { &stepTogether<counts + 1>... };
}

// stepTogetherOf[k] steps k + 1 phases.
constexpr auto stepTogetherOf = stepTogetherFor (std::make_index_sequence<(std::size_t) maxGroupedPhases>());

// Below these increments a phase crosses few enough powers of two a span
// that its runs cost less than stepping it in the scalar loop (measured at
// 48 kHz: a skipped phase from about 90 Hz down, a visited one from about
// 25 Hz down). Four to a vector, stepping costs less still.
constexpr double closedFormSkipBelow = 1.0 / 512.0;
constexpr double closedFormVisitBelow = 1.0 / 2048.0;

void stepOneByOne (const GroupedPhase* phases, int count, int n) noexcept
{
    GroupedPhase stepped[maxGroupedPhases];
    int numStepped = 0;
    for (int k = 0; k < count; ++k)
    {
        const auto& grouped = phases[k];
        if (grouped.out == nullptr && grouped.increment < closedFormSkipBelow)
            *grouped.phase = phaseAfter (*grouped.phase, grouped.increment, n);
        else if (grouped.out != nullptr && grouped.increment < closedFormVisitBelow)
            *grouped.phase = phasesFrom (*grouped.phase, grouped.increment, grouped.out, n);
        else
            stepped[numStepped++] = grouped;
    }

    if (numStepped > 0)
        stepTogetherOf[(std::size_t) numStepped - 1] (stepped, n);
}

#if defined(__GNUC__) && defined(__x86_64__)
constexpr std::size_t vectorWidth = 4;

// advancedPhase on four phases, without a branch.
QEL_AVX2_FMA_BUILD inline __m256d advancedPhases (__m256d phase, __m256d increment) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d advanced = _mm256_add_pd (phase, increment);
    const __m256d wraps = _mm256_cmp_pd (advanced, one, _CMP_GE_OQ);
    return _mm256_sub_pd (advanced, _mm256_and_pd (wraps, one));
}

// Four steps of advancedPhases from s[0], in s[1] to s[4], for increments
// of at least 0. A phase wraps once in dozens of samples and its sums only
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

// The phases four to a vector, stepped a sample at a time; every four
// samples are transposed so that each phase's four steps store as one
// vector, in the first visitedGroups vectors, which hold the visited phases.
template <std::size_t groups, std::size_t visitedGroups>
QEL_AVX2_FMA_BUILD void stepInVectors (const GroupedPhase* phases, int count, int n) noexcept
{
    constexpr std::size_t numSlots = groups * vectorWidth;
    const auto numUsed = (std::size_t) count;
    double scratch[spanLength];

    // Built in registers: copied in through an array, each vector's load
    // would wait for its four scalar stores to reach the cache, as stores
    // cannot forward to a wider load.
    const auto phaseOf = [&] (std::size_t k) { return k < numUsed ? *phases[k].phase : 0.0; };
    const auto incrementOf = [&] (std::size_t k) { return k < numUsed ? phases[k].increment : 0.0; };
    __m256d phase[groups], increment[groups];
    for (std::size_t g = 0; g < groups; ++g)
    {
        const auto k = g * vectorWidth;
        phase[g] = _mm256_setr_pd (phaseOf (k), phaseOf (k + 1), phaseOf (k + 2), phaseOf (k + 3));
        increment[g] =
            _mm256_setr_pd (incrementOf (k), incrementOf (k + 1), incrementOf (k + 2), incrementOf (k + 3));
    }

    for (int first = 0; first < n; first += spanLength)
    {
        const int length = n - first < spanLength ? n - first : spanLength;
        double* target[numSlots];
        for (std::size_t k = 0; k < numSlots; ++k)
            target[k] = k < numUsed && phases[k].out != nullptr ? phases[k].out + first : scratch;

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
                double* const* groupTarget = target + g * vectorWidth;
                _mm256_storeu_pd (groupTarget[0] + j, _mm256_permute2f128_pd (low01, low23, 0x20));
                _mm256_storeu_pd (groupTarget[1] + j, _mm256_permute2f128_pd (high01, high23, 0x20));
                _mm256_storeu_pd (groupTarget[2] + j, _mm256_permute2f128_pd (low01, low23, 0x31));
                _mm256_storeu_pd (groupTarget[3] + j, _mm256_permute2f128_pd (high01, high23, 0x31));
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

    alignas (32) double end[numSlots];
    for (std::size_t g = 0; g < groups; ++g)
        _mm256_store_pd (end + g * vectorWidth, phase[g]);
    for (std::size_t k = 0; k < numUsed; ++k)
        *phases[k].phase = end[k];
}

using GroupStepper = void (*) (const GroupedPhase*, int, int) noexcept;

template <std::size_t groups, std::size_t... visitedGroups>
constexpr std::array<GroupStepper, sizeof... (visitedGroups)> steppersFor (std::index_sequence<visitedGroups...>)
{
    return { &stepInVectors<groups, visitedGroups>... };
}

// steppersOf<groups>[v] steps that many vectors, of which the first v are
// visited.
template <std::size_t groups>
constexpr auto steppersOf = steppersFor<groups> (std::make_index_sequence<groups + 1>());

// The visited phases come first. A falling phase can wrap on its first step
// but not its fourth (from a phase of 1 or more), which fourSteps() does not
// test for, so a bank with one goes one by one.
QEL_AVX2_FMA_BUILD void stepInVectors (const GroupedPhase* phases, int count, int n) noexcept
{
    int numVisited = 0;
    bool rising = true;
    for (int k = 0; k < count; ++k)
    {
        numVisited += phases[k].out != nullptr;
        rising = rising && phases[k].increment >= 0.0;
    }
    if (! rising)
    {
        stepOneByOne (phases, count, n);
        return;
    }

    constexpr int width = (int) vectorWidth;
    static_assert (maxGroupedPhases <= 3 * width);
    const auto visitedGroups = (std::size_t) ((numVisited + width - 1) / width);
    if (count <= width)
        steppersOf<1>[visitedGroups](phases, count, n);
    else if (count <= 2 * width)
        steppersOf<2>[visitedGroups](phases, count, n);
    else
        steppersOf<3>[visitedGroups](phases, count, n);
}
#else
void stepInVectors (const GroupedPhase* phases, int count, int n) noexcept
{
    stepOneByOne (phases, count, n);
}
#endif
} // namespace

void advanceGroup (const GroupedPhase* phases, int count, int n) noexcept
{
    // The visited phases go first, so that the skipped ones share vectors
    // that store nothing.
    GroupedPhase ordered[maxGroupedPhases];
    int numOrdered = 0;
    for (const bool visited : { true, false })
        for (int k = 0; k < count; ++k)
            if ((phases[k].out != nullptr) == visited)
                ordered[numOrdered++] = phases[k];

    if (count > 0)
        forVectorPath (stepOneByOne, stepInVectors) (ordered, count, n);
}
} // namespace qel::syn
