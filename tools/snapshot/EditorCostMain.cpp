// tilvar-editor-cost: what an open editor costs the host it runs in. Loads a
// VST3 bundle (by default this build's), keeps an audio thread rendering in
// real time and prints the host process's CPU time per second of wall time:
// with the editor closed, open and idle, and open while a chord plays and its
// meter moves. The editor opens as tilvar-snapshot opens it. A benchmark, run
// by hand on an X display.
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"
#include "tools/snapshot/Chord.h"
#include "tools/snapshot/EditorCapture.h"
#include "tools/snapshot/EditorTool.h"

#include <sys/resource.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
constexpr const char* program = "tilvar-editor-cost";
// Lets the editor finish its first paints, or the meter reach the chord.
constexpr double settleMilliseconds = 1500.0;

struct Options
{
    juce::File plugin;
    float scale = 1.0f;
    double seconds = 5.0;
    int runs = 5;
    bool helpRequested = false;
};

juce::String usage()
{
    return "usage: tilvar-editor-cost [options]\n"
           "Measures the host process's CPU time per second with a VST3 plug-in's editor\n"
           "closed, open and idle, and open while a chord plays. Needs an X display.\n"
           "\n"
           "  --plugin PATH      the VST3 bundle (default: this build's QEL TILVAR)\n"
           "  --seconds S        length of one run (default: 5)\n"
           "  --runs N           runs of each case; medians are printed (default: 5)\n"
         + juce::String (qel::snapshot::scaleUsage);
}

// Reads the arguments after the program name; returns what is wrong with them, or nothing.
juce::String parse (const juce::StringArray& args, Options& options)
{
    const auto arguments = qel::tools::readArguments (args, { { "--plugin", true }, { "--seconds", true }, { "--runs", true },
                                                              { "--scale", true } });
    options.plugin = qel::tools::defaultBundle();
    options.helpRequested = arguments.helpRequested;
    juce::String scaleProblem;

    for (const auto& [option, value] : arguments.given)
    {
        if (option == "--plugin")
            options.plugin = qel::tools::bundleAt (value);
        else if (option == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (option == "--runs")
            options.runs = value.getIntValue();
        else
            scaleProblem = qel::snapshot::readScale (value, options.scale);
    }

    if (arguments.error.isNotEmpty())
        return arguments.error;

    if (options.seconds <= 0.0 || options.runs < 1)
        return "--seconds and --runs need positive values";

    return scaleProblem;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

struct Run
{
    double process = 0.0;     // % of a core
    double audioThread = 0.0; // % of a core
};

// One run: the process's and the audio thread's CPU time over the wall time.
Run measureRun (const qel::snapshot::ChordPlayer& player, double seconds)
{
    qel::snapshot::runMessageLoopFor (settleMilliseconds);

    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto processStart = processCpuSeconds();
    const auto audioStart = player.cpuSeconds();

    qel::snapshot::runMessageLoopFor (seconds * 1000.0);

    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return { 100.0 * (processCpuSeconds() - processStart) / wall, 100.0 * (player.cpuSeconds() - audioStart) / wall };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

juce::String percent (double value, int width)
{
    return (juce::String (value, 2) + " %").paddedLeft (' ', width);
}

void print (const juce::String& name, const std::vector<Run>& runs)
{
    std::vector<double> process, audio, rest;
    juce::String each;
    for (const auto& run : runs)
    {
        process.push_back (run.process);
        audio.push_back (run.audioThread);
        rest.push_back (run.process - run.audioThread);
        each << " " << juce::String (run.process, 2);
    }

    std::cout << name.paddedRight (' ', 22) << percent (median (process), 9) << percent (median (audio), 14)
              << percent (median (rest), 13) << "   runs:" << each << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    return qel::snapshot::runEditorTool<Options> (
        program, argc, argv, parse, usage(),
        [] (const Options& options, qel::host::PluginSession& session, const qel::snapshot::WindowReader& reader)
        {
            std::cout << "CPU time per second of wall time, % of a core, medians of " << options.runs << " runs of "
                      << options.seconds << " s\n\n"
                      << juce::String().paddedRight (' ', 22) << "  process  audio thread  all the rest" << std::endl;

            // Round by round, so that whatever else the machine runs weighs on every case alike.
            std::vector<Run> closed, open, playing;
            qel::snapshot::ChordPlayer player (session);

            for (int round = 0; round < options.runs; ++round)
            {
                closed.push_back (measureRun (player, options.seconds));

                juce::String error;
                const auto editor = qel::snapshot::showEditor (session.plugin(), reader, options.scale, error);
                if (editor == nullptr)
                    return qel::tools::fail (program, error);

                open.push_back (measureRun (player, options.seconds));
                player.setPlaying (true);
                playing.push_back (measureRun (player, options.seconds));
                player.setPlaying (false);
            }

            print ("editor closed, silent", closed);
            print ("editor open, silent", open);
            print ("editor open, chord", playing);
            return 0;
        });
}
