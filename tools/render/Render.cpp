// The render: a performance played through a hosted plug-in into a WAV file.
#include "tools/render/Render.h"
#include "tools/render/WavFile.h"

#include "plugin/presets/PresetFolder.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace qel::render
{
namespace
{
// This clock counts only the calling thread's CPU time, so any work a plug-in hands to other
// threads is left out of the figure.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// A steady clock cannot jump when the system clock is set; only differences between two readings
// are used.
double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Lists the programs for the unknown-preset error in the form "0 'A', 1 'B'", or "none" when the
// plug-in has no programs.
juce::String programNames (host::PluginSession& session)
{
    juce::StringArray names;

    for (int i = 0; i < session.plugin().getNumPrograms(); ++i)
        names.add (juce::String (i) + " '" + session.plugin().getProgramName (i) + "'");

    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

// gainToDecibels gives -infinity for silence here, and that is printed as "-inf" rather than as a
// formatted number.
juce::String decibelText (float decibels)
{
    return std::isinf (decibels) ? juce::String ("-inf") : juce::String (decibels, 1);
}

// A default-constructed File means no --midi was given, so the demo phrase plays.
std::optional<Performance> performanceFor (const RenderOptions& options, juce::String& error)
{
    if (options.midiFile == juce::File())
        return demoPhrase (options.tailSeconds);

    return readMidiFile (options.midiFile, options.tailSeconds, error);
}

// A user preset sets every parameter, as loading it in the editor does.
bool applyUserPreset (host::PluginSession& session, const PresetFile::Preset& preset, juce::String& error)
{
    // The values are read in the same order as Params::table, so a preset's i-th value goes to the
    // table's i-th id. A failure stops the loop, and the parameters set before it keep their new
    // values.
    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        if (! session.setParameter (Params::table[i].id, preset.values[i]))
        {
            error = "the plug-in has no parameter '" + juce::String (Params::table[i].id) + "' for the preset";
            return false;
        }
    }

    return true;
}

// The lookup order is: a preset file if one was given, then a plug-in program by name or index,
// then a user preset of that name in the preset folder.
bool applyPreset (host::PluginSession& session, const RenderOptions& options, juce::String& error)
{
    if (options.presetFile != juce::File())
    {
        const auto preset = PresetFile::read (options.presetFile, error);
        if (! preset)
            error = "cannot load preset file " + options.presetFile.getFullPathName() + ": " + error;
        return preset && applyUserPreset (session, *preset, error);
    }

    // findProgram returns a negative index when no program matches, and then the search moves on
    // to the user presets.
    if (const auto index = session.findProgram (options.preset); index >= 0)
    {
        session.selectProgram (index);
        return true;
    }

    const PresetFolder folder;
    const auto name = folder.find (options.preset);
    if (name.isEmpty())
    {
        error = "unknown preset '" + options.preset + "'; the plug-in has " + programNames (session) + ", and "
                + folder.location().getFullPathName() + " holds no preset of that name";
        return false;
    }

    const auto preset = folder.load (name, error);
    return preset && applyUserPreset (session, *preset, error);
}

// Preset first, then the parameters on top, as a user would set them.
bool applySettings (host::PluginSession& session, const RenderOptions& options, juce::String& error)
{
    // The parameters are set after the preset, so a --set overrides the preset's value for the
    // same id.
    if ((options.preset.isNotEmpty() || options.presetFile != juce::File()) && ! applyPreset (session, options, error))
        return false;

    for (const auto& [id, value] : options.parameters)
    {
        if (! session.setParameter (id, value))
        {
            error = "unknown parameter '" + id + "'";
            return false;
        }
    }

    return true;
}
} // namespace

// The caller must have prepared the session at this rate and block size, with at least
// `numChannels` buffer channels; the jassert below checks the prepared state and the channel
// count.
Rendered play (host::PluginSession& session, const Performance& performance, double sampleRate, int blockSize,
               int numChannels, const Progress& progress)
{
    jassert (session.isPrepared() && numChannels <= session.numBufferChannels());

    // The sample count is rounded up, so the last block may be short. For example, 20 s at 48000
    // Hz is 960000 samples, which is exactly 1875 blocks of 512; 1000 samples would be one block
    // of 512 and one of 488.
    const auto numSamples = (int) std::ceil (performance.lengthSeconds * sampleRate);
    Rendered result { juce::AudioBuffer<float> (numChannels, numSamples) };
    // The work block holds every channel the session uses, even when only the first `numChannels`
    // are kept afterwards.
    juce::AudioBuffer<float> block (session.numBufferChannels(), blockSize);
    juce::MidiBuffer midi;
    const auto& events = performance.events;
    int nextEvent = 0;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        // The arguments are: no old content kept, no extra clearing, and no reallocation, so
        // shrinking for a short last block does not allocate.
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();
        midi.clear();

        // nextEvent carries over from block to block, and because the events are in time order the
        // scan stops at the first event that falls beyond this block. For example, at 48000 Hz an
        // event at 0.0107 s rounds to sample 514 and lands at offset 2 of the block starting at
        // 512.
        for (; nextEvent < events.getNumEvents(); ++nextEvent)
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            const auto position = juce::roundToInt (message.getTimeStamp() * sampleRate);

            if (position >= start + length)
                break;

            // Events before this block were already taken by earlier blocks, so the clamp only
            // moves a negative timestamp to the first sample of the first block.
            midi.addEvent (message, std::max (0, position - start));
        }

        // Only the process call is timed; gathering MIDI and copying audio stay out of both
        // figures.
        const auto wallBefore = wallSeconds();
        const auto cpuBefore = threadCpuSeconds();
        session.process (block, midi);
        result.cpuSeconds += threadCpuSeconds() - cpuBefore;
        result.wallSeconds += wallSeconds() - wallBefore;

        for (int channel = 0; channel < numChannels; ++channel)
            result.audio.copyFrom (channel, start, block, channel, 0, length);

        // The fraction reaches exactly 1.0 on the last block.
        if (progress)
            progress ((double) (start + length) / numSamples, result.wallSeconds);
    }

    return result;
}

// The peak is the largest magnitude over all channels; the RMS is taken over every sample of every
// channel together.
Levels measureLevels (const juce::AudioBuffer<float>& audio)
{
    constexpr auto silence = -std::numeric_limits<float>::infinity();
    double sumOfSquares = 0.0;
    float peak = 0.0f;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));

        const auto* samples = audio.getReadPointer (channel);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            sumOfSquares += (double) samples[i] * samples[i];
    }

    // With an empty buffer the sum is 0 and the divisor is 1, so the RMS is 0 and reads as -inf dB
    // instead of dividing by zero.
    const auto numValues = std::max (1, audio.getNumChannels() * audio.getNumSamples());
    const auto rms = (float) std::sqrt (sumOfSquares / numValues);
    return { juce::Decibels::gainToDecibels (peak, silence), juce::Decibels::gainToDecibels (rms, silence) };
}

// The WAV file is opened before the plug-in is loaded, so an output that cannot be written fails
// before the load, and nothing is committed until the render has succeeded.
std::optional<RenderSummary> renderToFile (const RenderOptions& options, const Progress& progress, juce::String& error)
{
    const auto performance = performanceFor (options, error);

    if (! performance)
        return std::nullopt;

    WavFile wav (options.output);

    if (! wav.open (options.sampleRate, options.numChannels, options.format, error))
        return std::nullopt;

    auto session = options.pluginUri.isNotEmpty() ? host::PluginSession::openLv2 (options.pluginUri, error)
                                                   : host::PluginSession::open (options.plugin, error);

    if (session == nullptr)
    {
        error = "cannot load plug-in "
              + (options.pluginUri.isNotEmpty() ? options.pluginUri : options.plugin.getFullPathName()) + ": " + error;
        return std::nullopt;
    }

    // The output layout is set before prepare, and the settings are applied after it.
    if (! session->setOutputChannels (options.numChannels))
    {
        error = "the plug-in refuses a " + juce::String (options.numChannels == 1 ? "mono" : "stereo") + " output";
        return std::nullopt;
    }

    session->prepare (options.sampleRate, options.blockSize);

    if (! applySettings (*session, options, error))
        return std::nullopt;

    const auto rendered = play (*session, *performance, options.sampleRate, options.blockSize, options.numChannels, progress);

    if (! wav.commit (rendered.audio, error))
        return std::nullopt;

    // The length comes from the sample count, so it includes the rounding up in play.
    const auto seconds = rendered.audio.getNumSamples() / options.sampleRate;
    // The smallest positive double keeps the division finite when no processing time was measured.
    // For example, 10 s of audio in 0.5 s of processing gives 20x.
    return RenderSummary { options.output, seconds, measureLevels (rendered.audio),
                           seconds / std::max (rendered.wallSeconds, std::numeric_limits<double>::min()) };
}

juce::String toText (const RenderSummary& summary)
{
    return "wrote " + summary.output.getFullPathName() + ": " + juce::String (summary.seconds, 2) + " s, peak "
           + decibelText (summary.levels.peakDb) + " dBFS, RMS " + decibelText (summary.levels.rmsDb) + " dBFS, "
           + juce::String (summary.realTimeFactor, 1) + "x real time";
}
} // namespace qel::render
