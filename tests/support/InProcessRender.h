// Renders notes through a TilvarProcessor in-process, block by block as a
// host would.
#pragma once

#include "plugin/PluginProcessor.h"

namespace qeltest
{
struct NoteEvent
{
    int sample;
    int note;
    float velocity; // 0 for a note-off
};

inline juce::AudioBuffer<float> renderInProcess (TilvarProcessor& processor, double sampleRate, int blockSize,
                                                 int numSamples, const std::vector<NoteEvent>& notes,
                                                 int numChannels = 2)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> output (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        midi.clear();
        for (const auto& e : notes)
            if (e.sample >= start && e.sample < start + length)
                midi.addEvent (e.velocity > 0.0f ? juce::MidiMessage::noteOn (1, e.note, e.velocity)
                                                 : juce::MidiMessage::noteOff (1, e.note),
                               e.sample - start);
        processor.processBlock (block, midi);
        for (int c = 0; c < numChannels; ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }
    return output;
}
} // namespace qeltest
