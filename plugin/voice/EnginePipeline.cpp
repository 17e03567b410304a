// The engine pipeline's steps and each engine's formula, built for the two
// layouts the voices use; every pass compiles once for each vector path.
#include "plugin/voice/EnginePipeline.h"

#include "kit/syn/FastSine.h"
#include "kit/syn/Phase.h"
#include "kit/syn/PhaseGroup.h"
#include "kit/syn/PhaseRows.h"
#include "kit/syn/PolyBlepOsc.h"
#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace
{
using namespace EnginePhases;
using EngineBlend::numEngines;

// The two detuned saws' average.
[[gnu::always_inline]] inline void va (const float* saw1, const float* saw2, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = (saw1[i] + saw2[i]) * 0.5f;
}

// The modulator's sine moves the carrier's phase. arguments and sines are
// scratch for count values each.
[[gnu::always_inline]] inline void fm (const double* carrier, const double* modulator, double* arguments,
                                       double* sines, float* out, int count) noexcept
{
    qel::syn::fastSines (modulator, Voicing::twoPi, sines, count);
    for (int i = 0; i < count; ++i)
        arguments[i] = Voicing::twoPi * carrier[i] + Voicing::fmIndex * sines[i];
    qel::syn::fastSines (arguments, sines, count);
    for (int i = 0; i < count; ++i)
        out[i] = (float) sines[i];
}

// Partial k's phases start at partials + k * stride, and sines is scratch
// for as many values.
[[gnu::always_inline]] inline void additive (const double* partials, int stride, double* sines, float* out,
                                             int count) noexcept
{
    using Voicing::partialGains;
    static_assert (Voicing::numPartials == 4);
    for (int k = 0; k < Voicing::numPartials; ++k)
        qel::syn::fastSines (partials + k * stride, Voicing::twoPi, sines + k * stride, count);
    for (int i = 0; i < count; ++i)
        out[i] = partialGains[0] * (float) sines[i] + partialGains[1] * (float) sines[stride + i]
               + partialGains[2] * (float) sines[2 * stride + i] + partialGains[3] * (float) sines[3 * stride + i];
}

// A wavetable's samples, lane l reading its own tables.
template <std::size_t laneBound>
[[gnu::always_inline]] inline void wavetableSpan (const qel::syn::WavetableOsc::Reader (&tables)[laneBound],
                                                  const double* phases, float* out, int rows) noexcept
{
    // Copied, so that the stores cannot change what the reads see.
    qel::syn::WavetableOsc::Reader reader[laneBound];
    std::copy (std::begin (tables), std::end (tables), reader);
    constexpr auto numLanes = (int) laneBound;
    for (int j = 0; j < rows; ++j)
        for (int l = 0; l < numLanes; ++l)
            out[j * numLanes + l] = reader[l].valueAt (phases[j * numLanes + l]);
}

// A lone voice's phases stepped together, or each phase of the rows of voices.
void advance (double (&phase)[numPhases][1], const double (&increment)[numPhases][1], double* const* out,
              int rows) noexcept
{
    qel::syn::GroupedPhase phases[numPhases];
    for (int k = 0; k < numPhases; ++k)
        phases[k] = { &phase[k][0], increment[k][0], out[k] };
    static_assert (numPhases <= qel::syn::maxGroupedPhases);
    qel::syn::advanceGroup (phases, numPhases, rows);
}

template <std::size_t laneBound>
void advance (double (&phase)[numPhases][laneBound], const double (&increment)[numPhases][laneBound],
              double* const* out, int rows) noexcept
{
    qel::syn::PhaseRow phaseRows[numPhases];
    for (int k = 0; k < numPhases; ++k)
        phaseRows[k] = { phase[k], increment[k], out[k] };
    static_assert (numPhases <= qel::syn::maxPhaseRows);
    qel::syn::advanceRows<(int) laneBound> (phaseRows, numPhases, rows);
}
} // namespace

template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::startNote (int lane, int midiNoteNumber) noexcept
{
    const auto start = Voicing::startPhases (midiNoteNumber);
    phase[saw1][lane] = start.osc1;
    phase[saw2][lane] = start.osc2;
    phase[carrier][lane] = phase[modulator][lane] = 0.0;
    phase[wavetable][lane] = start.wavetable;
    for (int k = 0; k < Voicing::numPartials; ++k)
        phase[partial1 + k][lane] = start.partials[k];
}

template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::tune (int lane, double frequency, double sr) noexcept
{
    using namespace Voicing;
    increment[saw1][lane] = osc1Detune * frequency / sr;
    increment[saw2][lane] = osc2Detune * frequency / sr;
    increment[carrier][lane] = frequency / sr;
    increment[modulator][lane] = fmModulatorRatio * frequency / sr;
    increment[wavetable][lane] = frequency / sr;
    for (int k = 0; k < numPartials; ++k)
        increment[partial1 + k][lane] = (k + 1) * frequency / sr;

    qel::syn::WavetableOsc reader;
    reader.increment = increment[wavetable][lane];
    reader.position = wavetableStartPosition;
    tables[lane] = reader.reader();
}

template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::clearLane (int lane) noexcept
{
    for (int k = 0; k < numPhases; ++k)
        phase[k][lane] = increment[k][lane] = 0.0;
    tables[lane] = qel::syn::WavetableOsc {}.reader();
    for (int j = 0; j < chunkRows; ++j)
        positions[j * numLanes + lane] = 0.0f;
    range[lane] = {};
    std::fill (std::begin (used[lane]), std::end (used[lane]), false);
}

template <int numLanes, int chunkRows, int spanRows>
auto EnginePipeline<numLanes, chunkRows, spanRows>::hearing (int count) const noexcept -> Hearing
{
    Hearing h { {}, {}, range[0] };
    for (int lane = 0; lane < count; ++lane)
    {
        for (int e = 0; e < numEngines; ++e)
            h.heard[e] |= used[lane][e];
        h.range.lowest = std::min (h.range.lowest, range[lane].lowest);
        h.range.highest = std::max (h.range.highest, range[lane].highest);
    }
    for (int lane = 0; lane < count; ++lane)
        for (int e = 0; e < numEngines; ++e)
            h.partly[e] |= h.heard[e] && ! used[lane][e];
    return h;
}

// An engine no lane hears is not rendered: its phases only move on, landing
// exactly where rendering it would have.
template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::advancePhases (const Hearing& h, int rows) noexcept
{
    double* out[numPhases];
    for (int k = 0; k < numPhases; ++k)
        out[k] = h.heard[uses[k].engine] ? phaseSpans[k] : nullptr;
    advance (phase, increment, out, rows);
}

// Each lane is kept only where its own voice hears the engine: elsewhere its
// voice reads silence, and a lane no voice fills is never added.
template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::renderEngines (const Hearing& h, int rows) noexcept
{
    const int count = rows * numLanes;
    if (h.heard[EngineBlend::va])
    {
        qel::syn::sawsAt (phaseSpans[saw1], increment[saw1], numLanes, saws[0], count);
        qel::syn::sawsAt (phaseSpans[saw2], increment[saw2], numLanes, saws[1], count);
        va (saws[0], saws[1], engines[EngineBlend::va], count);
    }
    if (h.heard[EngineBlend::fm])
        fm (phaseSpans[carrier], phaseSpans[modulator], arguments, sines, engines[EngineBlend::fm], count);
    if (h.heard[EngineBlend::wt])
        wavetableSpan (tables, phaseSpans[wavetable], engines[EngineBlend::wt], rows);
    if (h.heard[EngineBlend::add])
        additive (phaseSpans[partial1], spanSize, sines, engines[EngineBlend::add], count);

    for (int e = 0; e < numEngines; ++e)
        if (h.partly[e])
            for (int j = 0; j < rows; ++j)
                for (int lane = 0; lane < numLanes; ++lane)
                {
                    auto& sample = engines[e][j * numLanes + lane];
                    sample = used[lane][e] ? sample : 0.0f;
                }
}

// The phases a voice reads after each step start a step ahead and end on
// their last sample's phase, as its LFO's do. An engine heard by no lane
// still reads as silence in a span that changes segment.
template <int numLanes, int chunkRows, int spanRows>
void EnginePipeline<numLanes, chunkRows, spanRows>::render (int count, float* blended, int n) noexcept
{
    const auto h = hearing (count);
    qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
    {
        for (int e = 0; e < numEngines; ++e)
            if (! h.heard[e])
                std::fill_n (engines[e], std::min (n, spanRows) * numLanes, 0.0f);

        for (int k = 0; k < numPhases; ++k)
            if (uses[k].ahead && h.heard[uses[k].engine])
                for (int lane = 0; lane < numLanes; ++lane)
                    phase[k][lane] = qel::syn::advancedPhase (phase[k][lane], increment[k][lane]);

        for (int start = 0; start < n; start += spanRows)
        {
            const int rows = std::min (spanRows, n - start);
            advancePhases (h, rows);
            renderEngines (h, rows);
            const float* const engineSpans[numEngines] { engines[0], engines[1], engines[2], engines[3] };
            EngineBlend::mixSpan (positions + start * numLanes, h.range, engineSpans, blended + start * numLanes,
                                  rows * numLanes);
        }

        const int lastRow = (n - 1) % spanRows;
        for (int k = 0; k < numPhases; ++k)
            if (uses[k].ahead && h.heard[uses[k].engine])
                std::copy_n (phaseSpans[k] + lastRow * numLanes, numLanes, phase[k]);
    });
}

template class EnginePipeline<LoneVoiceEngines::lanes, LoneVoiceEngines::maxRows, LoneVoiceEngines::passRows>;
template class EnginePipeline<VoiceRowEngines::lanes, VoiceRowEngines::maxRows, VoiceRowEngines::passRows>;
