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

// Marks the engines the blend at position p gives weight to.
inline void markUsed (float p, bool (&used)[numEngines]) noexcept
{
    const auto i = std::max ((int) p, 0);
    const auto first = std::min (i, 3);
    used[first] = true;
    if (p - (float) first > 0.0f)
        used[std::min (i, 2) + 1] = true;
}

inline float mix (float p, const float (&engines)[numEngines]) noexcept
{
    const auto i = std::max ((int) p, 0);
    const auto first = std::min (i, 3);
    const auto second = std::min (i, 2) + 1;
    const auto fraction = p - (float) first;
    return (1.0f - fraction) * engines[first] + fraction * engines[second];
}
} // namespace EngineBlend
