// The audio callback: drive and volume stages, the published peak, channel
// layouts, keyboard notes and voice stealing.
#include "support/InProcessRender.h"
#include "support/ProcessorFixture.h"

#include "plugin/voice/TilvarVoice.h"

#include <cmath>

namespace
{
using namespace qeltest;

juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

juce::SmoothedValue<float> constantGain (float g)
{
    juce::SmoothedValue<float> gain;
    gain.setCurrentAndTargetValue (g);
    return gain;
}

TEST (DriveStageTest, SilenceStaysExactlyZeroFromTheFirstSample)
{
    DriveStage drive;
    drive.settle();
    for (float g : { 1.0f, 7.0f, 24.0f })
    {
        auto gain = constantGain (g);
        auto buffer = filled (2, 64, 0.0f);
        drive.process (buffer, gain);
        EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "pre-gain " << g;
    }
}

TEST (DriveStageTest, SmallSignalGainMatchesTheSlopeOfTheBiasedTanh)
{
    const double b = DriveStage::voicedBias;
    for (float g : { 1.0f, 24.0f })
    {
        DriveStage drive;
        drive.settle();
        auto gain = constantGain (g);
        auto buffer = filled (1, 4, 1e-5f);
        drive.process (buffer, gain);
        const auto expected = g * (1.0 - std::tanh (b) * std::tanh (b)) / std::tanh ((double) g);
        EXPECT_NEAR (buffer.getSample (0, 3) / 1e-5, expected, expected * 1e-3) << "pre-gain " << g;
    }
    EXPECT_NEAR (1.0 * (1.0 - std::tanh (b) * std::tanh (b)) / std::tanh (1.0), 1.2, 0.05);
}

TEST (DriveStageTest, HugeInputsStayFinite)
{
    DriveStage drive;
    drive.settle();
    auto gain = constantGain (24.0f);
    auto buffer = filled (2, 8, 1.0e6f);
    buffer.setSample (0, 3, -3.0e7f);
    buffer.setSample (1, 5, std::numeric_limits<float>::max());
    drive.process (buffer, gain);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << ", " << i;
}

TEST (DriveStageTest, BothChannelsOfAFrameShareThePreGainDuringARamp)
{
    DriveStage drive;
    drive.settle();
    juce::SmoothedValue<float> gain (1.0f);
    gain.reset (960);
    gain.setTargetValue (24.0f);
    auto buffer = filled (2, 960, 0.0f);
    for (int i = 0; i < 960; ++i)
        buffer.setSample (0, i, 0.3f * (float) std::sin (i * 0.05)), buffer.setSample (1, i, buffer.getSample (0, i));
    drive.process (buffer, gain);
    for (int i = 0; i < 960; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "frame " << i;
    EXPECT_FALSE (gain.isSmoothing());
}

TEST (DriveStageTest, AMonoBufferUsesTheFirstHistorySlotOnly)
{
    DriveStage drive;
    drive.settle();
    const auto untouched = drive.adaaPrevInput[1];
    auto gain = constantGain (2.0f);
    auto buffer = filled (1, 16, 0.5f);
    drive.process (buffer, gain);
    EXPECT_EQ (drive.adaaPrevInput[1], untouched);
    EXPECT_NE (drive.adaaPrevInput[0], untouched);
}

float steadyLevel (float volumeDb)
{
    TilvarProcessor processor;
    setValue (processor, "volume", volumeDb);
    setValue (processor, "attack", 0.001f);
    setValue (processor, "sustain", 1.0f);
    const auto out = renderInProcess (processor, 48000.0, 480, 9600, { { 0, 60, 1.0f } });
    return out.getRMSLevel (0, 4800, 4800);
}

TEST (AudioBlockTest, VolumeScalesTheOutputByItsDecibels)
{
    const auto reference = steadyLevel (0.0f);
    for (float db : { -60.0f, -9.0f, 6.0f })
        EXPECT_NEAR (steadyLevel (db) / reference, std::pow (10.0f, db / 20.0f), 1e-4f * std::pow (10.0f, db / 20.0f))
            << db << " dB";
}

TEST (AudioBlockTest, PublishesTheLargestSampleOfTheLastBlock)
{
    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (processor.levels.outputPeak.load(), buffer.getMagnitude (0, 512));

    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);

    juce::AudioBuffer<float> noChannels (0, 64);
    processor.processBlock (noChannels, midi);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.levels.spareLevel.load(), 0.0f);
    EXPECT_EQ (processor.levels.spareAmount.load(), 0.0f);
}

TEST (AudioBlockTest, ThePeakFallsToZeroOnTheFirstSilentBlockAfterTheLastNote)
{
    TilvarProcessor processor;
    setValue (processor, "attack", 0.001f);
    setValue (processor, "release", 0.001f);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
    processor.processBlock (block, midi);

    // The 1 ms release ends early in this block, which ends in silence.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 16);
    processor.processBlock (block, midi);
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        ASSERT_FALSE (processor.synth.getVoice (i)->isVoiceActive()) << "voice " << i;
    ASSERT_GT (processor.levels.outputPeak.load(), 0.0f);
    ASSERT_TRUE (processor.driveStage.isSettled()) << "the next block would not take the idle path";

    midi.clear();
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);
}

TEST (AudioBlockTest, ClearsWhateverTheHostPassedIn)
{
    TilvarProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    auto buffer = filled (2, 128, 0.7f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

TEST (AudioBlockTest, MonoAndStereoOutputsCarryTheSameSignal)
{
    const auto mono = [] { TilvarProcessor p; return renderInProcess (p, 48000.0, 256, 2048, { { 0, 60, 0.8f } }, 1); }();
    const auto stereo = [] { TilvarProcessor p; return renderInProcess (p, 48000.0, 256, 2048, { { 0, 60, 0.8f } }, 2); }();
    EXPECT_GT (mono.getMagnitude (0, 0, 2048), 0.01f);
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (stereo.getSample (0, i), mono.getSample (0, i)) << "sample " << i;
        ASSERT_EQ (stereo.getSample (1, i), mono.getSample (0, i)) << "sample " << i;
    }
}

TEST (AudioBlockTest, KeyboardNotesSoundInTheNextBlock)
{
    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);

    processor.keyboardState.noteOn (1, 67, 1.0f);
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (midi.isEmpty()); // the keyboard's note is injected into the block's MIDI
}

TEST (AudioBlockTest, TheNinthNoteStealsOneOfEightVoices)
{
    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (int i = 0; i < 9; ++i)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i, 1.0f), 0);
        processor.processBlock (buffer, midi);
    }

    int sounding = 0;
    bool ninthPlays = false;
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
    {
        auto* voice = processor.synth.getVoice (i);
        sounding += voice->isVoiceActive() ? 1 : 0;
        ninthPlays = ninthPlays || voice->getCurrentlyPlayingNote() == 56;
    }
    EXPECT_EQ (processor.synth.getNumVoices(), 8);
    EXPECT_EQ (sounding, 8);
    EXPECT_TRUE (ninthPlays);
}

TEST (AudioBlockTest, ExtremeSettingsProduceOnlyFiniteSamples)
{
    struct Extreme
    {
        bool high;
        double sampleRate;
        int blockSize;
    };
    const Extreme cases[] { { false, 22050.0, 1 }, { true, 22050.0, 8192 }, { true, 44100.0, 1 },
                            { false, 96000.0, 8192 }, { true, 192000.0, 333 }, { false, 192000.0, 64 } };

    for (const auto& c : cases)
    {
        TilvarProcessor processor;
        for (auto* id : parameterIds)
            processor.apvts.getParameter (id)->setValueNotifyingHost (c.high ? 1.0f : 0.0f);
        setValue (processor, "reso", 1.0f);
        setValue (processor, "drive", 1.0f);

        std::vector<NoteEvent> notes;
        for (int n = 0; n < 8; ++n)
            notes.push_back ({ n, 24 + n, 1.0f });
        const auto out = renderInProcess (processor, c.sampleRate, c.blockSize, 16384, notes);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)))
                    << (c.high ? "high" : "low") << " at " << c.sampleRate << ", sample " << i;
    }

    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 0);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);
}

TEST (AudioBlockTest, PreparingAtTheSameRateKeepsNotesAndANewRateStopsThem)
{
    TilvarProcessor processor;
    renderInProcess (processor, 48000.0, 256, 512, { { 0, 60, 1.0f } });
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.synth.getVoice (0)->isVoiceActive());
    processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (processor.synth.getVoice (0)->isVoiceActive());
}
} // namespace

namespace
{
TEST (DriveStageTest, LogCoshMatchesTheLibraryToDoublePrecision)
{
    double worst = 0.0, worstAt = 0.0;
    for (double u = -40.0; u <= 40.0; u += 0.000731)
    {
        const auto expected = std::abs (u) + std::log1p (std::exp (-2.0 * std::abs (u))) - std::log (2.0);
        const auto error = std::abs (DriveStage::logCosh (u) - expected) / std::max (1.0, std::abs (expected));
        if (error > worst)
            worst = error, worstAt = u;
    }
    EXPECT_LT (worst, 1e-15) << "at u = " << worstAt;
    EXPECT_NEAR (DriveStage::logCosh (1000.0), 1000.0 - std::log (2.0), 1e-12);
    EXPECT_EQ (DriveStage::logCosh (0.0), 0.0);
}
} // namespace

namespace
{
TEST (DriveStageTest, SkippingSettledSilenceMatchesShapingIt)
{
    DriveStage shaped, skipped;
    shaped.settle();
    skipped.settle();
    juce::SmoothedValue<float> shapedGain (1.0f), skippedGain (1.0f);
    for (auto* gain : { &shapedGain, &skippedGain })
    {
        gain->reset (960);
        gain->setTargetValue (17.0f);
    }

    auto silence = filled (2, 300, 0.0f);
    shaped.process (silence, shapedGain);
    DriveStage::skipSilence (skippedGain, 300);
    EXPECT_EQ (silence.getMagnitude (0, 300), 0.0f);
    EXPECT_TRUE (shaped.isSettled());

    auto a = filled (2, 900, 0.0f);
    for (int i = 0; i < 900; ++i)
        for (int c = 0; c < 2; ++c)
            a.setSample (c, i, 0.4f * (float) std::sin (i * 0.031 + c));
    juce::AudioBuffer<float> b (a);
    shaped.process (a, shapedGain);
    skipped.process (b, skippedGain);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 900; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
}
} // namespace
