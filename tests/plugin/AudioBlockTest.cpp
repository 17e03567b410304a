// The audio callback: the volume stage, the published peak, channel layouts,
// keyboard notes and voice stealing.
#include "support/InProcessRender.h"
#include "support/ProcessorFixture.h"
#include "support/TestBuffers.h"


#include <cmath>

namespace
{
using namespace qeltest;

// Renders 9600 samples at 48 kHz in 480-sample blocks. Note 60 plays from sample 0 at full
// velocity. The function returns channel 0's RMS over the second half, samples 4800 to 9599.
float steadyLevel (float volumeDb)
{
    TilvarProcessor processor;
    setValue (processor, "volume", volumeDb);
    setValue (processor, "attack", 0.001f);
    // A 1 ms attack and full sustain make the measured half steady, so it depends only on the
    // volume.
    setValue (processor, "sustain", 1.0f);
    const auto out = renderInProcess (processor, 48000.0, 480, 9600, { { 0, 60, 1.0f } });
    return out.getRMSLevel (0, 4800, 4800);
}

TEST (AudioBlockTest, VolumeScalesTheOutputByItsDecibels)
{
    // The ratio to the 0 dB render should be 10^(dB/20): about 0.001 at -60 dB, 0.3548 at -9 dB
    // and 1.995 at +6 dB. The tolerance is relative to that ratio.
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
    // Compared with exact equality: the published peak is the block's own magnitude, not an
    // approximation of it.
    EXPECT_EQ (processor.levels.outputPeak.load(), buffer.getMagnitude (0, 512));

    // A zero-length block publishes 0 even with a note-on pending.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);

    // With no channels, all three published levels drop to 0, including the odd-named spareLevel
    // and spareAmount.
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
    // The note-off at sample 16, with a 1 ms release of 48 samples, leaves the rest of the block
    // silent.
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 16);
    processor.processBlock (block, midi);
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        ASSERT_FALSE (processor.synth.getVoice (i)->isVoiceActive()) << "voice " << i;
    // This block still held signal before the release ended, so its peak is above 0.
    ASSERT_GT (processor.levels.outputPeak.load(), 0.0f);
    ASSERT_TRUE (processor.driveStage.isSettled()) << "the next block would not take the idle path";

    midi.clear();
    // The third block has no voices and a settled drive stage, so both its samples and its peak
    // are exactly 0.
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (processor.levels.outputPeak.load(), 0.0f);
}

TEST (AudioBlockTest, ClearsWhateverTheHostPassedIn)
{
    TilvarProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    // The host buffer is filled with 0.7, and with no notes the processor must leave only zeros.
    auto buffer = filled (2, 128, 0.7f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

TEST (AudioBlockTest, MonoAndStereoOutputsCarryTheSameSignal)
{
    // Each render is an immediately invoked lambda with its own processor. The last argument is
    // the channel count.
    const auto mono = [] { TilvarProcessor p; return renderInProcess (p, 48000.0, 256, 2048, { { 0, 60, 0.8f } }, 1); }();
    const auto stereo = [] { TilvarProcessor p; return renderInProcess (p, 48000.0, 256, 2048, { { 0, 60, 0.8f } }, 2); }();
    EXPECT_GT (mono.getMagnitude (0, 0, 2048), 0.01f);
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (stereo.getSample (0, i), mono.getSample (0, i)) << "sample " << i;
        // Both stereo channels equal the mono channel sample for sample.
        ASSERT_EQ (stereo.getSample (1, i), mono.getSample (0, i)) << "sample " << i;
    }
}

TEST (AudioBlockTest, KeyboardNotesSoundInTheNextBlock)
{
    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The first block has no keyboard note and must be silent.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);

    processor.keyboardState.noteOn (1, 67, 1.0f);
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    // processBlock adds the keyboard's held note to the block's MIDI, so the passed buffer is no
    // longer empty.
    EXPECT_FALSE (midi.isEmpty()); // the keyboard's note is injected into the block's MIDI
}

TEST (AudioBlockTest, TheNinthNoteStealsOneOfEightVoices)
{
    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // Notes 48 to 56 arrive one per block, so note 56 is the ninth.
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
    // There are eight voices, all still sounding, and one of them now plays the ninth note.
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
        // Every parameter is set to its normalised bottom or top. Resonance and drive are then set
        // to full in both cases.
        for (auto* id : parameterIds)
            processor.apvts.getParameter (id)->setValueNotifyingHost (c.high ? 1.0f : 0.0f);
        setValue (processor, "reso", 1.0f);
        setValue (processor, "drive", 1.0f);

        std::vector<NoteEvent> notes;
        // Eight simultaneous notes, from 24 up to 31 and one sample apart, occupy every voice at
        // once.
        for (int n = 0; n < 8; ++n)
            notes.push_back ({ n, 24 + n, 1.0f });
        const auto out = renderInProcess (processor, c.sampleRate, c.blockSize, 16384, notes);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)))
                    << (c.high ? "high" : "low") << " at " << c.sampleRate << ", sample " << i;
    }

    TilvarProcessor processor;
    // Preparing with a block size of 0 and passing an empty buffer carrying a note-on must still
    // publish a zero peak.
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
    // After this render, voice 0 is still holding note 60, since no note-off was sent.
    renderInProcess (processor, 48000.0, 256, 512, { { 0, 60, 1.0f } });
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.synth.getVoice (0)->isVoiceActive());
    // Re-preparing at a different rate stops the held voice. Re-preparing at the same rate did
    // not.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (processor.synth.getVoice (0)->isVoiceActive());
}
} // namespace
