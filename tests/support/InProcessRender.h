// Renders notes through a TilvarProcessor in-process, block by block as a
// host would.
#pragma once

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <vector>

namespace qeltest
{
struct NoteEvent
{
    int sample;
    int note;
    float velocity; // 0 for a note-off
};

// Block sizes follow `blockSizes` call by call, starting over at its end, as a
// host that changes its block size from call to call.
inline juce::AudioBuffer<float> renderInProcess (TilvarProcessor& processor, double sampleRate,
                                                 const std::vector<int>& blockSizes, int numSamples,
                                                 const std::vector<NoteEvent>& notes, int numChannels = 2)
{
    const auto largestBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
    processor.prepareToPlay (sampleRate, largestBlock);
    juce::AudioBuffer<float> output (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, largestBlock);
    juce::MidiBuffer midi;

    for (int start = 0, call = 0; start < numSamples; ++call)
    {
        const auto length = std::min (blockSizes[(size_t) call % blockSizes.size()], numSamples - start);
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
        start += length;
    }
    return output;
}

inline juce::AudioBuffer<float> renderInProcess (TilvarProcessor& processor, double sampleRate, int blockSize,
                                                 int numSamples, const std::vector<NoteEvent>& notes,
                                                 int numChannels = 2)
{
    return renderInProcess (processor, sampleRate, std::vector<int> { blockSize }, numSamples, notes, numChannels);
}
} // namespace qeltest
