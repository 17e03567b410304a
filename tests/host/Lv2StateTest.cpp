// The built LV2 bundle through JUCE's LV2 hosting: its state goes through the
// LV2 state interface into a new instance, and its factory presets, offered
// as LV2 presets, set exactly their values.
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using qel::host::PluginSession;

constexpr int numOwnParameters = 11;
using Values = std::array<float, numOwnParameters>;

const std::array<const char*, numOwnParameters> ids { "tilvar", "motion", "rate",    "cutoff", "reso",  "attack",
                                                      "decay",  "sustain", "release", "drive",  "volume" };

constexpr Values defaults { 0.2f, 0.3f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.15f, -9.0f };

// LV2 parameters travel in their own units as floats; only rounding may differ.
float tolerance (float expected)
{
    return 1.0e-5f * std::max (1.0f, std::abs (expected));
}

std::unique_ptr<PluginSession> openPrepared()
{
    juce::String error;
    auto session = PluginSession::open (juce::File (QEL_LV2_BUNDLE_PATH), error);
    EXPECT_NE (session, nullptr) << error;

    if (session != nullptr)
        session->prepare (48000.0, 64);

    return session;
}

// The plug-in reports its parameters to an LV2 host from its run call, so one
// block passes before the host's view is read.
void processOneBlock (PluginSession& session)
{
    juce::AudioBuffer<float> block (session.numBufferChannels(), 64);
    juce::MidiBuffer midi;
    block.clear();
    session.process (block, midi);
}

// JUCE's LV2 host prints a parameter's value as the bare number in its own unit.
Values valuesSeenByTheHost (PluginSession& session)
{
    processOneBlock (session);
    Values values {};

    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* parameter = session.findParameter (ids[i]);
        EXPECT_NE (parameter, nullptr) << ids[i];
        values[i] = parameter != nullptr ? parameter->getText (parameter->getValue(), 64).getFloatValue() : NAN;
    }

    return values;
}

void expectValues (const Values& actual, const Values& expected, const juce::String& context)
{
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance (expected[i])) << context << ", " << ids[i];
}

TEST (Lv2State, RestoresEveryParameterInANewInstance)
{
    constexpr Values changed { 0.7f, 0.6f, 2.5f, 1200.0f, 0.5f, 0.2f, 1.5f, 0.4f, 3.0f, 0.6f, -20.0f };

    auto original = openPrepared();
    ASSERT_NE (original, nullptr);
    expectValues (valuesSeenByTheHost (*original), defaults, "fresh instance");

    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE (original->setParameter (ids[i], changed[i])) << ids[i];

    processOneBlock (*original);
    const auto state = original->saveState();
    original.reset();

    auto restored = openPrepared();
    ASSERT_NE (restored, nullptr);
    restored->restoreState (state);
    expectValues (valuesSeenByTheHost (*restored), changed, "restored instance");
}

TEST (Lv2State, EachFactoryPresetSetsExactlyItsValuesOnAFreshInstance)
{
    struct Preset
    {
        const char* name;
        Values values;
    };

    const Preset presets[] {
        { "VA Start", { 0.05f, 0.2f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.15f, -9.0f } },
        { "FM Zone", { 0.4f, 0.1f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.3f, -9.0f } },
        { "Slow Traveler", { 0.5f, 1.0f, 0.08f, 9000.0f, 0.15f, 0.8f, 0.4f, 0.8f, 2.0f, 0.15f, -9.0f } },
        { "Organ End", { 0.95f, 0.1f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.15f, -9.0f } },
    };

    // A host lists LV2 presets in an order of its own (lilv's), so they are chosen by name.
    for (const auto& preset : presets)
    {
        auto session = openPrepared();
        ASSERT_NE (session, nullptr);
        ASSERT_EQ (session->plugin().getNumPrograms(), (int) std::size (presets));

        const auto index = session->findProgram (preset.name);
        ASSERT_GE (index, 0) << "no LV2 preset named " << preset.name;
        session->selectProgram (index);
        expectValues (valuesSeenByTheHost (*session), preset.values, preset.name);
    }
}
} // namespace
