// The processor's fixed answers to the host: identity, buses and parameters.
#include "support/ProcessorFixture.h"

namespace
{
using namespace qeltest;
using Set = juce::AudioChannelSet;

// The tail is checked before and after prepareToPlay, so the eight seconds must not depend on the
// sample rate or block size.
TEST (ProcessorTest, IdentifiesAsAnInstrumentWithAnEightSecondTail)
{
    TilvarProcessor processor;
    EXPECT_EQ (processor.getName(), "QEL TILVAR");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 8.0);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorTest, HasOneStereoOutputNamedOutputAndNoInput)
{
    TilvarProcessor processor;
    // true asks for input buses and false for output buses. The ASSERT on the output count keeps
    // the getBus (false, 0) calls below from dereferencing a missing bus.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorTest, AcceptsMonoAndStereoOutputsOnly)
{
    struct Case
    {
        Set output;
        bool accepted;
    };
    // discreteChannels (2) has two channels but must be refused while stereo is accepted. The
    // check therefore compares layouts, not channel counts.
    const Case cases[] {
        { Set::mono(), true },         { Set::stereo(), true },
        { Set::create5point1(), false }, { Set::disabled(), false },
        { Set::quadraphonic(), false }, { Set::discreteChannels (2), false },
    };

    TilvarProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }

    // A layout with no output bus at all must also be refused.
    juce::AudioProcessor::BusesLayout noOutput;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noOutput));
}

TEST (ProcessorTest, RawParameterPointersPointAtTheirOwnParametersAndReadTheDefaults)
{
    TilvarProcessor processor;
    const auto& voice = processor.voiceParams;
    // Each id is paired with the pointer the processor cached for it.
    const std::pair<const char*, std::atomic<float>*> pointers[] {
        { "tilvar", voice.tilvar }, { "motion", voice.motion },   { "rate", voice.rate },
        { "cutoff", voice.cutoff }, { "reso", voice.reso },       { "attack", voice.attack },
        { "decay", voice.decay },   { "sustain", voice.sustain }, { "release", voice.release },
        { "drive", processor.driveParam }, { "volume", processor.volumeParam },
    };
    for (const auto& [id, pointer] : pointers)
    {
        ASSERT_NE (pointer, nullptr) << id;
        // The cached pointer must be the very atomic that the parameter tree hands out, not a
        // separate one holding an equal value.
        EXPECT_EQ (pointer, processor.apvts.getRawParameterValue (id)) << id;
        // Reads the atomic directly and compares it with the default from the fixture's table.
        EXPECT_FLOAT_EQ (pointer->load(), expectedParameter (id).defaultValue) << id;
    }
}

TEST (ProcessorTest, UnknownParameterIdsFindNothing)
{
    TilvarProcessor processor;
    // An unknown id gives nullptr from both lookups.
    EXPECT_EQ (processor.apvts.getParameter ("nope"), nullptr);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("nope"), nullptr);
}
} // namespace
