// The synthesiser's own choices must not change what JUCE's would give:
// stealing without allocating keeps the same note in every voice, and the
// voices rendered together in lanes add up to exactly the voices rendered one
// by one.
#include "plugin/voice/TilvarSynth.h"
#include "support/ProcessorFixture.h"
#include "support/VoicePatch.h"

#include "plugin/Params.h"
#include "plugin/voice/TilvarVoice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

template <typename Synth>
void fill (Synth& synth, VoiceParams& params, int numVoices = TilvarProcessor::numVoices)
{
    synth.addSound (new TilvarSound());
    for (int v = 0; v < numVoices; ++v)
        synth.addVoice (new TilvarVoice (params));
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (sampleRate);
    for (int v = 0; v < numVoices; ++v)
        dynamic_cast<TilvarVoice&> (*synth.getVoice (v)).prepare (sampleRate);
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

// juce::Synthesiser's rendering: each voice's own renderNextBlock, voice
// after voice.
struct VoiceByVoiceSynth : TilvarSynth
{
    using TilvarSynth::renderVoices;

    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
    }
};

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

struct LaneCase
{
    const char* what;
    int numVoices, numNotes, numChannels;
    float reso, decay, sustain, release;
    // The blend and its LFO; notes rise from firstNote by noteStep.
    float tilvar = qeltest::tableDefault (Params::ID::tilvar), motion = qeltest::tableDefault (Params::ID::motion),
          rate = qeltest::tableDefault (Params::ID::rate);
    int firstNote = 45, noteStep = 5;
};

TEST (TilvarSynthTest, LanesAddUpToTheVoicesOneByOne)
{
    // Sustain 0 with short times ends notes while later ones still sound; a
    // release of 2 ms ends them within a block of their note-off. A fast,
    // deep LFO moves each voice across the engines on its own, so at any
    // moment the lanes hear different engines, and the high notes take the
    // saws' and partials' largest increments.
    const LaneCase cases[] {
        { "one voice", 8, 1, 2, 0.15f, 0.4f, 0.8f, 0.5f },
        { "three voices at low resonance", 8, 3, 2, 0.0f, 0.4f, 0.8f, 0.5f },
        { "three voices at high resonance", 8, 3, 2, 0.95f, 0.4f, 0.8f, 0.5f },
        { "eight short notes ending mid-span", 8, 8, 2, 0.6f, 0.01f, 0.0f, 0.002f },
        { "eleven notes stealing from eight voices", 8, 11, 2, 0.3f, 0.05f, 0.5f, 0.002f },
        { "twelve voices, two sets of lanes, mono", 12, 12, 1, 0.8f, 0.02f, 0.3f, 0.01f },
        { "eight voices swept across every engine", 8, 8, 2, 0.3f, 0.4f, 0.8f, 0.5f, 0.5f, 1.0f, 8.0f },
        { "high notes on the wavetable and the partials", 8, 8, 2, 0.3f, 0.4f, 0.8f, 0.5f, 0.8f, 0.6f, 3.0f, 92, 4 },
        { "resting exactly on the additive engine", 8, 5, 2, 0.3f, 0.4f, 0.8f, 0.5f, 1.0f, 0.0f },
        { "resting exactly on the VA engine", 8, 5, 2, 0.3f, 0.4f, 0.8f, 0.5f, 0.0f, 0.0f },
    };
    constexpr int blockSize = 256;
    constexpr int numBlocks = 40;

    for (const auto& c : cases)
    {
        TilvarProcessor processor; // owns the parameters the voices read
        qeltest::setValue (processor, Params::ID::reso, c.reso);
        qeltest::setValue (processor, Params::ID::attack, 0.001f);
        qeltest::setValue (processor, Params::ID::decay, c.decay);
        qeltest::setValue (processor, Params::ID::sustain, c.sustain);
        qeltest::setValue (processor, Params::ID::release, c.release);
        qeltest::setValue (processor, Params::ID::tilvar, c.tilvar);
        qeltest::setValue (processor, Params::ID::motion, c.motion);
        qeltest::setValue (processor, Params::ID::rate, c.rate);
        TilvarSynth lanes;
        VoiceByVoiceSynth oneByOne;
        fill (lanes, processor.voiceParams, c.numVoices);
        fill (oneByOne, processor.voiceParams, c.numVoices);

        // Notes start and end at odd places inside blocks, overlapping.
        std::vector<std::pair<int, juce::MidiMessage>> events;
        for (int i = 0; i < c.numNotes; ++i)
        {
            const auto note = c.firstNote + c.noteStep * i;
            const auto start = 37 + 211 * i;
            events.emplace_back (start, juce::MidiMessage::noteOn (1, note, 0.3f + 0.06f * (float) i));
            events.emplace_back (start + 2900 + 97 * i, juce::MidiMessage::noteOff (1, note));
        }

        juce::AudioBuffer<float> laneOut (c.numChannels, blockSize), voiceOut (c.numChannels, blockSize);
        float peak = 0.0f;
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            for (const auto& [at, message] : events)
                if (at / blockSize == block)
                    midi.addEvent (message, at % blockSize);

            laneOut.clear();
            voiceOut.clear();
            lanes.renderNextBlock (laneOut, midi, 0, blockSize);
            oneByOne.renderNextBlock (voiceOut, midi, 0, blockSize);

            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (bitsOf (laneOut.getSample (ch, i)), bitsOf (voiceOut.getSample (ch, i)))
                        << c.what << ": " << laneOut.getSample (ch, i) << " against " << voiceOut.getSample (ch, i)
                        << ", channel " << ch << ", sample " << block * blockSize + i;
            for (int v = 0; v < c.numVoices; ++v)
                ASSERT_EQ (lanes.getVoice (v)->isVoiceActive(), oneByOne.getVoice (v)->isVoiceActive())
                    << c.what << ": voice " << v << " after block " << block;
            peak = std::max (peak, voiceOut.getMagnitude (0, blockSize));
        }
        EXPECT_GT (peak, 0.01f) << c.what;
    }
}
} // namespace
