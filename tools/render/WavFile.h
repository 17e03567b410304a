// A WAV file that appears at its target only once it is completely written,
// and not at all if the render fails.
#pragma once

#include "kit/io/AtomicFile.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qel::render
{
class WavFile
{
public:
    explicit WavFile (const juce::File& target);

    // Creates the temporary file, so an unwritable target fails before any
    // work is done. False, with the reason in `error`, when it cannot.
    bool open (double sampleRate, int numChannels, SampleFormat format, juce::String& error);

    // Writes the audio and moves the file into place.
    bool commit (const juce::AudioBuffer<float>& audio, juce::String& error);

private:
    io::AtomicFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer; // declared after file: closed before the file is moved or deleted
};
} // namespace qel::render
