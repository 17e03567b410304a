// The performances the render command plays.
#include "tools/render/Performance.h"

namespace qel::render
{
namespace
{
// JUCE numbers MIDI channels from 1, so this is the first channel; every event of the demo phrase
// and the held chord goes out on it.
constexpr int midiChannel = 1;
constexpr double demoSecondsPerBeat = 0.5; // 120 beats per minute

// Notes end a little before their full length, as a player lifts the key
// before the next chord, so a repeated note never meets its own note-off.
constexpr double articulation = 0.95;

// One note of the demo phrase: its start and its length are in beats, and demoPhrase turns them
// into seconds.
struct DemoNote
{
    double beat;
    double beats;
    int note;
    juce::uint8 velocity;
};

// A minor, F major, G major, C major: bass and chord held, the melody above.
constexpr DemoNote demoNotes[] {
    { 0, 4, 45, 90 },  { 0, 4, 57, 70 },    { 0, 4, 60, 70 },    { 0, 4, 64, 70 },
    { 0, 1, 69, 100 }, { 1, 1, 72, 95 },    { 2, 2, 76, 105 },
    { 4, 4, 41, 90 },  { 4, 4, 57, 70 },    { 4, 4, 60, 70 },    { 4, 4, 65, 70 },
    { 4, 1, 77, 105 }, { 5, 0.5, 76, 90 },  { 5.5, 0.5, 74, 90 }, { 6, 2, 72, 100 },
    { 8, 2, 43, 90 },  { 8, 2, 55, 70 },    { 8, 2, 59, 70 },    { 8, 2, 62, 70 },
    { 8, 1, 74, 100 }, { 9, 1, 71, 95 },
    { 10, 2, 36, 95 }, { 10, 2, 55, 75 },   { 10, 2, 60, 75 },   { 10, 2, 64, 75 },   { 10, 2, 72, 110 },
};

// The length runs from the last event's timestamp, so an empty sequence gives a performance
// exactly `tailSeconds` long. For example, the demo's last note-offs fall at 5.95 s, so a 2 s tail
// makes 7.95 s.
Performance withTail (juce::MidiMessageSequence events, double tailSeconds)
{
    const auto lastEvent = events.getNumEvents() > 0 ? events.getEndTime() : 0.0;
    return { std::move (events), lastEvent + tailSeconds };
}
} // namespace

Performance demoPhrase (double tailSeconds)
{
    juce::MidiMessageSequence events;

    for (const auto& n : demoNotes)
    {
        // For example, { 5, 0.5, 76 } starts at 2.5 s and ends at 2.5 + 0.5 × 0.5 × 0.95 = 2.7375
        // s, which is 12.5 ms before the next melody note at 2.75 s.
        const auto start = n.beat * demoSecondsPerBeat;
        const auto end = start + n.beats * demoSecondsPerBeat * articulation;
        // MidiMessageSequence::addEvent inserts each event at its timestamp's place, so note-ons
        // and note-offs can be added pair by pair and still end up in time order.
        events.addEvent (juce::MidiMessage::noteOn (midiChannel, n.note, n.velocity), start);
        events.addEvent (juce::MidiMessage::noteOff (midiChannel, n.note), end);
    }

    return withTail (std::move (events), tailSeconds);
}

// Each of the three checks (the file exists, it opens, it parses) fails with its own message, and
// the first one to fail ends the read.
std::optional<Performance> readMidiFile (const juce::File& file, double tailSeconds, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such MIDI file: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::FileInputStream input (file);
    juce::MidiFile midi;

    if (! input.openedOk())
    {
        error = "cannot read MIDI file " + file.getFullPathName() + ": " + input.getStatus().getErrorMessage();
        return std::nullopt;
    }

    if (! midi.readFrom (input))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return std::nullopt;
    }

    // This applies the file's tempo map, so timestamps become seconds; play multiplies them by the
    // sample rate.
    midi.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence events;

    // Tracks are merged into one time-ordered sequence, and meta events such as tempo or track
    // names are dropped because they are not sent to the plug-in.
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            if (! event->message.isMetaEvent())
                events.addEvent (event->message);

    return withTail (std::move (events), tailSeconds);
}

// Every note-on is at 0 s and there are no note-offs, so every voice sounds for the whole length.
// An empty list gives silence of the same length, which tilvar-peer uses as its baseline.
Performance heldChord (const std::vector<int>& notes, double seconds)
{
    constexpr juce::uint8 velocity = 100;
    juce::MidiMessageSequence events;

    for (const auto note : notes)
        events.addEvent (juce::MidiMessage::noteOn (midiChannel, note, velocity), 0.0);

    return { std::move (events), seconds };
}
} // namespace qel::render
