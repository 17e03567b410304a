// The processor's fixed answers to the host: identity, buses and parameters.
#include "support/ProcessorFixture.h"

namespace
{
using namespace qeltest;
using Set = juce::AudioChannelSet;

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

    juce::AudioProcessor::BusesLayout noOutput;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noOutput));
}

TEST (ProcessorTest, RawParameterPointersReadTheDefaults)
{
    TilvarProcessor processor;
    std::atomic<float>* voicePointers[] { processor.voiceParams.tilvar, processor.voiceParams.motion,
                                          processor.voiceParams.rate,   processor.voiceParams.cutoff,
                                          processor.voiceParams.reso,   processor.voiceParams.attack,
                                          processor.voiceParams.decay,  processor.voiceParams.sustain,
                                          processor.voiceParams.release };
    for (size_t i = 0; i < std::size (voicePointers); ++i)
    {
        ASSERT_NE (voicePointers[i], nullptr) << parameterIds[i];
        EXPECT_FLOAT_EQ (voicePointers[i]->load(), defaultValues[i]) << parameterIds[i];
    }
    ASSERT_NE (processor.driveParam, nullptr);
    ASSERT_NE (processor.volumeParam, nullptr);
    EXPECT_FLOAT_EQ (processor.driveParam->load(), 0.15f);
    EXPECT_FLOAT_EQ (processor.volumeParam->load(), -9.0f);
}

TEST (ProcessorTest, UnknownParameterIdsFindNothing)
{
    TilvarProcessor processor;
    EXPECT_EQ (processor.apvts.getParameter ("nope"), nullptr);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("nope"), nullptr);
}
} // namespace
