// The processor's synthesiser: juce::Synthesiser with JUCE's voice-stealing
// choice made in a fixed array, and the sounding voices' engines, filters,
// envelopes and output adds rendered side by side in lanes. JUCE's own frees and
// regrows its list of candidates on every steal, a heap allocation on the
// audio thread.
#pragma once

#include "plugin/voice/EnginePipeline.h"
#include "plugin/voice/VoiceLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

class TilvarVoice;

class TilvarSynth : public juce::Synthesiser
{
public:
    // Voices beyond this many are never stolen.
    static constexpr int maxStealableVoices = 16;

    // The lanes render TilvarVoices only, so only they are added.
    juce::SynthesiserVoice* addVoice (TilvarVoice* newVoice);

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    // The same samples as JUCE's voice after voice, the voices eight at a time.
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    // Renders the span of `count` sounding voices, whose spans have started.
    void renderLanes (TilvarVoice* const* sounding, int count, juce::AudioBuffer<float>& buffer, int startSample,
                      int numSamples) noexcept;

    VoiceRowEngines engines;
    VoiceLanes lanes;
};
