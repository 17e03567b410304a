// One note of the voice as the design reads, sample by sample: one library
// sine per engine sine and one wavetable lookup per sample. The tests hold
// the fast voice to it and the benchmarks measure the fast voice against it.
#pragma once

#include "kit/syn/PolyBlepOsc.h"
#include "kit/syn/WavetableSet.h"
#include "plugin/voice/SvfLowpass.h"
#include "plugin/voice/VoiceParams.h"
#include "plugin/voice/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qeltest
{
class ReferenceVoice
{
public:
    ReferenceVoice (const VoiceParams& voiceParams, double sampleRate);

    void startNote (int midiNoteNumber, float velocity);
    void releaseNote();

    // Adds the note to channels 0 and 1 (those there are) from startSample on.
    void render (juce::AudioBuffer<float>& output, int startSample, int numSamples);

private:
    // Phase advances per sample, fixed for one render call.
    struct Increments
    {
        double lfo, fmCarrier, fmModulator, partials[Voicing::numPartials];
    };

    // One blended engine sample; advances the LFO and every engine by one sample.
    float nextEngineSample (const Increments& increments, float tilvar, float motionDepth) noexcept;
    juce::ADSR::Parameters envelope() const noexcept;

    const VoiceParams& params;
    const double sampleRate;
    qel::syn::PolyBlepOsc osc1, osc2;
    qel::syn::WavetableOsc wtOsc;
    SvfLowpass filter;
    juce::ADSR adsr;
    double fmCarrierPhase = 0.0, fmModulatorPhase = 0.0;
    double partialPhases[Voicing::numPartials] {};
    double lfoPhase = 0.0;
    double frequency = 440.0;
    float velocityGain = 1.0f;
};
} // namespace qeltest
