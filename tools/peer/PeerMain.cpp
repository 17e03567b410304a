// tilvar-peer: what QEL TILVAR costs next to its peers, Debian's LV2
// synthesisers. Every instrument plays the same held chord, eight notes or
// the first few of them, at the same rate and block size in this one host
// process; each one's CPU time inside its process calls is printed per
// second of audio and per voice-sample, and per voice-sample above the same
// instrument's silence, the least of several runs. A benchmark, run by hand.
#include "tools/common/CommandLine.h"
#include "tools/render/Render.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
constexpr const char* program = "tilvar-peer";
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 20.0;
constexpr int numChannels = 2;
constexpr int numRuns = 9;
const std::vector<int> chordNotes { 48, 52, 55, 59, 62, 64, 67, 71 };

struct Peer
{
    const char* name;
    const char* uri;
    const char* package;
};

// Each is measured where its package is installed and reported missing
// otherwise; scripts/bench.sh installs them all.
constexpr Peer peers[] {
    { "synthv1 (LV2)", "http://synthv1.sourceforge.net/lv2", "synthv1-lv2" },
    { "ZynAddSubFX (LV2)", "http://zynaddsubfx.sourceforge.net", "zynaddsubfx-lv2" },
};

// The least CPU time of numRuns runs playing `notes`: what the instrument
// needs when nothing else on the machine gets in its way.
double leastCpuSeconds (qel::host::PluginSession& session, const std::vector<int>& notes)
{
    const auto performance = qel::render::heldChord (notes, seconds);
    auto least = 0.0;
    for (int run = 0; run < numRuns; ++run)
    {
        session.prepare (sampleRate, blockSize);
        const auto rendered = qel::render::play (session, performance, sampleRate, blockSize, numChannels);
        least = run == 0 ? rendered.cpuSeconds : std::min (least, rendered.cpuSeconds);
        session.release();
    }
    return least;
}

// The chord's cost per second and per voice-sample, and what each voice adds
// to the same instrument playing silence: the host's and the wrapper's share
// of a block counted once, not once a voice.
void measure (qel::host::PluginSession& session, const juce::String& name, const std::vector<int>& notes)
{
    // Silence first: the chord's notes are never released.
    const auto silenceSeconds = leastCpuSeconds (session, {});
    const auto chordSeconds = leastCpuSeconds (session, notes);
    const auto voiceSamples = seconds * sampleRate * (double) notes.size();
    const auto nanoseconds = [&] (double cpuSeconds) { return juce::String (cpuSeconds * 1e9 / voiceSamples, 1).paddedLeft (' ', 8); };
    std::cout << name.paddedRight (' ', 26) << juce::String (chordSeconds * 1000.0 / seconds, 2).paddedLeft (' ', 8)
              << " ms CPU per audio second" << nanoseconds (chordSeconds) << " ns per voice-sample"
              << nanoseconds (chordSeconds - silenceSeconds) << " ns per voice-sample above silence" << std::endl;
}

bool measureBundle (const juce::File& bundle, const juce::String& name, const std::vector<int>& notes)
{
    juce::String error;
    auto session = qel::host::PluginSession::open (bundle, error);
    if (session == nullptr)
    {
        qel::tools::fail (program, "cannot load " + bundle.getFullPathName() + ": " + error);
        return false;
    }

    measure (*session, name, notes);
    return true;
}

constexpr const char* usageLine = "usage: tilvar-peer [--plugin BUNDLE.vst3] [--baseline OTHER.vst3] [--notes N]";
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto options =
        qel::tools::readArguments (args, { { "--plugin", true }, { "--baseline", true }, { "--notes", true } });
    if (options.error.isNotEmpty())
        return qel::tools::fail (program, options.error, qel::tools::badUsage);
    if (options.helpRequested)
    {
        std::cout << usageLine << "\n"
                  << "Measures this build's bundle (or the --plugin one), another build's bundle given as\n"
                     "the baseline, and every installed peer, each playing the same held 8-note chord, or\n"
                     "its first N notes (1 to 8), and silence.\n";
        return qel::tools::succeeded;
    }

    juce::String bundlePath, baselinePath;
    auto numNotes = (int) chordNotes.size();
    for (const auto& [option, value] : options.given)
    {
        if (option == "--notes")
            numNotes = value.getIntValue();
        else
            (option == "--plugin" ? bundlePath : baselinePath) = value;
    }
    if (numNotes < 1 || numNotes > (int) chordNotes.size())
        return qel::tools::fail (program, "--notes needs 1 to " + juce::String (chordNotes.size()),
                                 qel::tools::badUsage);
    const std::vector<int> notes (chordNotes.begin(), chordNotes.begin() + numNotes);

    // synthv1 starts Qt as it loads; without a display Qt must draw off screen.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);
    juce::ScopedJuceInitialiser_GUI juce;

    std::cout << numNotes << "-note chord, " << seconds << " s at " << sampleRate << " Hz in blocks of " << blockSize
              << ", least of " << numRuns << " runs" << std::endl;

    if (! measureBundle (qel::tools::bundleAt (bundlePath), "QEL TILVAR (VST3)", notes))
        return qel::tools::failed;
    if (baselinePath.isNotEmpty()
        && ! measureBundle (qel::tools::bundleAt (baselinePath), "QEL TILVAR baseline (VST3)", notes))
        return qel::tools::failed;

    for (const auto& peer : peers)
    {
        juce::String error;
        if (auto session = qel::host::PluginSession::openLv2 (peer.uri, error))
            measure (*session, peer.name, notes);
        else
            std::cout << juce::String (peer.name).paddedRight (' ', 26) << "not measured: " << error
                      << " (Debian's " << peer.package << " installs it)" << std::endl;
    }
    return qel::tools::succeeded;
}
