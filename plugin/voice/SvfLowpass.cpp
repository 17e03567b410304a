// The low-pass over a span, the doubled way wherever that gives the same
// floats.
#include "plugin/voice/SvfLowpass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Where stepDoubled() gives step()'s floats. A nonzero sum of two floats is
// at least 2^-25 times the larger: either it is at least half of it, or both
// are at least that half and so multiples of its last place. So with every
// state at least smallestState and every coefficient at least
// smallestCoefficient, whatever the input, each nonzero product and sum in
// the step is at least 2^-120: above 2^-126, where float's grid stops scaling
// with the value. A voice's filter goes below only at a note's first sample,
// from its cleared state, or after its input has been silent for a long
// while.
constexpr float smallestState = 0x1p-40f;
constexpr float smallestCoefficient = 0x1p-30f;

// Each span runs in blocks of this many samples, whose states are checked
// after the block: so the check stays out of the recursion's loop.
constexpr int blockSize = 64;

// Whether any state of either span lies below smallestState, by their least
// magnitudes, four at a time: a bound taken as a < least ? a : least is what
// the vector unit's min instruction computes, in one step where counting
// comparisons took three. A state that is not a number is not tiny.
bool hasTinyState (const float* states1, const float* states2, int n) noexcept
{
    constexpr int width = 4;
    using Floats = float __attribute__ ((vector_size (width * sizeof (float))));
    using Bits = std::uint32_t __attribute__ ((vector_size (width * sizeof (float))));
    // The sign bit cleared, in one instruction.
    const auto magnitudes = [] (const float* from) {
        Bits bits;
        std::memcpy (&bits, from, sizeof bits);
        bits &= 0x7fffffffu;
        Floats values;
        std::memcpy (&values, &bits, sizeof values);
        return values;
    };

    // A bound for each span, so that neither waits on the other's.
    Floats least1 = Floats {} + smallestState, least2 = least1;
    int j = 0;
    for (; j + width <= n; j += width)
    {
        const auto a = magnitudes (states1 + j), b = magnitudes (states2 + j);
        least1 = a < least1 ? a : least1;
        least2 = b < least2 ? b : least2;
    }

    auto tiny = false;
    for (int k = 0; k < width; ++k)
        tiny = tiny || least1[k] < smallestState || least2[k] < smallestState;
    for (; j < n; ++j)
        tiny = tiny || std::abs (states1[j]) < smallestState || std::abs (states2[j]) < smallestState;
    return tiny;
}

bool coefficientsFit (const SvfLowpass& filter) noexcept
{
    return std::min ({ filter.a1, filter.a2, filter.a3 }) >= smallestCoefficient;
}

// The doubled recursion over one block, every state after the first into
// states1 and states2. Not vectorised: packing the two states' updates into
// one vector puts shuffles into the recursion's chain.
[[gnu::optimize ("no-tree-slp-vectorize")]] void runDoubled (const SvfLowpass& filter, const float* x, float* y,
                                                              float* states1, float* states2, int n) noexcept
{
    const auto twiceA1 = filter.a1 + filter.a1, twiceA2 = filter.a2 + filter.a2, twiceA3 = filter.a3 + filter.a3;
    SvfLowpassCore<float> core = filter;
    for (int j = 0; j < n; ++j)
    {
        y[j] = 0.5f * core.stepDoubled (x[j], twiceA1, twiceA2, twiceA3);
        states1[j] = core.s1;
        states2[j] = core.s2;
    }
}

// One block the doubled way, kept only if every state stayed in range.
bool processDoubled (SvfLowpass& filter, const float* x, float* y, int n) noexcept
{
    float s1[blockSize + 1], s2[blockSize + 1];
    s1[0] = filter.s1;
    s2[0] = filter.s2;
    runDoubled (filter, x, y, s1 + 1, s2 + 1, n);
    if (hasTinyState (s1, s2, n + 1))
        return false;

    filter.s1 = s1[n];
    filter.s2 = s2[n];
    return true;
}

void processPlain (SvfLowpass& filter, const float* x, float* y, int n) noexcept
{
    SvfLowpassCore<float> core = filter;
    for (int j = 0; j < n; ++j)
        y[j] = core.step (x[j]);
    static_cast<SvfLowpassCore<float>&> (filter) = core;
}
} // namespace

void SvfLowpass::processSpan (const float* x, float* y, int n) noexcept
{
    const auto doubled = coefficientsFit (*this);
    for (int start = 0; start < n; start += blockSize)
    {
        const auto m = std::min (blockSize, n - start);
        if (! (doubled && processDoubled (*this, x + start, y + start, m)))
            processPlain (*this, x + start, y + start, m);
    }
}
