// JUCE's voice-stealing choice, made without allocating, and the voices
// rendered in lanes.
#include "plugin/voice/TilvarSynth.h"

#include "plugin/voice/TilvarVoice.h"

#include <algorithm>
#include <array>

juce::SynthesiserVoice* TilvarSynth::addVoice (TilvarVoice* newVoice)
{
    return juce::Synthesiser::addVoice (newVoice);
}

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

// juce::Synthesiser renders voice after voice, each adding its span into the
// buffer; grouping the sounding voices in that order keeps every sample's sum
// in that order.
void TilvarSynth::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    std::array<TilvarVoice*, VoiceLanes::maxLanes> sounding {};
    int count = 0;
    for (auto* voice : voices)
    {
        jassert (dynamic_cast<TilvarVoice*> (voice) != nullptr);
        auto* tilvarVoice = static_cast<TilvarVoice*> (voice);
        if (! tilvarVoice->startSpan())
            continue;

        sounding[(size_t) count++] = tilvarVoice;
        if (count == VoiceLanes::maxLanes)
        {
            renderLanes (sounding.data(), count, buffer, startSample, numSamples);
            count = 0;
        }
    }

    if (count > 0)
        renderLanes (sounding.data(), count, buffer, startSample, numSamples);
}

// Only sounding voices take the channels' write pointers, as in the voices'
// own renderNextBlock: taking one marks the buffer as no longer clear, and
// the next clear() of a silent block would then write it all again.
void TilvarSynth::renderLanes (TilvarVoice* const* sounding, int count, juce::AudioBuffer<float>& buffer,
                               int startSample, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    auto* left = numChannels > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
    auto* right = numChannels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    if (count == 1)
    {
        sounding[0]->renderSpanAlone (left, right, numSamples);
        return;
    }

    lanes.count = count;
    for (int lane = 0; lane < VoiceLanes::maxLanes; ++lane)
    {
        if (lane < count)
        {
            sounding[lane]->loadLanes (engines, lanes, lane);
            continue;
        }
        engines.clearLane (lane);
        lanes.clearLane (lane);
    }

    const auto at = [] (float* channel, int offset) { return channel != nullptr ? channel + offset : nullptr; };
    for (int start = 0; start < numSamples; start += VoiceLanes::chunkSize)
    {
        const auto n = std::min (VoiceLanes::chunkSize, numSamples - start);
        for (int lane = 0; lane < count; ++lane)
            sounding[lane]->renderSources (engines, lanes, lane, n);
        engines.render (count, &lanes.blended[0][0], n);
        lanes.process (at (left, start), at (right, start), n);
    }

    for (int lane = 0; lane < count; ++lane)
    {
        sounding[lane]->storeLanes (engines, lane);
        sounding[lane]->endSpan();
    }
}
