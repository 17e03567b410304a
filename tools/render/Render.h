// Plays a performance through a hosted plug-in block by block, timing the
// plug-in's processing, and the whole render command from options to file.
#pragma once

#include "tools/host/PluginSession.h"
#include "tools/render/Performance.h"
#include "tools/render/RenderOptions.h"

#include <functional>
#include <optional>

namespace qel::render
{
// Told the fraction done and the wall seconds spent so far, after every block.
using Progress = std::function<void (double fraction, double wallSeconds)>;

struct Rendered
{
    juce::AudioBuffer<float> audio;
    double wallSeconds = 0.0; // inside the plug-in's process calls only
    double cpuSeconds = 0.0;  // this thread's CPU time inside those calls
};

// Plays `performance` through a session prepared at this rate and block size
// and keeps its first `numChannels` output channels.
Rendered play (host::PluginSession& session, const Performance& performance, double sampleRate, int blockSize,
               int numChannels, const Progress& progress = {});

struct Levels
{
    float peakDb = 0.0f; // dBFS over all channels; -inf for silence
    float rmsDb = 0.0f;
};

Levels measureLevels (const juce::AudioBuffer<float>& audio);

struct RenderSummary
{
    juce::File output;
    double seconds = 0.0;
    Levels levels;
    double realTimeFactor = 0.0; // audio seconds per wall second of processing
};

// Everything the command does: loads the plug-in, applies preset and
// parameters, plays, writes the WAV file. Nothing, with a one-line reason in
// `error`, on any failure, and then no file is left at the output.
std::optional<RenderSummary> renderToFile (const RenderOptions& options, const Progress& progress, juce::String& error);

// The one line the command prints when it is done.
juce::String toText (const RenderSummary& summary);
} // namespace qel::render
