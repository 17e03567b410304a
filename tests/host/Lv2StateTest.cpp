// The built LV2 bundle through JUCE's LV2 hosting: its state goes through the
// LV2 state interface into a new instance, and its factory presets, offered
// as LV2 presets, set exactly their values.
#include "support/ExpectedParameters.h"
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
using qel::host::PluginSession;
using qeltest::parameterIds;

// One value a parameter, in the expected table's order.
using Values = std::array<float, qeltest::numParameters>;

// The defaults with the values given by ID in their place.
Values defaultsWith (std::initializer_list<std::pair<const char*, float>> changes = {})
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = qeltest::expectedParameters[i].defaultValue;
    for (const auto& [id, value] : changes)
        values[(size_t) (&qeltest::expectedParameter (id) - qeltest::expectedParameters)] = value;
    return values;
}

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

    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        auto* parameter = session.findParameter (parameterIds[i]);
        EXPECT_NE (parameter, nullptr) << parameterIds[i];
        values[i] = parameter != nullptr ? parameter->getText (parameter->getValue(), 64).getFloatValue() : NAN;
    }

    return values;
}

void expectValues (const Values& actual, const Values& expected, const juce::String& context)
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance (expected[i])) << context << ", " << parameterIds[i];
}

TEST (Lv2State, RestoresEveryParameterInANewInstance)
{
    const auto changed = defaultsWith ({ { "tilvar", 0.7f }, { "motion", 0.6f }, { "rate", 2.5f }, { "cutoff", 1200.0f },
                                         { "reso", 0.5f }, { "attack", 0.2f }, { "decay", 1.5f }, { "sustain", 0.4f },
                                         { "release", 3.0f }, { "drive", 0.6f }, { "volume", -20.0f } });

    auto original = openPrepared();
    ASSERT_NE (original, nullptr);
    expectValues (valuesSeenByTheHost (*original), defaultsWith(), "fresh instance");

    for (size_t i = 0; i < parameterIds.size(); ++i)
        ASSERT_TRUE (original->setParameter (parameterIds[i], changed[i])) << parameterIds[i];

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

    // Every parameter a preset does not name stays at its default.
    const Preset presets[] {
        { "VA Start", defaultsWith ({ { "tilvar", 0.05f }, { "motion", 0.2f } }) },
        { "FM Zone", defaultsWith ({ { "tilvar", 0.4f }, { "motion", 0.1f }, { "drive", 0.3f } }) },
        { "Slow Traveler", defaultsWith ({ { "tilvar", 0.5f }, { "motion", 1.0f }, { "rate", 0.08f },
                                           { "attack", 0.8f }, { "release", 2.0f } }) },
        { "Organ End", defaultsWith ({ { "tilvar", 0.95f }, { "motion", 0.1f } }) },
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
