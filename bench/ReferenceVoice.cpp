// The baseline voice, sample by sample exactly as the design reads.
#include "bench/ReferenceVoice.h"

#include "plugin/voice/EngineBlend.h"

#include <cmath>

namespace
{
// 2π as the engines were voiced with: twelve significant digits.
constexpr double twoPi = 6.28318530718;

// The two saws sit slightly either side of the note: at 440 Hz they run at about 438.55 Hz and
// 441.45 Hz.
constexpr double osc1Detune = 0.9967;
constexpr double osc2Detune = 1.0033;
// The modulator runs at twice the carrier, and the index is the peak phase deviation in radians
// added inside the carrier's sine.
constexpr double fmModulatorRatio = 2.0;
constexpr double fmIndex = 3.0;
// These are the gains for harmonics 1 to 4, in that order.
constexpr float partialGains[4] { 0.6f, 0.35f, 0.25f, 0.15f };
constexpr float wavetableStartPosition = 1.98f;
// The seed is the note times this, so note 60 seeds 214260.
constexpr juce::int64 phaseSeedPerNote = 3571;
// The gain is velocity × 0.75 + 0.25: velocity 0 gives 0.25 and velocity 1 gives 1.0, so a soft
// note is never silent.
constexpr float velocityRange = 0.75f;
constexpr float velocityFloor = 0.25f;
constexpr float voiceLevel = 0.8f;

// A single subtraction only brings the phase back into range if the increment is below 1. For
// example, 0.99 + 0.02 = 1.01 wraps to 0.01.
inline void advance (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

// Relaxed ordering is enough here, because only the value itself is used and no other data depends
// on it.
inline float load (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

// Only a pointer is kept, so the parameters must outlive the voice.
ReferenceVoice::ReferenceVoice (VoiceParams& voiceParams) : params (&voiceParams) {}

// This must run before any note, because every increment divides by these sample rates.
void ReferenceVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    osc1.sampleRate = osc2.sampleRate = sampleRate;
    osc1.waveform = osc2.waveform = qel::syn::PolyBlepOsc::Saw;
    wtOsc.sampleRate = sampleRate;
    filter.sampleRate = sampleRate;
    filter.clear();
    adsr.setSampleRate (sampleRate);
}

bool ReferenceVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TilvarSound*> (sound) != nullptr;
}

juce::ADSR::Parameters ReferenceVoice::envelopeParameters() const noexcept
{
    // JUCE's ADSR parameter order is attack, decay, sustain, release.
    return { load (params->attack), load (params->decay), load (params->sustain), load (params->release) };
}

void ReferenceVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    velocityGain = velocity * velocityRange + velocityFloor;
    // This is equal temperament from A4: note 69 gives 440 Hz and note 48 gives 440 × 2^(−21/12) ≈
    // 130.81 Hz.
    frequency = 440.0 * std::exp2 ((midiNoteNumber - 69) / 12.0);

    // The same note always starts with the same phases, whichever voice plays it.
    juce::Random random ((juce::int64) midiNoteNumber * phaseSeedPerNote);
    // The draws are taken in a fixed order (the two saws, the wavetable, then the four partials).
    // Reordering them would change every starting phase.
    osc1.phase = random.nextDouble();
    osc2.phase = random.nextDouble();
    wtOsc.phase = random.nextDouble();
    for (auto& phase : addPhase)
        phase = random.nextDouble();

    wtOsc.position = wavetableStartPosition;
    // Unlike the oscillators, the FM and LFO phases always restart at zero.
    fmPhase[0] = fmPhase[1] = 0.0;
    lfoPhase = 0.0;

    adsr.setParameters (envelopeParameters());
    adsr.noteOn();
}

void ReferenceVoice::stopNote (float, bool allowTailOff)
{
    // With a tail-off the note stays current. renderNextBlock clears it once the release has
    // finished.
    if (allowTailOff)
    {
        adsr.noteOff();
        return;
    }

    adsr.reset();
    clearCurrentNote();
}

ReferenceVoice::EngineIncrements ReferenceVoice::setIncrements (float rate) noexcept
{
    const auto sr = getSampleRate();
    osc1.increment = osc1Detune * frequency / osc1.sampleRate;
    osc2.increment = osc2Detune * frequency / osc2.sampleRate;
    wtOsc.increment = frequency / wtOsc.sampleRate;

    EngineIncrements increments {};
    increments.fmCarrier = frequency / sr;
    increments.fmModulator = fmModulatorRatio * frequency / sr;
    // The increments are in cycles per sample, so a rate of 2 at 48 kHz advances the LFO by about
    // 4.17e-5 per sample.
    increments.lfo = (double) rate / sr;
    for (int k = 0; k < 4; ++k)
        increments.partials[k] = (k + 1) * frequency / sr;
    return increments;
}

float ReferenceVoice::nextEngineSample (const EngineIncrements& increments, float tilvar, float motionDepth) noexcept
{
    // The LFO advances before it is read, so the first sample already uses one increment of phase.
    advance (lfoPhase, increments.lfo);

    const auto a = osc1.next();
    const auto b = osc2.next();
    const auto va = (a + b) * 0.5f;

    advance (fmPhase[0], increments.fmCarrier);
    advance (fmPhase[1], increments.fmModulator);
    const auto fm = (float) std::sin (twoPi * fmPhase[0] + fmIndex * std::sin (twoPi * fmPhase[1]));

    const auto wt = wtOsc.next();

    auto add = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        advance (addPhase[k], increments.partials[k]);
        add += partialGains[k] * (float) std::sin (twoPi * addPhase[k]);
    }

    // With motion at 0 the blend point is exactly tilvar; otherwise the LFO swings it by
    // ±motionDepth.
    const auto m = (float) std::sin (twoPi * lfoPhase) * motionDepth + tilvar;
    // This order of engines is the order EngineBlend::mix receives them in.
    const float engines[EngineBlend::numEngines] { va, fm, wt, add };
    return EngineBlend::mix (EngineBlend::position (m), engines);
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! adsr.isActive())
        return;

    // The envelope and the values below are read once per block, so a change made partway through
    // a block takes effect at the next one.
    adsr.setParameters (envelopeParameters());

    const auto tilvar = load (params->tilvar);
    const auto motionDepth = motionSwing * load (params->motion);
    filter.setCoefficients (load (params->cutoff), load (params->reso));
    const auto increments = setIncrements (load (params->rate));

    // A buffer without channels still runs the voice, so its notes end on time.
    const auto numChannels = outputBuffer.getNumChannels();
    auto* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    auto* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;

    // The voice adds into the buffer rather than overwriting it, so voices mix together. The same
    // mono sample goes to both channels.
    for (int j = startSample; j < startSample + numSamples; ++j)
    {
        const auto x = nextEngineSample (increments, tilvar, motionDepth);
        const auto y = filter.process (x);
        const auto e = adsr.getNextSample();
        const auto out = ((y * e) * velocityGain) * voiceLevel;

        if (left != nullptr)
            left[j] += out;
        if (right != nullptr)
            right[j] += out;
    }

    // Once the envelope ends, the note is released and the filter state is cleared, so the next
    // note starts without leftover filter history.
    if (! adsr.isActive())
    {
        clearCurrentNote();
        filter.clear();
    }
}
