// The built bundle as a host sees it through JUCE's VST3 hosting: identity,
// buses, parameters, programs and the saved state.
#include "tools/common/CommandLine.h"
#include "support/ExpectedParameters.h"
#include "tools/host/PluginReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qel::host::PluginSession;

using qeltest::expectedParameters;
using qeltest::numParameters;

// The expected value and text of every parameter, in table order.
struct Settings
{
    float values[numParameters];
    const char* texts[numParameters];

    // Every parameter at its table default and default text, as the plug-in opens and as restoring
    // freshState leaves it.
    static Settings defaults()
    {
        Settings settings {};
        for (int i = 0; i < numParameters; ++i)
        {
            settings.values[i] = expectedParameters[i].defaultValue;
            settings.texts[i] = expectedParameters[i].defaultText;
        }
        return settings;
    }

    void set (const char* id, float value, const char* text)
    {
        // expectedParameter returns a reference into expectedParameters, so the pointer difference
        // is the table index: the element at expectedParameters[3] gives index 3.
        const auto index = (size_t) (&qeltest::expectedParameter (id) - expectedParameters);
        values[index] = value;
        texts[index] = text;
    }
};

// Maps a value in the parameter's own unit into 0..1 using the table's range, then raises it to
// the skew. For minimum 0, maximum 10, skew 0.5 and value 2.5, the fraction 0.25 becomes 0.5.
double normalised (int index, float value)
{
    const auto& expected = expectedParameters[index];
    return std::pow (((double) value - expected.minimum) / ((double) expected.maximum - expected.minimum),
                     (double) expected.skew);
}

// Normalised values cross the VST3 boundary as floats after a float pow.
constexpr double normalisedTolerance = 1e-5;

// One session is shared by every test in the suite, so each test inherits whatever the previous
// one left. Tests that depend on the values they start from restore freshState first.
class HostedTilvar : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // If opening fails, session stays null and loadError keeps the reason; SetUp then fails
        // each test with that message instead of dereferencing null.
        session = PluginSession::open (qel::tools::defaultBundle(), loadError);

        if (session != nullptr)
        {
            report = qel::host::describe (*session);
            // The report and freshState are taken right after opening, before any test has moved a
            // parameter.
            freshState = session->saveState();
        }
    }

    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override { ASSERT_NE (session, nullptr) << loadError; }

    // Indices below numParameters are the plug-in's own parameters in table order, as the listing
    // test checks; later indices belong to the wrapper.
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
    EXPECT_EQ (report.version.toStdString(), QEL_PROJECT_VERSION);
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
        // The tail is read while prepared at each rate, and the session is released before the
        // next rate is tried.
        session->prepare (sampleRate, 512);
        EXPECT_DOUBLE_EQ (session->plugin().getTailLengthSeconds(), 8.0) << "at " << sampleRate << " Hz";
        session->release();
    }
}

TEST_F (HostedTilvar, HasOneStereoOutputNamedOutputThatAcceptsMonoButNoSurround)
{
    // The only bus is an output: the instrument takes no audio input.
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
        // Each expected layout must be among the layouts the report tried, found by channel-set
        // equality; a missing one stops the test.
        const auto check = std::find_if (bus.layoutChecks.begin(), bus.layoutChecks.end(),
                                         [&] (const auto& c) { return c.layout == layout; });
        ASSERT_NE (check, bus.layoutChecks.end()) << layout.getDescription();
        EXPECT_EQ (check->accepted, accepted) << layout.getDescription();
    }
}

TEST_F (HostedTilvar, ListsItsOwnParametersThenTheWrappersBypassAndProgram)
{
    // The plug-in's own parameters plus at least Bypass and Program; anything beyond them is only
    // required to be non-automatable.
    ASSERT_GE (report.parameters.size(), (size_t) numParameters + 2);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& reported = report.parameters[(size_t) i];
        const auto& expected = expectedParameters[i];
        EXPECT_EQ (reported.name.toStdString(), expected.name) << "parameter " << i;
        EXPECT_NEAR (reported.defaultValue, normalised (i, expected.defaultValue), normalisedTolerance) << expected.name;
        // Both the default and the current normalised values must equal the table default, so the
        // freshly opened plug-in sits at its defaults as the host sees them.
        EXPECT_NEAR (reported.value, normalised (i, expected.defaultValue), normalisedTolerance) << expected.name;
        EXPECT_EQ (reported.valueText.toStdString(), expected.defaultText) << expected.name;
        EXPECT_TRUE (reported.automatable) << expected.name;
    }

    const auto& bypass = report.parameters[numParameters];
    EXPECT_EQ (bypass.name.toStdString(), "Bypass");
    EXPECT_EQ (bypass.defaultValue, 0.0f);
    EXPECT_EQ (bypass.valueText.toStdString(), "Off");

    const auto& program = report.parameters[numParameters + 1];
    EXPECT_EQ (program.name.toStdString(), "Program");
    // At open the Program parameter shows the first program's name, matching currentProgram 0 in
    // the program list test.
    EXPECT_EQ (program.valueText.toStdString(), "VA Start");

    // Whatever the wrapper adds after these (JUCE's MIDI controller stand-ins)
    // must stay out of the host's automation lists.
    for (size_t i = numParameters + 2; i < report.parameters.size(); ++i)
        EXPECT_FALSE (report.parameters[i].automatable) << report.parameters[i].name;
}

TEST_F (HostedTilvar, OffersTheFourFactoryPresetsAsPrograms)
{
    EXPECT_EQ (report.programs.joinIntoString (" | ").toStdString(), "VA Start | FM Zone | Slow Traveler | Organ End");
    EXPECT_EQ (report.currentProgram, 0);

    // A whole name matches whatever its case: "organ end" finds 3. A partial name finds nothing:
    // "Organ" gives -1.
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

    // Starts from the opening state, because earlier tests share this session; it is restored
    // again at the end so later tests begin there too.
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
        // The tolerance is relative to the value: 1200 Hz may be off by 0.12, and -12 dB by
        // 0.0012.
        EXPECT_NEAR ((float) child["value"], value, 1.0e-4f * std::abs (value)) << id;
    }

    // An id the plug-in lacks makes setParameter return false.
    EXPECT_FALSE (session->setParameter ("brightness", 0.5f));
    session->restoreState (freshState);
}

TEST_F (HostedTilvar, MonoOutputRendersIntoOneChannelAndSurroundIsRefused)
{
    const int blockSize = 512;
    // The output is switched to mono before prepare, and the buffer the session then asks for has
    // one channel.
    ASSERT_TRUE (session->setOutputChannels (1));
    session->prepare (48000.0, blockSize);
    EXPECT_EQ (session->numBufferChannels(), 1);

    juce::AudioBuffer<float> block (1, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    float peak = 0.0f;

    // Eight blocks of 512 samples. The note-on is in the first block only, since midi is cleared
    // after each process call, and the peak is kept across all eight.
    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        session->process (block, midi);
        midi.clear();
        peak = std::max (peak, block.getMagnitude (0, 0, blockSize));
    }

    session->release();
    EXPECT_GT (peak, 0.01f) << "a note through the mono output stayed silent";

    // A six-channel request is refused, and switching back to stereo restores the two-channel
    // buffer that later tests use.
    EXPECT_FALSE (session->setOutputChannels (6));
    ASSERT_TRUE (session->setOutputChannels (2));
    EXPECT_EQ (session->numBufferChannels(), 2);
}

TEST_F (HostedTilvar, ProgramChangeAppliesExactlyThePresetsValuesOnTopOfTheCurrentOnes)
{
    struct Change
    {
        const char* id;
        float value;
        const char* text;
    };
    struct Step
    {
        int program;
        std::vector<Change> changes; // what the program sets
    };

    const Step steps[] {
        { 2, { { "tilvar", 0.5f, "50 %" }, { "motion", 1.0f, "100 %" }, { "rate", 0.08f, "0.08 Hz" },
               { "attack", 0.8f, "800 ms" }, { "release", 2.0f, "2.00 s" } } },
        { 0, { { "tilvar", 0.05f, "5 %" }, { "motion", 0.2f, "20 %" } } },
        { 1, { { "tilvar", 0.4f, "40 %" }, { "motion", 0.1f, "10 %" }, { "drive", 0.3f, "30 %" } } },
        { 3, { { "tilvar", 0.95f, "95 %" }, { "motion", 0.1f, "10 %" } } },
    };

    // Each program is applied on top of the previous one, starting from the defaults.
    session->restoreState (freshState);
    // expected accumulates across steps, since each step overwrites only what its program sets.
    // After program 0, tilvar and motion change, while attack and release keep program 2's values.
    auto expected = Settings::defaults();

    for (const auto& step : steps)
    {
        for (const auto& change : step.changes)
            expected.set (change.id, change.value, change.text);

        session->selectProgram (step.program);
        EXPECT_EQ (session->plugin().getCurrentProgram(), step.program);

        // Every own parameter is checked after each step, by text and by normalised value, so a
        // program that also moves a value outside its list fails here.
        for (int i = 0; i < numParameters; ++i)
        {
            EXPECT_EQ (parameter (i).getCurrentValueAsText().toStdString(), expected.texts[i])
                << "program " << step.program << ", " << expectedParameters[i].name;
            EXPECT_NEAR (parameter (i).getValue(), normalised (i, expected.values[i]), normalisedTolerance)
                << "program " << step.program << ", " << expectedParameters[i].name;
        }
    }
}

TEST_F (HostedTilvar, StateChunkIsTheParameterTreeAndRoundTripsThroughTheHost)
{
    // saved is the whole state the host keeps; chunk is the component's part alone, whose layout
    // is checked below.
    const auto saved = session->saveState();
    const auto chunk = session->componentState();

    // The processor's value tree comes first; JUCE's wrapper appends its own trailer.
    const juce::String treeType ("PARAMETERS");
    const juce::String trailerEnd ("JUCEPrivateData");
    // The chunk must begin with the tree type name and a zero byte, and end with the trailer's
    // closing text; this size check keeps both reads inside the chunk.
    ASSERT_GT (chunk.getSize(), (size_t) (treeType.length() + trailerEnd.length()));
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()), treeType.length()), treeType);
    EXPECT_EQ (chunk[(size_t) treeType.length()], 0);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + chunk.getSize() - (size_t) trailerEnd.length(),
                                       trailerEnd.length()),
               trailerEnd);

    float before[numParameters];

    for (int i = 0; i < numParameters; ++i)
    {
        before[i] = parameter (i).getValue();
        // Moves each parameter well away from where it is: a value below 0.5 goes to 0.9, any
        // other to 0.1, so every one changes.
        parameter (i).setValueNotifyingHost (before[i] < 0.5f ? 0.9f : 0.1f);
    }

    // Confirms that the chunk follows the parameters; without this, the restore check below could
    // pass even if the restore did nothing.
    ASSERT_NE (session->componentState().toBase64Encoding(), chunk.toBase64Encoding())
        << "changing every parameter left the saved chunk as it was";

    // Restoring the earlier host state must bring back each normalised value and then save
    // byte-for-byte the chunk read before the changes.
    session->restoreState (saved);

    for (int i = 0; i < numParameters; ++i)
        EXPECT_NEAR (parameter (i).getValue(), before[i], normalisedTolerance) << expectedParameters[i].name;

    EXPECT_EQ (session->componentState().toBase64Encoding(), chunk.toBase64Encoding())
        << "the restored plug-in saves different bytes";
}
} // namespace
