// The engine axis: where a blend position stands and how it crossfades.
#include "plugin/voice/EngineBlend.h"

#include <gtest/gtest.h>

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
} // namespace
