// What the render plays: MIDI events timed in seconds and how long to render.
// Comes from a standard MIDI file, the built-in demo phrase or a held chord.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace qel::render
{
struct Performance
{
    juce::MidiMessageSequence events; // timestamps in seconds, in order
    double lengthSeconds = 0.0;
};

// A few bars of chords under a melody, about six seconds, then `tailSeconds`.
Performance demoPhrase (double tailSeconds);

// Every track's channel events merged, with the file's tempo map applied, then
// `tailSeconds`. Nothing, with the reason in `error`, when the file cannot be read.
std::optional<Performance> readMidiFile (const juce::File& file, double tailSeconds, juce::String& error);

// The notes struck together at the start and held for the whole length.
Performance heldChord (const std::vector<int>& notes, double seconds);
} // namespace qel::render
