// The processor's synthesiser: juce::Synthesiser with JUCE's voice-stealing
// choice made in a fixed array. JUCE's own frees and regrows its list of
// candidates on every steal, a heap allocation on the audio thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class TilvarSynth : public juce::Synthesiser
{
public:
    // Voices beyond this many are never stolen.
    static constexpr int maxStealableVoices = 16;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};
