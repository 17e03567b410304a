// Audio buffers for tests.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qeltest
{
inline juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    // The constructor leaves the samples undefined, so the fill below is what gives them a known
    // value.
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}
} // namespace qeltest
