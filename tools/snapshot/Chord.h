// Plays a chord through a hosted plug-in, so that the level it publishes for
// its meter is that of a sounding chord: held for a snapshot, or struck again
// and again in real time while an editor is measured.
#pragma once

#include "tools/host/PluginSession.h"

#include <atomic>

namespace qel::snapshot
{
// Prepares the session and plays C-E-G-B for a moment; the notes stay held.
void holdChord (host::PluginSession& session);

// A host's audio thread: prepares the session and renders blocks at the pace
// of real time, silent except while playing, when it strikes C-E-G-B once a
// second.
class ChordPlayer : private juce::Thread
{
public:
    explicit ChordPlayer (host::PluginSession& session);
    ~ChordPlayer() override;

    // Stopping releases the chord if it is held.
    void setPlaying (bool shouldPlay) noexcept { playing = shouldPlay; }

    // CPU time the thread has spent so far.
    double cpuSeconds() const noexcept { return threadCpuSeconds.load(); }

private:
    void run() override;

    host::PluginSession& session;
    std::atomic<bool> playing { false };
    std::atomic<double> threadCpuSeconds { 0.0 };
};
} // namespace qel::snapshot
