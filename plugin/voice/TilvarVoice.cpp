// The voice's note handling, and its engines, blend and filter rendered span
// by span.
#include "plugin/voice/TilvarVoice.h"

#include "kit/syn/FastSine.h"
#include "kit/syn/Phase.h"
#include "plugin/voice/EngineBlend.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace
{
using namespace Voicing;

inline float load (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

TilvarVoice::TilvarVoice (VoiceParams& voiceParams) : params (&voiceParams) {}

// The oscillators' own sampleRate fields follow the voice's rate, but the
// voice computes every increment from getSampleRate() alone.
void TilvarVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    osc1.sampleRate = osc2.sampleRate = sampleRate;
    osc1.waveform = osc2.waveform = qel::syn::PolyBlepOsc::Saw;
    wtOsc.sampleRate = sampleRate;
    filter.sampleRate = sampleRate;
    filter.clear();
    adsr.setSampleRate (sampleRate);
}

bool TilvarVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TilvarSound*> (sound) != nullptr;
}

juce::ADSR::Parameters TilvarVoice::envelopeParameters() const noexcept
{
    return { load (params->attack), load (params->decay), load (params->sustain), load (params->release) };
}

void TilvarVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    velocityGain = Voicing::velocityGain (velocity);
    frequency = noteFrequency (midiNoteNumber);

    const auto start = startPhases (midiNoteNumber);
    osc1.phase = start.osc1;
    osc2.phase = start.osc2;
    wtOsc.phase = start.wavetable;
    std::copy (std::begin (start.partials), std::end (start.partials), addPhase);

    wtOsc.position = wavetableStartPosition;
    fmPhase[0] = fmPhase[1] = 0.0;
    lfoPhase = 0.0;

    adsr.setParameters (envelopeParameters());
    adsr.noteOn();
}

void TilvarVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        adsr.noteOff();
        return;
    }

    adsr.reset();
    clearCurrentNote();
}

TilvarVoice::EngineIncrements TilvarVoice::setIncrements (float rate) noexcept
{
    const auto sr = getSampleRate();
    osc1.increment = osc1Detune * frequency / sr;
    osc2.increment = osc2Detune * frequency / sr;
    wtOsc.increment = frequency / sr;

    EngineIncrements increments {};
    increments.fmCarrier = frequency / sr;
    increments.fmModulator = fmModulatorRatio * frequency / sr;
    increments.lfo = (double) rate / sr;
    for (int k = 0; k < numPartials; ++k)
        increments.partials[k] = (k + 1) * frequency / sr;
    return increments;
}

// Everything that does not depend on the previous output sample is computed
// span by span: phases first, then their sines in one vectorised pass. The
// free-running phases advance together in one loop, so their independent
// additions overlap. An engine that the blend gives no weight anywhere in the
// span only advances its phases, landing exactly where rendering it would have.
void TilvarVoice::renderEngineChunk (const EngineIncrements& increments, float tilvar, float motionDepth, float* out,
                                     int n) noexcept
{
    using qel::syn::advancedPhase;

    double arguments[chunkSize], sines[numPartials * chunkSize];
    double lfo[chunkSize], carrier[chunkSize], modulator[chunkSize];
    double partials[numPartials * chunkSize]; // sample-major: partial k of sample j at j * 4 + k
    float positions[chunkSize];
    float engines[EngineBlend::numEngines][chunkSize];
    bool used[EngineBlend::numEngines] {};

    auto sinesOf = [&] (const double* phaseSpan, int count) { qel::syn::fastSines (phaseSpan, twoPi, sines, count); };

    {
        double l = lfoPhase, c = fmPhase[0], m = fmPhase[1];
        double p[numPartials] { addPhase[0], addPhase[1], addPhase[2], addPhase[3] };
        for (int j = 0; j < n; ++j)
        {
            lfo[j] = l = advancedPhase (l, increments.lfo);
            carrier[j] = c = advancedPhase (c, increments.fmCarrier);
            modulator[j] = m = advancedPhase (m, increments.fmModulator);
            for (int k = 0; k < numPartials; ++k)
                partials[j * numPartials + k] = p[k] = advancedPhase (p[k], increments.partials[k]);
        }
        lfoPhase = l;
        fmPhase[0] = c;
        fmPhase[1] = m;
        std::copy (p, p + numPartials, addPhase);
    }

    sinesOf (lfo, n);
    for (int j = 0; j < n; ++j)
        positions[j] = EngineBlend::position ((float) sines[j] * motionDepth + tilvar);
    const auto range = EngineBlend::rangeOf (positions, n);
    EngineBlend::markUsed (range, used);

    // The oscillators the span does not hear skip ahead in one loop, so their
    // additions overlap too.
    {
        const bool skipVa = ! used[EngineBlend::va], skipWt = ! used[EngineBlend::wt];
        double o1 = osc1.phase, o2 = osc2.phase, w = wtOsc.phase;
        for (int j = 0; j < n; ++j)
        {
            if (skipVa)
            {
                o1 = advancedPhase (o1, osc1.increment);
                o2 = advancedPhase (o2, osc2.increment);
            }
            if (skipWt)
                w = advancedPhase (w, wtOsc.increment);
        }
        if (skipVa)
            osc1.phase = o1, osc2.phase = o2;
        if (skipWt)
            wtOsc.phase = w;
    }

    // An unheard engine still reads as silence in a span that changes segment.
    for (int e = 0; e < EngineBlend::numEngines; ++e)
        if (! used[e])
            std::fill_n (engines[e], n, 0.0f);

    if (used[EngineBlend::va])
    {
        float a[chunkSize], b[chunkSize];
        osc1.process (a, n);
        osc2.process (b, n);
        for (int j = 0; j < n; ++j)
            engines[EngineBlend::va][j] = (a[j] + b[j]) * 0.5f;
    }

    if (used[EngineBlend::fm])
    {
        sinesOf (modulator, n);
        for (int j = 0; j < n; ++j)
            arguments[j] = twoPi * carrier[j] + fmIndex * sines[j];
        qel::syn::fastSines (arguments, 1.0, sines, n);
        for (int j = 0; j < n; ++j)
            engines[EngineBlend::fm][j] = (float) sines[j];
    }

    if (used[EngineBlend::wt])
        wtOsc.process (engines[EngineBlend::wt], n);

    if (used[EngineBlend::add])
    {
        sinesOf (partials, numPartials * n);
        for (int j = 0; j < n; ++j)
        {
            const double* s = sines + j * numPartials;
            engines[EngineBlend::add][j] = partialGains[0] * (float) s[0] + partialGains[1] * (float) s[1]
                                         + partialGains[2] * (float) s[2] + partialGains[3] * (float) s[3];
        }
    }

    const float* const engineSpans[EngineBlend::numEngines] { engines[0], engines[1], engines[2], engines[3] };
    EngineBlend::mixSpan (positions, range, engineSpans, out, n);
}

bool TilvarVoice::startSpan() noexcept
{
    if (! adsr.isActive())
        return false;

    renderedOutput = true;
    adsr.setParameters (envelopeParameters());

    span.tilvar = load (params->tilvar);
    span.motionDepth = motionSwing * load (params->motion);
    filter.setCoefficients (load (params->cutoff), load (params->reso));
    span.increments = setIncrements (load (params->rate));
    return true;
}

// The envelope does not depend on the filter, so it can run ahead of it. It
// runs on a local copy, whose state the stores through the output pointers
// cannot touch, so it stays in registers.
void TilvarVoice::renderSources (float* blended, float* envelope, int stride, int n) noexcept
{
    float engine[chunkSize];
    renderEngineChunk (span.increments, span.tilvar, span.motionDepth, engine, n);

    auto envelopeState = adsr;
    for (int j = 0; j < n; ++j)
    {
        blended[j * stride] = engine[j];
        envelope[j * stride] = envelopeState.getNextSample();
    }
    adsr = envelopeState;
}

void TilvarVoice::loadLane (VoiceLanes& lanes, int lane) const noexcept
{
    lanes.a1[lane] = filter.a1;
    lanes.a2[lane] = filter.a2;
    lanes.a3[lane] = filter.a3;
    lanes.s1[lane] = filter.ic1eq;
    lanes.s2[lane] = filter.ic2eq;
    lanes.velocityGain[lane] = velocityGain;
}

void TilvarVoice::storeLane (const VoiceLanes& lanes, int lane) noexcept
{
    filter.ic1eq = lanes.s1[lane];
    filter.ic2eq = lanes.s2[lane];
}

void TilvarVoice::endSpan() noexcept
{
    if (! adsr.isActive())
    {
        clearCurrentNote();
        filter.clear();
    }
}

void TilvarVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! startSpan())
        return;

    // A buffer without channels still runs the voice, so its notes end on time.
    const auto numChannels = outputBuffer.getNumChannels();
    auto* left = numChannels > 0 ? outputBuffer.getWritePointer (0, startSample) : nullptr;
    auto* right = numChannels > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;
    renderSpanAlone (left, right, numSamples);
}

// The filter's state stays in locals for the whole span: its recursion is the
// longest chain of the voice, and the envelope and the output writes run
// alongside it.
void TilvarVoice::renderSpanAlone (float* left, float* right, int numSamples) noexcept
{
    float blended[chunkSize];
    auto s1 = filter.ic1eq, s2 = filter.ic2eq;
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        renderEngineChunk (span.increments, span.tilvar, span.motionDepth, blended, n);

        for (int j = 0; j < n; ++j)
        {
            const auto e = adsr.getNextSample();
            const auto out = VoiceLanes::voiceSample (blended[j], e, velocityGain, filter.a1, filter.a2, filter.a3, s1, s2);
            if (left != nullptr)
                left[start + j] += out;
            if (right != nullptr)
                right[start + j] += out;
        }
    }
    filter.ic1eq = s1;
    filter.ic2eq = s2;

    endSpan();
}

bool TilvarVoice::takeRenderedOutput() noexcept
{
    return std::exchange (renderedOutput, false);
}
