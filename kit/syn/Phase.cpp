// The span forms of advancedPhase.
//
// Between two powers of two every double is a whole multiple of the same
// grid, so while phase + increment stays below the next power of two each sum
// rounds the increment to that grid the same way: the phases step by one
// fixed amount, and phase + i * step gives each of them exactly (every
// product and sum is a whole multiple of the grid that fits a double). Only
// the steps that cross a power of two, the wrap among them, are taken one at
// a time; a phase crosses about log2 (1 / increment) of them a cycle.
#include "kit/syn/Phase.h"

#include "kit/syn/VectorPath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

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
// One loop for every path, inlined into each build with the run finder, so
// that a run's phases vectorise for that build's instruction set and no call
// leaves the wide loop for plain code.
struct PhasesFrom
{
    template <VectorPath>
    [[gnu::always_inline]] static double run (double phase, double increment, double* out, int n) noexcept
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
};
} // namespace

double phasesFrom (double phase, double increment, double* out, int n) noexcept
{
    return VectorPathBuilds<PhasesFrom, double (double, double, double*, int)>::onPath (phase, increment, out, n);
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
} // namespace qel::syn
