// The reference voice: every step of the design in the order it reads.
#include "support/ReferenceVoice.h"

#include "plugin/voice/EngineBlend.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qeltest
{
namespace
{
void advance (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

// Relaxed order is enough here, because each parameter is read on its own and nothing else is
// synchronised through it.
float read (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

// The rate is fixed for the voice's life, so the filter and envelope take it once here.
ReferenceVoice::ReferenceVoice (const VoiceParams& voiceParams, double rate) : params (voiceParams), sampleRate (rate)
{
    osc1.waveform = osc2.waveform = qel::syn::PolyBlepOsc::Saw;
    filter.sampleRate = sampleRate;
    adsr.setSampleRate (sampleRate);
}

void ReferenceVoice::startNote (int midiNoteNumber, float velocity)
{
    velocityGain = Voicing::velocityGain (velocity);
    frequency = Voicing::noteFrequency (midiNoteNumber);

    // The start phases depend only on the note number, so the same note starts the same way every
    // time; the FM and LFO phases restart at zero.
    const auto start = Voicing::startPhases (midiNoteNumber);
    osc1.phase = start.osc1;
    osc2.phase = start.osc2;
    wtOsc.phase = start.wavetable;
    wtOsc.position = Voicing::wavetableStartPosition;
    std::copy (std::begin (start.partials), std::end (start.partials), partialPhases);
    fmCarrierPhase = fmModulatorPhase = lfoPhase = 0.0;

    adsr.setParameters (envelope());
    adsr.noteOn();
}

juce::ADSR::Parameters ReferenceVoice::envelope() const noexcept
{
    return { read (params.attack), read (params.decay), read (params.sustain), read (params.release) };
}

void ReferenceVoice::releaseNote()
{
    adsr.noteOff();
}

float ReferenceVoice::nextEngineSample (const Increments& increments, float tilvar, float motionDepth) noexcept
{
    using namespace Voicing;

    // The LFO moves before the engines, so the first sample already sits one increment into its
    // cycle.
    advance (lfoPhase, increments.lfo);

    const auto va = (osc1.next() + osc2.next()) * 0.5f;

    advance (fmCarrierPhase, increments.fmCarrier);
    advance (fmModulatorPhase, increments.fmModulator);
    // The modulator's sine, scaled by fmIndex, bends the carrier's phase.
    const auto fm = (float) std::sin (twoPi * fmCarrierPhase + fmIndex * std::sin (twoPi * fmModulatorPhase));

    const auto wt = wtOsc.next();

    auto add = 0.0f;
    for (int k = 0; k < numPartials; ++k)
    {
        advance (partialPhases[k], increments.partials[k]);
        add += partialGains[k] * (float) std::sin (twoPi * partialPhases[k]);
    }

    // The LFO swings TILVAR around its set value: with tilvar 0.5, motionDepth 0.2 and the sine at
    // its peak, m is 0.7.
    const auto m = (float) std::sin (twoPi * lfoPhase) * motionDepth + tilvar;
    const float engines[EngineBlend::numEngines] { va, fm, wt, add };
    return EngineBlend::mix (EngineBlend::position (m), engines);
}

void ReferenceVoice::render (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // An idle envelope, before the first note or after the release ends, leaves the output and
    // every phase untouched.
    if (! adsr.isActive())
        return;

    // Parameters are read once per call, so a change takes effect at the next render and holds
    // through the block.
    adsr.setParameters (envelope());
    filter.setCoefficients (read (params.cutoff), read (params.reso));
    const auto tilvar = read (params.tilvar);
    const auto motionDepth = Voicing::motionSwing * read (params.motion);

    const auto sr = sampleRate;
    osc1.increment = Voicing::osc1Detune * frequency / sr;
    osc2.increment = Voicing::osc2Detune * frequency / sr;
    wtOsc.increment = frequency / sr;
    // Increments are cycles per sample: 440 Hz at 48000 Hz gives about 0.00917, and partial k runs
    // at k + 1 times that.
    Increments increments { read (params.rate) / sr, frequency / sr, Voicing::fmModulatorRatio * frequency / sr, {} };
    for (int k = 0; k < Voicing::numPartials; ++k)
        increments.partials[k] = (k + 1) * frequency / sr;

    // Channels the buffer lacks stay null and are skipped, so a mono buffer gets the left signal
    // only.
    auto* left = output.getNumChannels() > 0 ? output.getWritePointer (0) : nullptr;
    auto* right = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

    for (int j = startSample; j < startSample + numSamples; ++j)
    {
        const auto y = filter.process (nextEngineSample (increments, tilvar, motionDepth));
        // Envelope, velocity and level follow the filter.
        const auto out = ((y * adsr.getNextSample()) * velocityGain) * Voicing::voiceLevel;

        if (left != nullptr)
            left[j] += out;
        if (right != nullptr)
            right[j] += out;
    }
}
} // namespace qeltest
