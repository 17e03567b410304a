// tilvar-render: plays a MIDI file or the demo phrase through a VST3 or LV2 plug-in
// (by default this build's) into a WAV file, and prints one summary line.
#include "tools/common/CommandLine.h"
#include "tools/render/Render.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
constexpr const char* program = "tilvar-render";

// Renders shorter than this finish before a bar would be worth drawing.
constexpr double secondsBeforeProgressBar = 0.5;
constexpr int progressBarWidth = 40;

// A bar on stderr, drawn over itself, only when someone watches a terminal.
qel::render::Progress progressBar()
{
    if (isatty (STDERR_FILENO) == 0)
        return {};

    return [lastPercent = -1] (double fraction, double wallSeconds) mutable
    {
        const auto percent = juce::roundToInt (fraction * 100.0);

        if (wallSeconds < secondsBeforeProgressBar || percent == lastPercent)
            return;

        lastPercent = percent;
        const auto filled = juce::roundToInt (fraction * progressBarWidth);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (progressBarWidth - filled), '.')
                  << "] " << percent << "%" << (percent == 100 ? "\r\033[K" : "") << std::flush;
    };
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto parsed = qel::render::parse (args, qel::tools::defaultBundle(), juce::File::getCurrentWorkingDirectory());

    if (parsed.helpRequested)
    {
        std::cout << qel::render::usage();
        return 0;
    }

    if (parsed.error.isNotEmpty())
        return qel::tools::fail (program, parsed.error, qel::tools::badUsage);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    const auto summary = qel::render::renderToFile (parsed.options, progressBar(), error);

    if (! summary)
        return qel::tools::fail (program, error);

    std::cout << qel::render::toText (*summary) << std::endl;
    return 0;
}
