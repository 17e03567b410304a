// The voice's note handling, and its engines, blend and filter rendered span
// by span.
#include "plugin/voice/TilvarVoice.h"

#include "kit/syn/FastSine.h"
#include "kit/syn/Phase.h"
#include "kit/syn/VectorPath.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/EngineSpans.h"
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

// A lone voice's output samples added into the channels, either of which may
// be null: sample j of the chunk from `start` on, its envelope given by j.
struct Output
{
    float* left;
    float* right;
    const float* lowpassed;
    int start;
    float velocityGain;

    template <typename Envelope>
    [[gnu::always_inline]] void add (int from, int to, Envelope envelope) const noexcept
    {
        for (int j = from; j < to; ++j)
        {
            const auto out = VoiceLanes::voiceOutput (lowpassed[j], envelope (j), velocityGain);
            if (left != nullptr)
                left[start + j] += out;
            if (right != nullptr)
                right[start + j] += out;
        }
    }
};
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

// Placed by the lanes' names for the rows, so that their order is said once.
std::array<TilvarVoice::EnginePhase, EngineLanes::numPhases> TilvarVoice::enginePhases() noexcept
{
    const auto& increments = span.increments;
    std::array<EnginePhase, EngineLanes::numPhases> phases {};
    phases[EngineLanes::saw1] = { &osc1.phase, osc1.increment };
    phases[EngineLanes::saw2] = { &osc2.phase, osc2.increment };
    phases[EngineLanes::carrier] = { &fmPhase[0], increments.fmCarrier };
    phases[EngineLanes::modulator] = { &fmPhase[1], increments.fmModulator };
    phases[EngineLanes::wavetable] = { &wtOsc.phase, wtOsc.increment };
    for (int k = 0; k < numPartials; ++k)
        phases[(size_t) (EngineLanes::partial1 + k)] = { &addPhase[k], increments.partials[k] };
    return phases;
}

// The LFO's phases come in closed form, then their sines in one vectorised
// pass. The voice's own phases are read after each step: sample j hears the
// phase advanced j + 1 times, so the LFO starts a step ahead and ends on its
// last sample's phase.
EngineBlend::Range TilvarVoice::blendPositions (float* positions, int n) noexcept
{
    EngineBlend::Range range {};
    qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
    {
        double lfo[aloneChunkSize], sines[aloneChunkSize];
        const auto increment = span.increments.lfo;
        lfoPhase = qel::syn::advancedPhase (lfoPhase, increment);
        qel::syn::phasesFrom (lfoPhase, increment, lfo, n);
        lfoPhase = lfo[n - 1];
        qel::syn::fastSines (lfo, twoPi, sines, n);
        range = EngineBlend::lfoPositions (sines, span.motionDepth, span.tilvar, positions, n);
    });
    return range;
}

// Everything that does not depend on the previous output sample is computed
// span by span: phases first, then their sines in one vectorised pass. Which
// engines the span hears follows from the LFO, so the LFO goes first. The
// engines' phases then advance together, so their additions overlap; an
// engine that the blend gives no weight anywhere in the span only has its
// phases moved on, landing exactly where rendering it would have. All of it
// compiles once for each vector path.
void TilvarVoice::renderEngineChunk (float* out, int n) noexcept
{
    float positions[aloneChunkSize];
    const auto range = blendPositions (positions, n);
    bool used[EngineBlend::numEngines] {};
    EngineBlend::markUsed (range, used);

    qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
    {
        using qel::syn::advancedPhase;

        auto& [arguments, sines, spans, saws, engines] = scratch;

        const bool va = used[EngineBlend::va], fm = used[EngineBlend::fm], wt = used[EngineBlend::wt],
                   add = used[EngineBlend::add];

        // The phases read after each step start a step ahead and end on their
        // last sample's phase, as the LFO's do.
        const auto phases = enginePhases();
        const auto& uses = EngineLanes::phaseUses;
        const auto heardAhead = [&] (int k) { return used[uses[k].engine] && uses[k].ahead; };
        qel::syn::PhaseLane lanes[EngineLanes::numPhases];
        for (int k = 0; k < EngineLanes::numPhases; ++k)
        {
            const auto& [phase, increment] = phases[(size_t) k];
            if (heardAhead (k))
                *phase = advancedPhase (*phase, increment);
            lanes[k] = { phase, increment, used[uses[k].engine] ? spans[k] : nullptr };
        }
        static_assert (std::size (lanes) <= qel::syn::maxLanes);
        qel::syn::advanceLanes (lanes, (int) std::size (lanes), n);
        for (int k = 0; k < EngineLanes::numPhases; ++k)
            if (heardAhead (k))
                *phases[(size_t) k].phase = spans[k][n - 1];

        // An unheard engine still reads as silence in a span that changes segment.
        for (int e = 0; e < EngineBlend::numEngines; ++e)
            if (! used[e])
                std::fill_n (engines[e], n, 0.0f);

        if (va)
        {
            osc1.valuesAt (spans[EngineLanes::saw1], saws[0], n);
            osc2.valuesAt (spans[EngineLanes::saw2], saws[1], n);
            EngineSpans::va (saws[0], saws[1], engines[EngineBlend::va], n);
        }
        if (fm)
            EngineSpans::fm (spans[EngineLanes::carrier], spans[EngineLanes::modulator], arguments, sines,
                             engines[EngineBlend::fm], n);
        if (wt)
            wtOsc.valuesAt (spans[EngineLanes::wavetable], engines[EngineBlend::wt], n);
        if (add)
            EngineSpans::additive (spans[EngineLanes::partial1], aloneChunkSize, sines, engines[EngineBlend::add], n);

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

void TilvarVoice::loadLanes (EngineLanes& engines, VoiceLanes& lanes, int lane) noexcept
{
    lanes.filters[lane] = &filter;
    lanes.velocityGain[lane] = velocityGain;

    const auto phases = enginePhases();
    for (int k = 0; k < EngineLanes::numPhases; ++k)
    {
        engines.phase[k][lane] = *phases[(size_t) k].phase;
        engines.increment[k][lane] = phases[(size_t) k].increment;
    }
    engines.tables[lane] = wtOsc.reader();
}

// The envelope does not depend on the filter, so it can run ahead of it. It
// runs on a local copy, whose state the stores into the lanes cannot touch,
// so it stays in registers.
void TilvarVoice::renderSources (EngineLanes& engines, VoiceLanes& lanes, int lane, int n) noexcept
{
    float positions[chunkSize];
    const auto range = blendPositions (positions, n);
    for (int j = 0; j < n; ++j)
        engines.positions[j][lane] = positions[j];
    engines.range[lane] = range;
    std::fill (std::begin (engines.used[lane]), std::end (engines.used[lane]), false);
    EngineBlend::markUsed (range, engines.used[lane]);

    auto envelopeState = adsr;
    const auto held = EnvelopeSpan::render (envelopeState, &lanes.envelope[0][lane], VoiceLanes::maxLanes, n);
    lanes.heldFrom[lane] = held.from;
    lanes.heldLevel[lane] = held.level;
    adsr = envelopeState;
}

void TilvarVoice::storeLanes (const EngineLanes& engines, int lane) noexcept
{
    const auto phases = enginePhases();
    for (int k = 0; k < EngineLanes::numPhases; ++k)
        *phases[(size_t) k].phase = engines.phase[k][lane];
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

// Stage after stage over each chunk: the low-pass recursion, the voice's
// longest chain, in a loop of its own, then the envelope and the output.
void TilvarVoice::renderSpanAlone (float* left, float* right, int numSamples) noexcept
{
    float blended[aloneChunkSize], lowpassed[aloneChunkSize], envelope[aloneChunkSize];
    for (int start = 0; start < numSamples; start += aloneChunkSize)
    {
        const auto n = std::min (aloneChunkSize, numSamples - start);
        renderEngineChunk (blended, n);
        filter.processSpan (blended, lowpassed, n);

        const auto held = EnvelopeSpan::render (adsr, envelope, 1, n);
        qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
        {
            const Output output { left, right, lowpassed, start, velocityGain };
            output.add (0, held.from, [&] (int j) { return envelope[j]; });
            output.add (held.from, n, [&] (int) { return held.level; });
        });
    }

    endSpan();
}

bool TilvarVoice::takeRenderedOutput() noexcept
{
    return std::exchange (renderedOutput, false);
}
