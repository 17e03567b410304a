// The held chord: note-ons in the first block, then blocks until it sounds.
#include "tools/snapshot/Chord.h"

#include <cmath>

namespace qel::snapshot
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Past the default attack; even the slowest preset's attack is well audible by then.
constexpr double playSeconds = 0.3;
constexpr int chordNotes[] { 60, 64, 67, 71 };
constexpr juce::uint8 velocity = 100;
} // namespace

void holdChord (host::PluginSession& session)
{
    session.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (session.numBufferChannels(), blockSize);
    juce::MidiBuffer midi;
    for (const auto note : chordNotes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);

    const auto numBlocks = (int) std::ceil (playSeconds * sampleRate / blockSize);
    for (int i = 0; i < numBlocks; ++i)
    {
        buffer.clear();
        session.process (buffer, midi);
        midi.clear();
    }
}
} // namespace qel::snapshot
