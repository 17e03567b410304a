// The golden renders played through the built bundles, as a host plays them:
// the VST3 and the LV2 must sound exactly like the processor tested
// in-process. This path only compares; the fixtures are written by the
// in-process test alone.
#include "support/Golden.h"
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

namespace
{
using namespace qeltest;

void expectMatchesStoredRender (const juce::File& bundle, const GoldenCase& c)
{
    juce::String error;
    auto session = qel::host::PluginSession::open (bundle, error);
    ASSERT_NE (session, nullptr) << error;
    session->prepare (c.sampleRate, c.blockSize);

    const auto render = renderGolden (
        c,
        [&] (const char* id, float value) { ASSERT_TRUE (session->setParameter (id, value)) << "no parameter " << id; },
        [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { session->process (block, midi); });

    const auto stored = loadGolden (c);
    ASSERT_GT (stored.getNumSamples(), 0) << "missing " << goldenFile (c).getFullPathName();
    EXPECT_EQ (describeDifference (render, stored), "") << c.name;
}

class HostedGoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (HostedGoldenRender, MatchesTheStoredRender)
{
    expectMatchesStoredRender (juce::File (QEL_VST3_BUNDLE_PATH), GetParam());
}

class Lv2GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (Lv2GoldenRender, MatchesTheStoredRender)
{
    expectMatchesStoredRender (juce::File (QEL_LV2_BUNDLE_PATH), GetParam());
}

const auto caseName = [] (const auto& caseInfo) { return juce::String (caseInfo.param.name).replaceCharacter ('-', '_').toStdString(); };

INSTANTIATE_TEST_SUITE_P (Cases, HostedGoldenRender, ::testing::ValuesIn (goldenCases()), caseName);
INSTANTIATE_TEST_SUITE_P (Cases, Lv2GoldenRender, ::testing::ValuesIn (goldenCases()), caseName);
} // namespace
