// The engine axis: where a blend position stands and how it crossfades.
#include "plugin/voice/EngineBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
TEST (EngineBlendTest, PositionsCrossfadeNeighbouringEngines)
{
    struct Case
    {
        float m, position;
        float expected; // with engines VA 1, FM 10, WT 100, ADD 1000
    };
    const Case cases[] {
        { -0.2f, 0.0f, 1.0f },     { 0.0f, 0.0f, 1.0f },      { 0.25f, 0.75f, 7.75f },
        { 0.5f, 1.5f, 55.0f },     { 0.75f, 2.25f, 325.0f },  { 1.0f, 3.0f, 1000.0f },
        { 1.4f, 3.0f, 1000.0f },
    };
    const float engines[] { 1.0f, 10.0f, 100.0f, 1000.0f };
    for (const auto& c : cases)
    {
        const auto p = EngineBlend::position (c.m);
        EXPECT_FLOAT_EQ (p, c.position) << "m " << c.m;
        EXPECT_NEAR (EngineBlend::mix (p, engines), c.expected, 1e-3f) << "m " << c.m;
    }
}

// Spans shorter than, as long as and longer than a vector of bounds, with
// their extremes first, last, in the leftover tail and in every lane, and
// sines that swing past both ends of the axis.
TEST (EngineBlendTest, LfoPositionsFollowTheSinesAndHoldTheirExtremes)
{
    constexpr float depth = 0.9f, tilvar = 0.35f;
    for (int n : { 1, 7, 8, 9, 17, 256 })
        for (int lowAt = 0; lowAt < n; lowAt += 3)
        {
            const int highAt = n - 1 - lowAt / 2;
            std::vector<double> sines ((size_t) n);
            for (int j = 0; j < n; ++j)
                sines[(size_t) j] = 0.3 * std::sin (0.7 * j) - 0.05;
            sines[(size_t) lowAt] = -0.2;
            if (highAt != lowAt)
                sines[(size_t) highAt] = 0.6;

            std::vector<float> positions ((size_t) n);
            const auto range = EngineBlend::lfoPositions (sines.data(), depth, tilvar, positions.data(), n);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ (positions[(size_t) j], EngineBlend::position ((float) sines[(size_t) j] * depth + tilvar))
                    << n << " positions, position " << j;
            const auto [low, high] = std::minmax_element (positions.begin(), positions.end());
            EXPECT_EQ (range.lowest, *low) << n << " positions, lowest at " << lowAt;
            EXPECT_EQ (range.highest, *high) << n << " positions, highest at " << highAt;
        }
}
} // namespace
