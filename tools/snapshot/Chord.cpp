// The chord: note-ons in the first block and blocks until it sounds, or
// struck and released on a real-time thread.
#include "tools/snapshot/Chord.h"

#include <cmath>
#include <ctime>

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
constexpr int midiChannel = 1;
// Struck once a second and released after three quarters of it, so the
// meter rises and falls as it does under a player's hands.
constexpr double strikeSeconds = 1.0;
constexpr double holdSeconds = 0.75;

void addChord (juce::MidiBuffer& midi, bool noteOn)
{
    for (const auto note : chordNotes)
        midi.addEvent (noteOn ? juce::MidiMessage::noteOn (midiChannel, note, velocity)
                              : juce::MidiMessage::noteOff (midiChannel, note),
                       0);
}

double currentThreadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace

void holdChord (host::PluginSession& session)
{
    session.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (session.numBufferChannels(), blockSize);
    juce::MidiBuffer midi;
    addChord (midi, true);

    const auto numBlocks = (int) std::ceil (playSeconds * sampleRate / blockSize);
    for (int i = 0; i < numBlocks; ++i)
    {
        buffer.clear();
        session.process (buffer, midi);
        midi.clear();
    }
}

ChordPlayer::ChordPlayer (host::PluginSession& pluginSession)
    : juce::Thread ("chord player"), session (pluginSession)
{
    session.prepare (sampleRate, blockSize);
    startThread();
}

ChordPlayer::~ChordPlayer()
{
    constexpr int stopTimeoutMs = 2000;
    stopThread (stopTimeoutMs);
}

void ChordPlayer::run()
{
    const auto blockMilliseconds = 1000.0 * blockSize / sampleRate;
    const auto strikeBlocks = juce::roundToInt (strikeSeconds * sampleRate / blockSize);
    const auto holdBlocks = juce::roundToInt (holdSeconds * sampleRate / blockSize);

    juce::AudioBuffer<float> buffer (session.numBufferChannels(), blockSize);
    juce::MidiBuffer midi;
    auto due = juce::Time::getMillisecondCounterHiRes();
    auto sounding = false;
    auto blocksPlayed = 0;

    while (! threadShouldExit())
    {
        midi.clear();
        const auto play = playing.load();
        const auto strike = play && blocksPlayed % strikeBlocks == 0;
        const auto release = sounding && (! play || blocksPlayed % strikeBlocks == holdBlocks);

        if (strike || release)
        {
            addChord (midi, strike);
            sounding = strike;
        }

        blocksPlayed = play ? blocksPlayed + 1 : 0;

        buffer.clear();
        session.process (buffer, midi);
        threadCpuSeconds = currentThreadCpuSeconds();

        due += blockMilliseconds;
        const auto wait = due - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            juce::Thread::sleep ((int) std::ceil (wait));
    }
}
} // namespace qel::snapshot
