// Saved states move between two builds of the plug-in (the JUCE 7 and the
// JUCE 8 build): a project saved with either opens with the other.
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

namespace
{
using qel::host::PluginSession;

// Away from every default, in each parameter's own unit.
const std::vector<std::pair<const char*, float>> savedValues {
    { "tilvar", 0.7f },   { "motion", 0.55f },   { "rate", 2.5f },  { "cutoff", 1200.0f },
    { "reso", 0.4f },     { "attack", 0.25f },   { "decay", 1.5f }, { "sustain", 0.35f },
    { "release", 3.0f },  { "drive", 0.6f },     { "volume", -3.5f },
};

// Opens a bundle through PluginSession. A failure is recorded as a non-fatal expectation carrying
// the path and the loader's message, and the null session is still returned so the caller decides
// whether to stop.
std::unique_ptr<PluginSession> openBundle (const juce::File& bundle)
{
    juce::String error;
    auto session = PluginSession::open (bundle, error);
    EXPECT_NE (session, nullptr) << bundle.getFullPathName() << ": " << error;
    return session;
}

void expectStateCarriesOver (const juce::File& from, const juce::File& to)
{
    auto source = openBundle (from);
    auto target = openBundle (to);
    // ASSERT_TRUE returns from this helper only, so when one direction cannot open its bundles,
    // the other direction in the test still runs.
    ASSERT_TRUE (source != nullptr && target != nullptr);

    for (const auto& [id, value] : savedValues)
        ASSERT_TRUE (source->setParameter (id, value)) << id;
    // One 512-sample block is processed after the values are set, so the state is saved from a
    // plug-in that has been prepared and has run.
    source->prepare (48000.0, 512);
    juce::AudioBuffer<float> block (source->numBufferChannels(), 512);
    juce::MidiBuffer midi;
    source->process (block, midi);

    target->restoreState (source->saveState());
    target->refreshParameters();

    for (const auto& [id, value] : savedValues)
    {
        const auto* saved = source->findParameter (id);
        const auto* restored = target->findParameter (id);
        ASSERT_TRUE (saved != nullptr && restored != nullptr) << id;
        // Values are compared by their displayed text in each build, so each parameter must read
        // the same to a user rather than match bit for bit.
        EXPECT_EQ (restored->getCurrentValueAsText(), saved->getCurrentValueAsText())
            << id << " saved by " << from.getFullPathName() << ", restored by " << to.getFullPathName();
    }
}

TEST (CrossBuildState, EveryParameterComesBackInTheOtherBuildAndBack)
{
    const auto thisBuild = qel::tools::defaultBundle();
    const juce::File otherBuild (QEL_OTHER_VST3_BUNDLE_PATH);

    if (! otherBuild.isDirectory())
        GTEST_SKIP() << "no other build's bundle to exchange states with (configure with -DQEL_OTHER_VST3_BUNDLE=PATH)";

    // Both directions are checked, other build into this one and then back, and only when the
    // other bundle directory exists.
    expectStateCarriesOver (otherBuild, thisBuild);
    expectStateCarriesOver (thisBuild, otherBuild);
}
} // namespace
