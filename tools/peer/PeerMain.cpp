// tilvar-peer: what QEL TILVAR costs next to a peer, Debian's synthv1 LV2
// synthesiser. Both play the same held eight-note chord at the same rate and
// block size, and each one's CPU time inside its process calls is printed per
// second of audio, with the ratio of the two. A benchmark, run by hand.
#include "tools/common/CommandLine.h"
#include "tools/render/Render.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr const char* program = "tilvar-peer";
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 10.0;
constexpr int numChannels = 2;
const juce::String peerUri ("http://synthv1.sourceforge.net/lv2");

struct Measurement
{
    juce::String name;
    double cpuMsPerSecond = 0.0;
};

Measurement measure (qel::host::PluginSession& session, const juce::String& name)
{
    // Every voice of both synthesisers sounds for the whole run.
    const auto chord = qel::render::heldChord ({ 48, 52, 55, 59, 62, 64, 67, 71 }, seconds);
    session.prepare (sampleRate, blockSize);
    const auto rendered = qel::render::play (session, chord, sampleRate, blockSize, numChannels);
    const auto levels = qel::render::measureLevels (rendered.audio);
    const Measurement result { name, rendered.cpuSeconds * 1000.0 / seconds };

    std::cout << result.name.paddedRight (' ', 18) << ": " << juce::String (result.cpuMsPerSecond, 2) << " ms CPU per audio second (peak "
              << juce::String (levels.peakDb, 1) << " dBFS)" << std::endl;
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 2)
        return qel::tools::fail (program, "usage: tilvar-peer [bundle.vst3]");

    // synthv1 starts Qt as it loads; without a display Qt must draw off screen.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);

    const auto bundle = qel::tools::bundleAt (argc == 2 ? argv[1] : "");
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;

    auto ours = qel::host::PluginSession::open (bundle, error);
    if (ours == nullptr)
        return qel::tools::fail (program, "cannot load " + bundle.getFullPathName() + ": " + error);

    auto peer = qel::host::PluginSession::openLv2 (peerUri, error);
    if (peer == nullptr)
        return qel::tools::fail (program, "cannot load synthv1 (" + peerUri + "): " + error + "; scripts/install-deps.sh synthv1-lv2 installs it");

    std::cout << "8-note chord, " << seconds << " s at " << sampleRate << " Hz in blocks of " << blockSize << std::endl;
    const auto a = measure (*ours, "QEL TILVAR (VST3)");
    const auto b = measure (*peer, "synthv1 (LV2)");

    std::cout << "ratio QEL TILVAR / synthv1: " << juce::String (a.cpuMsPerSecond / b.cpuMsPerSecond, 2) << std::endl;
    return 0;
}
