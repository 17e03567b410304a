// The start both editor tools make: their options read, --help answered, the
// X display checked for reading windows back, JUCE started and the plug-in
// loaded; then the tool's own work, with one-line errors throughout.
#pragma once

#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"
#include "tools/snapshot/WindowReader.h"

#include <iostream>

namespace qel::snapshot
{
// The host's scales the editor tools offer, as a host's HiDPI setting goes.
inline constexpr float smallestScale = 0.5f;
inline constexpr float largestScale = 4.0f;
inline const char* const scaleUsage = "  --scale S          the host's scale, given as a VST3 view's content scale or as\n"
                                      "                     LV2's ui:scaleFactor (default: 1)\n";

// Reads --scale's value into `scale`; returns what is wrong with it, or nothing.
inline juce::String readScale (const juce::String& value, float& scale)
{
    scale = value.getFloatValue();

    if (! value.containsOnly ("0123456789.") || scale < smallestScale || scale > largestScale)
        return "--scale needs a number from " + juce::String (smallestScale) + " to " + juce::String (largestScale);

    return {};
}

// `parse (args, options)` returns what is wrong with the arguments or nothing;
// Options has `plugin`, `scale` and `helpRequested`. `work (options, session, reader)`
// returns the exit code.
template <typename Options, typename Parse, typename Work>
int runEditorTool (const char* program, int argc, char** argv, Parse&& parse, const juce::String& usage, Work&& work)
{
    Options options;

    if (const auto problem = parse (juce::StringArray (argv + 1, argc - 1), options); problem.isNotEmpty())
        return qel::tools::fail (program, problem, qel::tools::badUsage);

    if (options.helpRequested)
    {
        std::cout << usage;
        return qel::tools::succeeded;
    }

    const WindowReader reader;

    if (const auto problem = reader.problem(); problem.isNotEmpty())
        return qel::tools::fail (program, problem);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto session = qel::host::PluginSession::open (options.plugin, error);

    if (session == nullptr)
        return qel::tools::fail (program, "cannot load " + options.plugin.getFullPathName() + ": " + error);

    return work (options, *session, reader);
}
} // namespace qel::snapshot
