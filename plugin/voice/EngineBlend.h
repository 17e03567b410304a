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

inline float position (float m) noexcept
{
    return m < 0.0f ? 0.0f : std::min (m, 1.0f) * 3.0f;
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

// The smallest and largest of n > 0 positions, eight running bounds at a
// time in one vector: a bound taken as p < bound ? p : bound is what the
// vector unit's min and max instructions compute, so it uses them.
inline Range rangeOf (const float* positions, int n) noexcept
{
    using Bounds = float __attribute__ ((vector_size (8 * sizeof (float))));
    constexpr int width = (int) (sizeof (Bounds) / sizeof (float));

    Bounds low = Bounds {} + positions[0], high = low;
    int j = 0;
    for (; j + width <= n; j += width)
    {
        Bounds p;
        std::memcpy (&p, positions + j, sizeof p);
        low = p < low ? p : low;
        high = p > high ? p : high;
    }

    Range range { positions[0], positions[0] };
    for (int k = 0; k < width; ++k)
    {
        range.lowest = std::min (range.lowest, low[k]);
        range.highest = std::max (range.highest, high[k]);
    }
    for (; j < n; ++j)
    {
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
