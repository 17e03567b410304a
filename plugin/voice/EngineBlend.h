// The engine axis: VA, FM, WT and ADD in that order, crossfading between
// neighbours. The LFO-moved position m (in "tilvar" units) maps to 0..3.
#pragma once

#include <algorithm>
#include <cstring>

namespace EngineBlend
{
enum Engine
{
    va,
    fm,
    wt,
    add,
    numEngines
};

// The blend position of m into p, over a float or over a vector of floats
// by the same operations.
template <typename Value>
[[gnu::always_inline]] inline void positionOf (const Value& m, Value& p) noexcept
{
    const Value zero {}, one = zero + 1.0f;
    const Value atMostOne = m > 1.0f ? one : m;
    p = m < 0.0f ? zero : atMostOne * 3.0f;
}

inline float position (float m) noexcept
{
    float p;
    positionOf (m, p);
    return p;
}

// The pair of neighbouring engines a position crossfades, and how far along.
struct Segment
{
    int first, second;
    float fraction;
};

inline Segment segmentAt (float p) noexcept
{
    const auto i = std::max ((int) p, 0);
    const auto first = std::min (i, 3);
    return { first, std::min (i, 2) + 1, p - (float) first };
}

inline float mix (float p, const float (&engines)[numEngines]) noexcept
{
    const auto s = segmentAt (p);
    return (1.0f - s.fraction) * engines[s.first] + s.fraction * engines[s.second];
}

struct Range
{
    float lowest, highest;
};

// The positions an LFO's n > 0 sines swing "tilvar" to, by up to
// motionDepth, and their range: eight at a time in one vector, whose
// running bounds are taken while the positions are still in registers. A
// bound taken as p < bound ? p : bound is what the vector unit's min and max
// instructions compute, so it uses them.
inline Range lfoPositions (const double* sines, float motionDepth, float tilvar, float* positions, int n) noexcept
{
    constexpr int width = 8;
    using Floats = float __attribute__ ((vector_size (width * sizeof (float))));
    using Doubles = double __attribute__ ((vector_size (width * sizeof (double))));

    Range range { position ((float) sines[0] * motionDepth + tilvar), 0.0f };
    range.highest = range.lowest;
    Floats low = Floats {} + range.lowest, high = low;
    int j = 0;
    for (; j + width <= n; j += width)
    {
        Doubles s;
        std::memcpy (&s, sines + j, sizeof s);
        const Floats m = __builtin_convertvector (s, Floats) * motionDepth + tilvar;
        Floats p;
        positionOf (m, p);
        std::memcpy (positions + j, &p, sizeof p);
        low = p < low ? p : low;
        high = p > high ? p : high;
    }

    for (int k = 0; k < width; ++k)
    {
        range.lowest = std::min (range.lowest, low[k]);
        range.highest = std::max (range.highest, high[k]);
    }
    for (; j < n; ++j)
    {
        positions[j] = position ((float) sines[j] * motionDepth + tilvar);
        range.lowest = std::min (range.lowest, positions[j]);
        range.highest = std::max (range.highest, positions[j]);
    }
    return range;
}

// Marks every engine that positions between lowest and highest can give
// weight to: the engines a span of positions needs rendered.
inline void markUsed (Range range, bool (&used)[numEngines]) noexcept
{
    const auto from = segmentAt (range.lowest).first;
    const auto top = segmentAt (range.highest);
    const auto to = top.fraction > 0.0f ? top.second : top.first;
    for (int e = from; e <= to; ++e)
        used[e] = true;
}

// mix() over a span whose positions lie within range. Positions move slowly,
// so a span usually stays within one segment; then the crossfade runs over
// whole engine spans at once.
inline void mixSpan (const float* positions, Range range, const float* const (&engines)[numEngines], float* out,
                     int n) noexcept
{
    const auto first = segmentAt (range.lowest);
    const auto last = segmentAt (range.highest);

    if (first.first == last.first && first.second == last.second)
    {
        const float* a = engines[first.first];
        const float* b = engines[first.second];
        const auto firstIndex = (float) first.first;
        for (int j = 0; j < n; ++j)
        {
            const auto fraction = positions[j] - firstIndex;
            out[j] = (1.0f - fraction) * a[j] + fraction * b[j];
        }
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        const float sample[numEngines] { engines[0][j], engines[1][j], engines[2][j], engines[3][j] };
        out[j] = mix (positions[j], sample);
    }
}
} // namespace EngineBlend
