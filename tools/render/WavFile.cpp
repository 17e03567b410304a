// Writes a render as a WAV file, all or nothing.
#include "tools/render/WavFile.h"

namespace qel::render
{
WavFile::WavFile (const juce::File& target) : file (target) {}

bool WavFile::open (double sampleRate, int numChannels, SampleFormat format, juce::String& error)
{
    auto stream = file.open (io::AtomicFile::Folder::mustExist, error);

    if (stream == nullptr)
        return false;

    // JUCE writes 32-bit WAV data as IEEE float.
    const auto bitsPerSample = format == SampleFormat::float32 ? 32 : 24;
#if JUCE_MAJOR_VERSION >= 8
    // The writer takes the stream over only when it can be made.
    std::unique_ptr<juce::OutputStream> output (std::move (stream));
    writer = juce::WavAudioFormat().createWriterFor (output, juce::AudioFormatWriterOptions()
                                                                 .withSampleRate (sampleRate)
                                                                 .withNumChannels (numChannels)
                                                                 .withBitsPerSample (bitsPerSample));
#else
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                          bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
#endif

    if (writer == nullptr)
    {
        error = file.cannotWrite ("no WAV writer for this rate and channel count");
        return false;
    }

    return true;
}

bool WavFile::commit (const juce::AudioBuffer<float>& audio, juce::String& error)
{
    jassert (writer != nullptr);
    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // completes the header and closes the file

    if (! written)
    {
        error = file.cannotWrite();
        return false;
    }

    return file.commit (error);
}
} // namespace qel::render
