// Parses the render command's arguments: every number is checked whole, so a
// typo fails loudly instead of rendering something else.
#include "tools/render/RenderOptions.h"

#include "kit/ExactlyEqual.h"
#include "plugin/presets/PresetFile.h"
#include "tools/common/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qel::render
{
namespace
{
// The limits are inclusive: sample rates in Hz, the block size in samples and the tail in seconds.
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;
constexpr int largestBlock = 16384;
constexpr double longestTail = 600.0;

// The whole text as one finite number, or nothing.
std::optional<double> toNumber (const juce::String& text)
{
    // strtod would skip leading whitespace without complaint, so whitespace is rejected here.
    if (text.isEmpty() || juce::CharacterFunctions::isWhitespace (text[0]))
        return std::nullopt;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    // errno is cleared so that an ERANGE seen below comes from this call alone; for example,
    // "1e999" fails.
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The end pointer must reach the last byte, so "48k" or "12 " fails. isfinite rejects "inf"
    // and "nan", which strtod accepts.
    if (errno != 0 || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<double> toNumberWithin (const juce::String& text, double lowest, double highest)
{
    const auto value = toNumber (text);
    return value && *value >= lowest && *value <= highest ? value : std::nullopt;
}

// The range is checked on the double before the cast to int, so the cast cannot overflow. "512.0"
// is read as 512, and "512.5" fails.
std::optional<int> toWholeNumberWithin (const juce::String& text, int lowest, int highest)
{
    const auto value = toNumberWithin (text, lowest, highest);
    return value && qel::exactlyEqual (*value, std::floor (*value)) ? std::optional<int> ((int) *value) : std::nullopt;
}

// An LV2 plug-in's name (http://..., urn:...) rather than a path.
bool isUri (const juce::String& text)
{
    return text.contains ("://") || text.startsWithIgnoreCase ("urn:");
}

juce::String quoted (const juce::String& text)
{
    return "'" + text + "'";
}

// Reads one known option and its value into the options; returns an error or nothing.
juce::String apply (const juce::String& option, const juce::String& value, RenderOptions& options,
                    const juce::File& workingDirectory)
{
    // For --plugin, the URI test comes first; anything else is taken as a path from the working
    // directory. Since renderToFile prefers a non-empty pluginUri, a URI given once wins over any
    // bundle path.
    if (option == "--plugin" && isUri (value))
        options.pluginUri = value;
    else if (option == "--plugin")
        options.plugin = workingDirectory.getChildFile (value);
    else if (option == "--midi")
        options.midiFile = workingDirectory.getChildFile (value);
    else if (option == "--out")
        options.output = workingDirectory.getChildFile (value);
    else if (option == "--preset" && (value.containsChar ('/') || value.endsWith (PresetFile::extension)))
        options.presetFile = workingDirectory.getChildFile (value);
    else if (option == "--preset")
        options.preset = value;
    else if (option == "--set")
    {
        // Only the id is trimmed, so "cutoff= 1200" fails on the leading space. The '=' and id
        // check comes first, so a value without '=' gets the ID=VALUE message rather than the
        // not-a-number one.
        const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto number = toNumber (value.fromFirstOccurrenceOf ("=", false, false));

        if (id.isEmpty() || ! value.containsChar ('='))
            return "--set expects ID=VALUE, got " + quoted (value);
        if (! number)
            return "--set " + id + ": " + quoted (value.fromFirstOccurrenceOf ("=", false, false)) + " is not a number";

        // Every --set is appended, so repeats are all applied in the order given.
        options.parameters.push_back ({ id, (float) *number });
    }
    else if (option == "--rate")
    {
        const auto rate = toNumberWithin (value, lowestSampleRate, highestSampleRate);
        if (! rate)
            return "--rate: " + quoted (value) + " is not a sample rate from 8000 to 384000 Hz";
        options.sampleRate = *rate;
    }
    else if (option == "--block")
    {
        const auto block = toWholeNumberWithin (value, 1, largestBlock);
        if (! block)
            return "--block: " + quoted (value) + " is not a block size from 1 to " + juce::String (largestBlock) + " samples";
        options.blockSize = *block;
    }
    else if (option == "--channels")
    {
        const auto channels = toWholeNumberWithin (value, 1, 2);
        if (! channels)
            return "--channels: " + quoted (value) + " is neither 1 (mono) nor 2 (stereo)";
        options.numChannels = *channels;
    }
    else if (option == "--format")
    {
        if (value != "24" && value != "float")
            return "--format: " + quoted (value) + " is neither 24 (24-bit integer) nor float (32-bit float)";
        options.format = value == "24" ? SampleFormat::int24 : SampleFormat::float32;
    }
    else
    {
        // readArguments passes only the listed options, so once every other option has been
        // tested, --tail is the only one that can reach here.
        jassert (option == "--tail");
        const auto tail = toNumberWithin (value, 0.0, longestTail);
        if (! tail)
            return "--tail: " + quoted (value) + " is not a length from 0 to 600 seconds";
        options.tailSeconds = *tail;
    }

    return {};
}
} // namespace

ParseResult parse (const juce::StringArray& args, const juce::File& defaultPlugin, const juce::File& workingDirectory)
{
    const auto arguments = tools::readArguments (args, { { "--plugin", true }, { "--midi", true }, { "--out", true },
                                                         { "--preset", true }, { "--set", true }, { "--rate", true },
                                                         { "--block", true }, { "--channels", true },
                                                         { "--format", true }, { "--tail", true } });
    ParseResult result;
    result.options.plugin = defaultPlugin;
    result.helpRequested = arguments.helpRequested;
    // When readArguments has already failed, the loop below never runs and its error is returned.
    result.error = arguments.error;

    // Help returns before any value is checked, so it wins even when other arguments are bad.
    if (result.helpRequested)
        return result;

    // The loop stops at the first bad option, and the ones after it are not read. Repeating a
    // single-valued option keeps the last value.
    for (auto given = arguments.given.begin(); given != arguments.given.end() && result.error.isEmpty(); ++given)
        result.error = apply (given->first, given->second, result.options, workingDirectory);

    // The missing --out is only reported when no earlier error was found.
    if (result.error.isEmpty() && result.options.output == juce::File())
        result.error = "no output file: give --out FILE.wav";

    return result;
}

juce::String usage()
{
    return "usage: tilvar-render --out FILE.wav [options]\n"
           "Plays a MIDI file, or a short demo phrase, through a VST3 or LV2 plug-in and writes a WAV file.\n"
           "\n"
           "  --plugin PATH|URI  a VST3 bundle, an LV2 bundle or an installed LV2 plug-in's URI\n"
           "                     (default: this build's QEL TILVAR VST3)\n"
           "  --midi FILE        a standard MIDI file to play (default: the built-in demo phrase)\n"
           "  --preset NAME|N|FILE  a factory preset by name or by index from 0, a preset of\n"
           "                     yours by name, or a preset file (a path with / or ending .tilvar)\n"
           "  --set ID=VALUE     a parameter in its own unit, e.g. cutoff=1200 (Hz); repeatable\n"
           "  --rate HZ          sample rate (default 48000)\n"
           "  --block SAMPLES    block size (default 512)\n"
           "  --channels 1|2     mono or stereo output (default 2)\n"
           "  --format 24|float  24-bit integer or 32-bit float WAV (default 24)\n"
           "  --tail SECONDS     time rendered after the last MIDI event (default 2)\n"
           "  --out FILE.wav     where to write; nothing is left there if the render fails\n";
}
} // namespace qel::render
