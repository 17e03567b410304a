// The golden renders, played through the processor in-process.
#include "support/Golden.h"
#include "support/ProcessorFixture.h"
#include "support/TestFlags.h"

namespace
{
using namespace qeltest;

// A value-parameterised fixture, with one test instance per GoldenCase.
class GoldenRenderTest : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenRenderTest, MatchesTheStoredRender)
{
    const auto& c = GetParam();
    TilvarProcessor processor;
    // The processor is prepared at the case's own rate and block size before renderGolden drives
    // it.
    processor.prepareToPlay (c.sampleRate, c.blockSize);

    // renderGolden receives two callbacks: one sets a parameter by id, and one processes a block
    // with its MIDI.
    const auto render = renderGolden (
        c, [&] (const char* id, float value) { setValue (processor, id, value); },
        [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { processor.processBlock (block, midi); });

    EXPECT_GT (render.getMagnitude (0, render.getNumSamples()), 0.01f) << "the case renders silence";

    // In update mode the render is written and the test is skipped, so no comparison runs.
    if (updateGolden)
    {
        saveGolden (c, render);
        GTEST_SKIP() << "rewrote " << goldenFile (c).getFullPathName();
    }

    const auto stored = loadGolden (c);
    // An empty stored render means the golden file could not be loaded.
    ASSERT_GT (stored.getNumSamples(), 0) << "missing " << goldenFile (c).getFullPathName();
    // An empty description means the two renders match.
    EXPECT_EQ (describeDifference (render, stored), "") << c.name;
}

// Hyphens become underscores because gtest accepts only letters, digits and underscores in
// parameter names.
INSTANTIATE_TEST_SUITE_P (Cases, GoldenRenderTest, ::testing::ValuesIn (goldenCases()),
                          [] (const auto& caseInfo) { return juce::String (caseInfo.param.name).replaceCharacter ('-', '_').toStdString(); });
} // namespace
