// JUCE's voice-stealing choice, made without allocating.
#include "plugin/voice/TilvarSynth.h"

#include <array>

// The same choice as juce::Synthesiser's: the oldest voice already on the
// note, else the oldest released one, else the oldest without a finger on it,
// else the oldest; the lowest and the highest held notes are taken last.
juce::SynthesiserVoice* TilvarSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                       int midiNoteNumber) const
{
    std::array<juce::SynthesiserVoice*, maxStealableVoices> oldestFirst {};
    int numCandidates = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (numCandidates == maxStealableVoices || ! voice->canPlaySound (soundToPlay))
            continue;

        auto slot = numCandidates++;
        for (; slot > 0 && voice->wasStartedBefore (*oldestFirst[(size_t) slot - 1]); --slot)
            oldestFirst[(size_t) slot] = oldestFirst[(size_t) slot - 1];
        oldestFirst[(size_t) slot] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // One held note is the lowest, not also the highest.
    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& isWanted) -> juce::SynthesiserVoice*
    {
        for (int i = 0; i < numCandidates; ++i)
            if (isWanted (oldestFirst[(size_t) i]))
                return oldestFirst[(size_t) i];
        return nullptr;
    };
    const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    if (auto* voice = oldest ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;
    if (auto* voice = oldest ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;
    if (auto* voice = oldest ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;
    if (auto* voice = oldest (unprotected))
        return voice;

    // Only the protected notes are left: the bass note is kept.
    return top != nullptr ? top : low;
}
