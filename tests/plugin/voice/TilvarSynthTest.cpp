// Stealing without allocating must not change which voice a note takes: the
// synthesiser and JUCE's own, fed the same notes, pedal and releases, keep
// the same note in every voice after every block.
#include "plugin/voice/TilvarSynth.h"
#include "support/ProcessorFixture.h"

#include "plugin/voice/TilvarVoice.h"

namespace
{
template <typename Synth>
void fill (Synth& synth, VoiceParams& params)
{
    synth.addSound (new TilvarSound());
    for (int v = 0; v < TilvarProcessor::numVoices; ++v)
        synth.addVoice (new TilvarVoice (params));
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (48000.0);
    for (int v = 0; v < TilvarProcessor::numVoices; ++v)
        dynamic_cast<TilvarVoice&> (*synth.getVoice (v)).prepare (48000.0);
}

TEST (TilvarSynthTest, StealsTheSameVoicesAsJucesOwnRule)
{
    constexpr int blockSize = 64;
    TilvarProcessor processor; // owns the parameters the voices read
    juce::Synthesiser juces;
    TilvarSynth ours;
    fill (juces, processor.voiceParams);
    fill (ours, processor.voiceParams);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (21);
    for (int block = 0; block < 4000; ++block)
    {
        midi.clear();
        // Keys released with and without the pedal, so that held, sustained
        // and releasing voices of every age compete for each steal.
        if (random.nextInt (2) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (16), 0.5f), random.nextInt (blockSize));
        if (random.nextInt (2) == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + random.nextInt (16)), random.nextInt (blockSize));
        if (random.nextInt (12) == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), 0);

        juces.renderNextBlock (buffer, midi, 0, blockSize);
        ours.renderNextBlock (buffer, midi, 0, blockSize);

        for (int v = 0; v < TilvarProcessor::numVoices; ++v)
            ASSERT_EQ (ours.getVoice (v)->getCurrentlyPlayingNote(), juces.getVoice (v)->getCurrentlyPlayingNote())
                << "voice " << v << " after block " << block;
    }
}
} // namespace
