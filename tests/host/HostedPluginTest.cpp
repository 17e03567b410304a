// The built bundle as a host sees it through JUCE's VST3 hosting: identity,
// buses, parameters, programs and the saved state.
#include "tools/host/PluginReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qel::host::PluginSession;

constexpr int numOwnParameters = 11;

struct ParameterRange
{
    const char* name;
    float minimum, maximum, skew;
};

constexpr ParameterRange ranges[numOwnParameters] {
    { "Tilvar (VA-FM-WT-ADD)", 0.0f, 1.0f, 1.0f }, { "Motion", 0.0f, 1.0f, 1.0f },
    { "Rate", 0.02f, 8.0f, 0.35f },                { "Cutoff", 20.0f, 20000.0f, 0.28f },
    { "Resonance", 0.0f, 1.0f, 1.0f },             { "Attack", 0.001f, 5.0f, 0.3f },
    { "Decay", 0.001f, 5.0f, 0.3f },               { "Sustain", 0.0f, 1.0f, 1.0f },
    { "Release", 0.001f, 8.0f, 0.3f },             { "Drive", 0.0f, 1.0f, 1.0f },
    { "Volume", -60.0f, 6.0f, 2.5f },
};

// What the host should see for one setting of all eleven parameters, in their own units.
struct Settings
{
    float values[numOwnParameters];
    const char* texts[numOwnParameters];
};

constexpr Settings defaults {
    { 0.2f, 0.3f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.15f, -9.0f },
    { "20 %", "30 %", "0.30 Hz", "9.00 kHz", "15 %", "30 ms", "400 ms", "80 %", "500 ms", "15 %", "-9.0 dB" },
};

double normalised (int index, float value)
{
    const auto& range = ranges[index];
    return std::pow (((double) value - range.minimum) / ((double) range.maximum - range.minimum), (double) range.skew);
}

// Normalised values cross the VST3 boundary as floats after a float pow.
constexpr double normalisedTolerance = 1e-5;

class HostedTilvar : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        session = PluginSession::open (juce::File (QEL_VST3_BUNDLE_PATH), loadError);

        if (session != nullptr)
        {
            report = qel::host::describe (*session);
            freshState = session->saveState();
        }
    }

    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override { ASSERT_NE (session, nullptr) << loadError; }

    static juce::AudioProcessorParameter& parameter (int index) { return *session->plugin().getParameters()[index]; }

    static inline std::unique_ptr<PluginSession> session;
    static inline juce::String loadError;
    static inline qel::host::PluginReport report;
    static inline juce::MemoryBlock freshState;
};

TEST_F (HostedTilvar, ReportsItsIdentityAsAnInstrumentWithMidiInOnly)
{
    EXPECT_EQ (report.name.toStdString(), "QEL TILVAR");
    EXPECT_EQ (report.vendor.toStdString(), "QEL Audio");
    EXPECT_EQ (report.version.toStdString(), "0.1.0");
    EXPECT_EQ (report.category.toStdString(), "Instrument|Synth");
    EXPECT_TRUE (report.isInstrument);
    EXPECT_TRUE (report.acceptsMidi);
    EXPECT_FALSE (report.producesMidi);
}

TEST_F (HostedTilvar, TailIsEightSecondsAtEveryRate)
{
    // VST3 reports the tail in samples, so a host only learns it once prepared.
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        session->prepare (sampleRate, 512);
        EXPECT_DOUBLE_EQ (session->plugin().getTailLengthSeconds(), 8.0) << "at " << sampleRate << " Hz";
        session->release();
    }
}

TEST_F (HostedTilvar, HasOneStereoOutputNamedOutputThatAcceptsMonoButNoSurround)
{
    ASSERT_EQ (report.buses.size(), 1u);
    const auto& bus = report.buses.front();
    EXPECT_FALSE (bus.isInput);
    EXPECT_EQ (bus.name.toStdString(), "Output");
    EXPECT_EQ (bus.layout.getDescription(), juce::AudioChannelSet::stereo().getDescription());
    EXPECT_TRUE (bus.enabled);

    // A disabled output is left out: VST3 lets a host switch any bus off and
    // JUCE's wrapper agrees, so through VST3 no plug-in can refuse that.
    const std::pair<juce::AudioChannelSet, bool> expectations[] {
        { juce::AudioChannelSet::mono(), true },           { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::createLCR(), false },     { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point0(), false }, { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::create7point1(), false },
    };

    for (const auto& [layout, accepted] : expectations)
    {
        const auto check = std::find_if (bus.layoutChecks.begin(), bus.layoutChecks.end(),
                                         [&] (const auto& c) { return c.layout == layout; });
        ASSERT_NE (check, bus.layoutChecks.end()) << layout.getDescription();
        EXPECT_EQ (check->accepted, accepted) << layout.getDescription();
    }
}

TEST_F (HostedTilvar, ListsItsElevenParametersThenTheWrappersBypassAndProgram)
{
    ASSERT_GE (report.parameters.size(), (size_t) numOwnParameters + 2);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& reported = report.parameters[(size_t) i];
        EXPECT_EQ (reported.name.toStdString(), ranges[i].name) << "parameter " << i;
        EXPECT_NEAR (reported.defaultValue, normalised (i, defaults.values[i]), normalisedTolerance) << ranges[i].name;
        EXPECT_NEAR (reported.value, normalised (i, defaults.values[i]), normalisedTolerance) << ranges[i].name;
        EXPECT_EQ (reported.valueText.toStdString(), defaults.texts[i]) << ranges[i].name;
        EXPECT_TRUE (reported.automatable) << ranges[i].name;
    }

    const auto& bypass = report.parameters[numOwnParameters];
    EXPECT_EQ (bypass.name.toStdString(), "Bypass");
    EXPECT_EQ (bypass.defaultValue, 0.0f);
    EXPECT_EQ (bypass.valueText.toStdString(), "Off");

    const auto& program = report.parameters[numOwnParameters + 1];
    EXPECT_EQ (program.name.toStdString(), "Program");
    EXPECT_EQ (program.valueText.toStdString(), "VA Start");

    // Whatever the wrapper adds after these (JUCE's MIDI controller stand-ins)
    // must stay out of the host's automation lists.
    for (size_t i = numOwnParameters + 2; i < report.parameters.size(); ++i)
        EXPECT_FALSE (report.parameters[i].automatable) << report.parameters[i].name;
}

TEST_F (HostedTilvar, OffersTheFourFactoryPresetsAsPrograms)
{
    EXPECT_EQ (report.programs.joinIntoString (" | ").toStdString(), "VA Start | FM Zone | Slow Traveler | Organ End");
    EXPECT_EQ (report.currentProgram, 0);

    EXPECT_EQ (session->findProgram ("Slow Traveler"), 2);
    EXPECT_EQ (session->findProgram ("organ end"), 3);
    EXPECT_EQ (session->findProgram ("Organ"), -1);
}

TEST_F (HostedTilvar, SetParameterLandsTheValueInTheParametersOwnUnit)
{
    struct Setting
    {
        const char* id;
        float value;
    };

    // Values off the defaults, across linear, skewed and negative ranges.
    const Setting settings[] {
        { "cutoff", 1200.0f }, { "attack", 0.25f }, { "release", 3.5f }, { "volume", -12.0f },
        { "tilvar", 0.75f },   { "rate", 2.0f },    { "reso", 0.6f },
    };

    session->restoreState (freshState);

    for (const auto& [id, value] : settings)
        ASSERT_TRUE (session->setParameter (id, value)) << id;

    // The plug-in's own chunk stores every value in its own unit.
    const auto chunk = session->componentState();
    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());

    for (const auto& [id, value] : settings)
    {
        const auto child = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.isValid()) << id;
        EXPECT_NEAR ((float) child["value"], value, 1.0e-4f * std::abs (value)) << id;
    }

    EXPECT_FALSE (session->setParameter ("brightness", 0.5f));
    session->restoreState (freshState);
}

TEST_F (HostedTilvar, MonoOutputRendersIntoOneChannelAndSurroundIsRefused)
{
    const int blockSize = 512;
    ASSERT_TRUE (session->setOutputChannels (1));
    session->prepare (48000.0, blockSize);
    EXPECT_EQ (session->numBufferChannels(), 1);

    juce::AudioBuffer<float> block (1, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    float peak = 0.0f;

    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        session->process (block, midi);
        midi.clear();
        peak = std::max (peak, block.getMagnitude (0, 0, blockSize));
    }

    session->release();
    EXPECT_GT (peak, 0.01f) << "a note through the mono output stayed silent";

    EXPECT_FALSE (session->setOutputChannels (6));
    ASSERT_TRUE (session->setOutputChannels (2));
    EXPECT_EQ (session->numBufferChannels(), 2);
}

TEST_F (HostedTilvar, ProgramChangeAppliesExactlyThePresetsValuesOnTopOfTheCurrentOnes)
{
    struct Step
    {
        int program;
        Settings expected;
    };

    // Each program is applied on top of the previous one, starting from the defaults.
    const Step steps[] {
        { 2,
          { { 0.5f, 1.0f, 0.08f, 9000.0f, 0.15f, 0.8f, 0.4f, 0.8f, 2.0f, 0.15f, -9.0f },
            { "50 %", "100 %", "0.08 Hz", "9.00 kHz", "15 %", "800 ms", "400 ms", "80 %", "2.00 s", "15 %", "-9.0 dB" } } },
        { 0,
          { { 0.05f, 0.2f, 0.08f, 9000.0f, 0.15f, 0.8f, 0.4f, 0.8f, 2.0f, 0.15f, -9.0f },
            { "5 %", "20 %", "0.08 Hz", "9.00 kHz", "15 %", "800 ms", "400 ms", "80 %", "2.00 s", "15 %", "-9.0 dB" } } },
        { 1,
          { { 0.4f, 0.1f, 0.08f, 9000.0f, 0.15f, 0.8f, 0.4f, 0.8f, 2.0f, 0.3f, -9.0f },
            { "40 %", "10 %", "0.08 Hz", "9.00 kHz", "15 %", "800 ms", "400 ms", "80 %", "2.00 s", "30 %", "-9.0 dB" } } },
        { 3,
          { { 0.95f, 0.1f, 0.08f, 9000.0f, 0.15f, 0.8f, 0.4f, 0.8f, 2.0f, 0.3f, -9.0f },
            { "95 %", "10 %", "0.08 Hz", "9.00 kHz", "15 %", "800 ms", "400 ms", "80 %", "2.00 s", "30 %", "-9.0 dB" } } },
    };

    session->restoreState (freshState);

    for (const auto& step : steps)
    {
        session->selectProgram (step.program);
        EXPECT_EQ (session->plugin().getCurrentProgram(), step.program);

        for (int i = 0; i < numOwnParameters; ++i)
        {
            EXPECT_EQ (parameter (i).getCurrentValueAsText().toStdString(), step.expected.texts[i])
                << "program " << step.program << ", " << ranges[i].name;
            EXPECT_NEAR (parameter (i).getValue(), normalised (i, step.expected.values[i]), normalisedTolerance)
                << "program " << step.program << ", " << ranges[i].name;
        }
    }
}

TEST_F (HostedTilvar, StateChunkIsTheParameterTreeAndRoundTripsThroughTheHost)
{
    const auto saved = session->saveState();
    const auto chunk = session->componentState();

    // The processor's value tree comes first; JUCE's wrapper appends its own trailer.
    const juce::String treeType ("PARAMETERS");
    const juce::String trailerEnd ("JUCEPrivateData");
    ASSERT_GT (chunk.getSize(), (size_t) (treeType.length() + trailerEnd.length()));
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()), treeType.length()), treeType);
    EXPECT_EQ (chunk[(size_t) treeType.length()], 0);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + chunk.getSize() - (size_t) trailerEnd.length(),
                                       trailerEnd.length()),
               trailerEnd);

    float before[numOwnParameters];

    for (int i = 0; i < numOwnParameters; ++i)
    {
        before[i] = parameter (i).getValue();
        parameter (i).setValueNotifyingHost (before[i] < 0.5f ? 0.9f : 0.1f);
    }

    ASSERT_NE (session->componentState().toBase64Encoding(), chunk.toBase64Encoding())
        << "changing every parameter left the saved chunk as it was";

    session->restoreState (saved);

    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_NEAR (parameter (i).getValue(), before[i], normalisedTolerance) << ranges[i].name;

    EXPECT_EQ (session->componentState().toBase64Encoding(), chunk.toBase64Encoding())
        << "the restored plug-in saves different bytes";
}
} // namespace
