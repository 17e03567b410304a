// Golden renders: short fixed performances whose output is checked in, so a
// refactor or an optimisation cannot change the sound unnoticed. The same
// cases render in-process and through the built bundle.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace qeltest
{
struct GoldenEvent
{
    int sample;
    int note;           // for a note event
    float velocity;     // 0 for a note-off
    const char* paramId; // set for a parameter change, applied before the block holding `sample`
    float value;
};

struct GoldenCase
{
    const char* name;
    const char* description;
    double sampleRate;
    int blockSize;
    int numSamples;
    std::vector<std::pair<const char*, float>> parameters; // in each parameter's own unit
    std::vector<GoldenEvent> events;
};

const std::vector<GoldenCase>& goldenCases();

// Plays a case block by block. setParameter (id, value) sets a parameter in
// its own unit; process (buffer, midi) renders one block in place.
template <typename SetParameter, typename Process>
juce::AudioBuffer<float> renderGolden (const GoldenCase& c, SetParameter&& setParameter, Process&& process)
{
    constexpr int numChannels = 2;
    juce::AudioBuffer<float> output (numChannels, c.numSamples);
    juce::AudioBuffer<float> block (numChannels, c.blockSize);
    juce::MidiBuffer midi;

    for (const auto& [id, value] : c.parameters)
        setParameter (id, value);

    for (int start = 0; start < c.numSamples; start += c.blockSize)
    {
        const auto length = std::min (c.blockSize, c.numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        block.clear();
        midi.clear();

        for (const auto& e : c.events)
        {
            if (e.sample < start || e.sample >= start + length)
                continue;
            if (e.paramId != nullptr)
                setParameter (e.paramId, e.value);
            else if (e.velocity > 0.0f)
                midi.addEvent (juce::MidiMessage::noteOn (1, e.note, e.velocity), e.sample - start);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, e.note), e.sample - start);
        }

        process (block, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }
    return output;
}

juce::File goldenFile (const GoldenCase& c);
juce::AudioBuffer<float> loadGolden (const GoldenCase& c);
void saveGolden (const GoldenCase& c, const juce::AudioBuffer<float>& render);

// How far a rendered sample may lie from the stored one. Every vector path
// gives the stored floats exactly, so a JUCE 7 build must too. A JUCE 8 build
// does not: from the first sample on, about 1 % of each case's samples lie a
// float step or a few away (JUCE 8's parameter classes compare a new value
// with the one they hold approximately where JUCE 7 compares exactly, the
// likely source), so there the renders are held to 1e-5, as all were before.
#if JUCE_MAJOR_VERSION >= 8
constexpr float goldenTolerance = 1.0e-5f;
#else
constexpr float goldenTolerance = 0.0f;
#endif

// Empty when every sample of the two renders lies within goldenTolerance;
// otherwise how many samples lie further and the first of them. Any such
// difference is a change of sound, to be made on purpose by regenerating the
// renders (from a JUCE 7 build).
std::string describeDifference (const juce::AudioBuffer<float>& render, const juce::AudioBuffer<float>& stored);
} // namespace qeltest
