// The engine axis: VA, FM, WT and ADD in that order, crossfading between
// neighbours. The LFO-moved position m (in "tilvar" units) maps to 0..3.
#pragma once

#include <algorithm>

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

// The smallest and largest of n > 0 positions. Four running bounds instead of
// one keep the comparisons from waiting on each other.
inline Range rangeOf (const float* positions, int n) noexcept
{
    float low[4], high[4];
    for (int k = 0; k < 4; ++k)
        low[k] = high[k] = positions[0];

    int j = 0;
    for (; j + 4 <= n; j += 4)
        for (int k = 0; k < 4; ++k)
        {
            low[k] = std::min (low[k], positions[j + k]);
            high[k] = std::max (high[k], positions[j + k]);
        }
    for (; j < n; ++j)
    {
        low[0] = std::min (low[0], positions[j]);
        high[0] = std::max (high[0], positions[j]);
    }

    return { std::min (std::min (low[0], low[1]), std::min (low[2], low[3])),
             std::max (std::max (high[0], high[1]), std::max (high[2], high[3])) };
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
