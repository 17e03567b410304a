// The span forms of advancedPhase. Between two powers of two every double is
// a whole multiple of the same grid, so while phase + increment stays below
// the next power of two each sum rounds the increment to that grid the same
// way: the phases step by one fixed amount, and phase + i * step gives each of
// them exactly (every product and sum is a whole multiple of the grid that
// fits a double). Only the steps that cross a power of two, the wrap among
// them, are taken one at a time; a phase crosses about log2 (1 / increment)
// of them a cycle.
#include "kit/syn/Phase.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qel::syn
{
namespace
{
// The power of two just above a normal, positive phase.
double powerOfTwoAbove (double phase) noexcept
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
int fixedStepRun (double phase, double increment, int limit, double& step) noexcept
{
    // Subnormal phases sit on a grid of their own, and the wrap at 1 is a
    // step of its own.
    if (! (phase >= DBL_MIN && phase < 1.0 && increment >= 0.0))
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

double phasesFrom (double phase, double increment, double* out, int n) noexcept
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
// Below these increments a phase crosses few enough powers of two a span
// that its runs cost less than stepping it with the others (measured at
// 48 kHz: a skipped phase from about 90 Hz down, a visited one from about
// 25 Hz down).
constexpr double closedFormSkipBelow = 1.0 / 512.0;
constexpr double closedFormVisitBelow = 1.0 / 2048.0;

// The lanes stepped one sample at a time, all in one loop; a lane without
// out writes to scratch, which costs less than a branch.
template <int count>
void stepTogether (const PhaseLane* lanes, int n) noexcept
{
    double scratch[128];
    double phase[count], increment[count];
    double* out[count];
    for (int k = 0; k < count; ++k)
    {
        phase[k] = *lanes[k].phase;
        increment[k] = lanes[k].increment;
        out[k] = lanes[k].out;
    }

    for (int start = 0; start < n; start += 128)
    {
        const int length = n - start < 128 ? n - start : 128;
        double* target[count];
        for (int k = 0; k < count; ++k)
            target[k] = out[k] != nullptr ? out[k] + start : scratch;
        for (int j = 0; j < length; ++j)
            for (int k = 0; k < count; ++k)
            {
                target[k][j] = phase[k];
                phase[k] = advancedPhase (phase[k], increment[k]);
            }
    }

    for (int k = 0; k < count; ++k)
        *lanes[k].phase = phase[k];
}
template <int... counts>
constexpr std::array<void (*) (const PhaseLane*, int) noexcept, sizeof... (counts)>
    stepTogetherFor (std::integer_sequence<int, counts...>)
{
    return { &stepTogether<counts + 1>... };
}

// stepTogetherOf[k] steps k + 1 lanes.
constexpr auto stepTogetherOf = stepTogetherFor (std::make_integer_sequence<int, maxLanes>());
} // namespace

void advanceLanes (const PhaseLane* lanes, int count, int n) noexcept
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
        stepTogetherOf[numStepped - 1] (stepped, n);
}
} // namespace qel::syn
