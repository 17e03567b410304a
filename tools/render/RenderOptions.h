// The render command's options and the parser that turns its arguments into
// them, or into one line that says what is wrong.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qel::render
{
enum class SampleFormat
{
    int24,
    float32
};

struct ParameterSetting
{
    juce::String id;
    float value = 0.0f; // in the parameter's own unit
};

struct RenderOptions
{
    juce::File plugin;     // a VST3 or an LV2 bundle
    juce::String pluginUri; // an installed LV2 plug-in, named by its URI instead of a bundle
    juce::File midiFile;  // none: the built-in demo phrase
    juce::String preset;  // a program's name or index, or a user preset's name; empty keeps the start-up values
    juce::File presetFile; // a user preset given by its file instead
    std::vector<ParameterSetting> parameters; // applied in order, after the preset
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    SampleFormat format = SampleFormat::int24;
    double tailSeconds = 2.0; // rendered after the last MIDI event, for the release
    juce::File output;
};

struct ParseResult
{
    RenderOptions options;
    juce::String error; // empty when the arguments are good
    bool helpRequested = false;
};

// Reads the arguments after the program name. Relative paths are taken from
// `workingDirectory`; without --plugin the options name `defaultPlugin`.
ParseResult parse (const juce::StringArray& args, const juce::File& defaultPlugin, const juce::File& workingDirectory);

juce::String usage();
} // namespace qel::render
