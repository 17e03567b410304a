// The voice's note handling, and its engines, blend and filter rendered span
// by span.
#include "plugin/voice/TilvarVoice.h"

#include "kit/syn/FastSine.h"
#include "kit/syn/Phase.h"
#include "kit/syn/VectorPath.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/EnvelopeSpan.h"

#include <algorithm>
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

// The voice computes every increment from getSampleRate() alone.
void TilvarVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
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

    engines.startNote (0, midiNoteNumber);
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

// The LFO's phases come in closed form, then their sines in one vectorised
// pass. The voice's own phases are read after each step: sample j hears the
// phase advanced j + 1 times, so the LFO starts a step ahead and ends on its
// last sample's phase.
template <typename Engines>
void TilvarVoice::blendPositions (Engines& target, int lane, int n) noexcept
{
    qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
    {
        double lfo[Engines::maxRows], sines[Engines::maxRows];
        const auto increment = span.lfoIncrement;
        lfoPhase = qel::syn::advancedPhase (lfoPhase, increment);
        qel::syn::phasesFrom (lfoPhase, increment, lfo, n);
        lfoPhase = lfo[n - 1];
        qel::syn::fastSines (lfo, twoPi, sines, n);
        target.setBlend (lane, n, [&] (float* positions) __attribute__ ((always_inline)) {
            return EngineBlend::lfoPositions (sines, span.motionDepth, span.tilvar, positions, n);
        });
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
    span.lfoIncrement = (double) load (params->rate) / getSampleRate();
    engines.tune (0, frequency, getSampleRate());
    return true;
}

void TilvarVoice::loadLanes (VoiceRowEngines& rows, VoiceLanes& lanes, int lane) noexcept
{
    lanes.filters[lane] = &filter;
    lanes.velocityGain[lane] = velocityGain;
    rows.loadLane (lane, engines);
}

// The envelope does not depend on the filter, so it can run ahead of it. It
// runs on a local copy, whose state the stores into the lanes cannot touch,
// so it stays in registers.
void TilvarVoice::renderSources (VoiceRowEngines& rows, VoiceLanes& lanes, int lane, int n) noexcept
{
    blendPositions (rows, lane, n);

    auto envelopeState = adsr;
    const auto held = EnvelopeSpan::render (envelopeState, &lanes.envelope[0][lane], VoiceLanes::maxLanes, n);
    lanes.heldFrom[lane] = held.from;
    lanes.heldLevel[lane] = held.level;
    adsr = envelopeState;
}

void TilvarVoice::storeLanes (const VoiceRowEngines& rows, int lane) noexcept
{
    rows.storeLane (lane, engines);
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
    constexpr int chunkSize = LoneVoiceEngines::maxRows;
    float blended[chunkSize], lowpassed[chunkSize], envelope[chunkSize];
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        blendPositions (engines, 0, n);
        engines.render (1, blended, n);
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
