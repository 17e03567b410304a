// The voice's note handling, and its engines, blend and filter rendered span
// by span.
#include "plugin/voice/TilvarVoice.h"

#include "kit/syn/FastSine.h"
#include "kit/syn/Phase.h"
#include "kit/syn/VectorPath.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/EnvelopeSpan.h"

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
// span by span: phases first, then their sines in one vectorised pass. Which
// engines the span hears follows from the LFO, so the LFO goes first. The
// engines' phases then advance together, so their additions overlap; an
// engine that the blend gives no weight anywhere in the span only has its
// phases moved on, landing exactly where rendering it would have. All of it
// compiles once for each vector path.
void TilvarVoice::renderEngineChunk (const EngineIncrements& increments, float tilvar, float motionDepth, float* out,
                                     int n) noexcept
{
    qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
    {
        using qel::syn::advancedPhase;
        using qel::syn::PhaseLane;

        double arguments[chunkSize], sines[numPartials * chunkSize];
        double lfo[chunkSize], carrier[chunkSize], modulator[chunkSize], wavetable[chunkSize];
        double saws[2][chunkSize];
        double partials[numPartials * chunkSize]; // partial k of sample j at k * n + j
        float positions[chunkSize];
        float engines[EngineBlend::numEngines][chunkSize];
        bool used[EngineBlend::numEngines] {};

        auto sinesOf = [&] (const double* phaseSpan, int count) { qel::syn::fastSines (phaseSpan, twoPi, sines, count); };

        // The voice's own phases are read after each step: sample j hears the
        // phase advanced j + 1 times, so a heard one starts a step ahead and ends
        // on its last sample's phase.
        const auto startAhead = [] (double& phase, double increment) { phase = advancedPhase (phase, increment); };
        const auto endOn = [n] (double& phase, const double* phaseSpan) { phase = phaseSpan[n - 1]; };

        startAhead (lfoPhase, increments.lfo);
        qel::syn::phasesFrom (lfoPhase, increments.lfo, lfo, n);
        endOn (lfoPhase, lfo);
        sinesOf (lfo, n);
        for (int j = 0; j < n; ++j)
            positions[j] = EngineBlend::position ((float) sines[j] * motionDepth + tilvar);
        const auto range = EngineBlend::rangeOf (positions, n);
        EngineBlend::markUsed (range, used);

        const bool va = used[EngineBlend::va], fm = used[EngineBlend::fm], wt = used[EngineBlend::wt],
                   add = used[EngineBlend::add];
        if (fm)
        {
            startAhead (fmPhase[0], increments.fmCarrier);
            startAhead (fmPhase[1], increments.fmModulator);
        }
        if (add)
            for (int k = 0; k < numPartials; ++k)
                startAhead (addPhase[k], increments.partials[k]);

        const PhaseLane lanes[] {
            { &osc1.phase, osc1.increment, va ? saws[0] : nullptr },
            { &osc2.phase, osc2.increment, va ? saws[1] : nullptr },
            { &fmPhase[0], increments.fmCarrier, fm ? carrier : nullptr },
            { &fmPhase[1], increments.fmModulator, fm ? modulator : nullptr },
            { &wtOsc.phase, wtOsc.increment, wt ? wavetable : nullptr },
            { &addPhase[0], increments.partials[0], add ? partials : nullptr },
            { &addPhase[1], increments.partials[1], add ? partials + n : nullptr },
            { &addPhase[2], increments.partials[2], add ? partials + 2 * n : nullptr },
            { &addPhase[3], increments.partials[3], add ? partials + 3 * n : nullptr },
        };
        static_assert (std::size (lanes) <= qel::syn::maxLanes);
        qel::syn::advanceLanes (lanes, (int) std::size (lanes), n);

        // An unheard engine still reads as silence in a span that changes segment.
        for (int e = 0; e < EngineBlend::numEngines; ++e)
            if (! used[e])
                std::fill_n (engines[e], n, 0.0f);

        if (va)
        {
            float a[chunkSize], b[chunkSize];
            osc1.valuesAt (saws[0], a, n);
            osc2.valuesAt (saws[1], b, n);
            for (int j = 0; j < n; ++j)
                engines[EngineBlend::va][j] = (a[j] + b[j]) * 0.5f;
        }

        if (fm)
        {
            endOn (fmPhase[0], carrier);
            endOn (fmPhase[1], modulator);
            sinesOf (modulator, n);
            for (int j = 0; j < n; ++j)
                arguments[j] = twoPi * carrier[j] + fmIndex * sines[j];
            qel::syn::fastSines (arguments, 1.0, sines, n);
            for (int j = 0; j < n; ++j)
                engines[EngineBlend::fm][j] = (float) sines[j];
        }

        if (wt)
            wtOsc.valuesAt (wavetable, engines[EngineBlend::wt], n);

        if (add)
        {
            for (int k = 0; k < numPartials; ++k)
                endOn (addPhase[k], partials + k * n);
            sinesOf (partials, numPartials * n);
            for (int j = 0; j < n; ++j)
                engines[EngineBlend::add][j] = partialGains[0] * (float) sines[j] + partialGains[1] * (float) sines[n + j]
                                             + partialGains[2] * (float) sines[2 * n + j]
                                             + partialGains[3] * (float) sines[3 * n + j];
        }

        const float* const engineSpans[EngineBlend::numEngines] { engines[0], engines[1], engines[2], engines[3] };
        EngineBlend::mixSpan (positions, range, engineSpans, out, n);
    });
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
// runs on a local copy, whose state the stores into the lanes cannot touch,
// so it stays in registers.
void TilvarVoice::renderSources (VoiceLanes& lanes, int lane, int n) noexcept
{
    float engine[chunkSize];
    renderEngineChunk (span.increments, span.tilvar, span.motionDepth, engine, n);
    for (int j = 0; j < n; ++j)
        lanes.blended[j][lane] = engine[j];

    auto envelopeState = adsr;
    const auto held = EnvelopeSpan::render (envelopeState, &lanes.envelope[0][lane], VoiceLanes::maxLanes, n);
    lanes.heldFrom[lane] = held.from;
    lanes.heldLevel[lane] = held.level;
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
