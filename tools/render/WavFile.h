// A WAV file that appears at its target only once it is completely written:
// the audio goes to a hidden temporary file beside the target, which is
// renamed over the target at the end and deleted on any failure.
#pragma once

#include "tools/render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qel::render
{
class WavFile
{
public:
    explicit WavFile (const juce::File& target);
    ~WavFile();

    // Creates the temporary file, so an unwritable target fails before any
    // work is done. False, with the reason in `error`, when it cannot.
    bool open (double sampleRate, int numChannels, SampleFormat format, juce::String& error);

    // Writes the audio and moves the file into place.
    bool commit (const juce::AudioBuffer<float>& audio, juce::String& error);

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer; // closed before the temporary file is moved or deleted
};
} // namespace qel::render
