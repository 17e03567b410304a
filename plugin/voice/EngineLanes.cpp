// The engines of the sounding voices rendered in rows, one voice a lane.
#include "plugin/voice/EngineLanes.h"

#include "kit/syn/PolyBlepOsc.h"
#include "kit/syn/VectorPath.h"
#include "plugin/voice/EngineSpans.h"

#include <algorithm>

namespace
{
using EngineBlend::numEngines;
} // namespace

void EngineLanes::clearLane (int lane) noexcept
{
    for (int k = 0; k < numPhases; ++k)
        phase[k][lane] = increment[k][lane] = 0.0;
    tables[lane] = qel::syn::WavetableOsc {}.reader();
    for (auto& row : positions)
        row[lane] = 0.0f;
    range[lane] = {};
    std::fill (std::begin (used[lane]), std::end (used[lane]), false);
}

// An engine no lane gives weight to in the chunk is not rendered: its phases
// only move on, and it reads as silence. Those the voice reads a step ahead
// start a step ahead and end on their last sample's phase, as the voice's do.
void EngineLanes::render (VoiceLanes& lanes, int n) noexcept
{
    Hearing hearing { {}, {}, range[0] };
    for (int lane = 0; lane < lanes.count; ++lane)
    {
        for (int e = 0; e < numEngines; ++e)
            hearing.heard[e] |= used[lane][e];
        hearing.range.lowest = std::min (hearing.range.lowest, range[lane].lowest);
        hearing.range.highest = std::max (hearing.range.highest, range[lane].highest);
    }
    for (int lane = 0; lane < lanes.count; ++lane)
        for (int e = 0; e < numEngines; ++e)
            hearing.partly[e] |= hearing.heard[e] && ! used[lane][e];
    const auto& heard = hearing.heard;

    for (int e = 0; e < numEngines; ++e)
        if (! heard[e])
            std::fill (std::begin (engines[e]), std::end (engines[e]), 0.0f);

    for (int k = 0; k < numPhases; ++k)
        if (phaseUses[k].ahead && heard[phaseUses[k].engine])
            for (int lane = 0; lane < maxLanes; ++lane)
                phase[k][lane] = qel::syn::advancedPhase (phase[k][lane], increment[k][lane]);

    renderSpans (lanes, hearing, n);
}

// Each span's rows of phases first, then the engines heard, each lane kept
// only where its own voice hears that engine (elsewhere its voice reads
// silence; a lane no voice fills is never added), then the blend straight
// into the lanes' rows.
void EngineLanes::renderSpans (VoiceLanes& lanes, const Hearing& hearing, int n) noexcept
{
    const auto& heard = hearing.heard;
    qel::syn::PhaseRow rows[numPhases];
    for (int k = 0; k < numPhases; ++k)
        rows[k] = { phase[k], increment[k], heard[phaseUses[k].engine] ? phaseSpans[k] : nullptr };

    for (int start = 0; start < n; start += spanRows)
    {
        const int m = std::min (spanRows, n - start);
        const int count = m * maxLanes;
        qel::syn::advanceRows (rows, numPhases, m);

        if (heard[EngineBlend::va])
        {
            qel::syn::sawRowsAt (phaseSpans[saw1], increment[saw1], saws[0], count);
            qel::syn::sawRowsAt (phaseSpans[saw2], increment[saw2], saws[1], count);
        }

        qel::syn::onVectorPath ([&] () __attribute__ ((always_inline))
        {
            if (heard[EngineBlend::va])
                EngineSpans::va (saws[0], saws[1], engines[EngineBlend::va], count);
            if (heard[EngineBlend::fm])
                EngineSpans::fm (phaseSpans[carrier], phaseSpans[modulator], arguments, sines, engines[EngineBlend::fm],
                                 count);
            if (heard[EngineBlend::wt])
                for (int j = 0; j < m; ++j)
                    for (int lane = 0; lane < maxLanes; ++lane)
                        engines[EngineBlend::wt][j * maxLanes + lane] =
                            tables[lane].valueAt (phaseSpans[wavetable][j * maxLanes + lane]);
            if (heard[EngineBlend::add])
                EngineSpans::additive (phaseSpans[partial1], spanSize, sines, engines[EngineBlend::add], count);

            for (int e = 0; e < numEngines; ++e)
                if (hearing.partly[e])
                    for (int j = 0; j < m; ++j)
                        for (int lane = 0; lane < maxLanes; ++lane)
                        {
                            auto& sample = engines[e][j * maxLanes + lane];
                            sample = used[lane][e] ? sample : 0.0f;
                        }

            const float* const engineSpans[numEngines] { engines[0], engines[1], engines[2], engines[3] };
            EngineBlend::mixSpan (positions[start], hearing.range, engineSpans, lanes.blended[start], count);
        });
    }

    const int lastRow = (n - 1) % spanRows;
    for (int k = 0; k < numPhases; ++k)
        if (phaseUses[k].ahead && heard[phaseUses[k].engine])
            std::copy_n (phaseSpans[k] + lastRow * maxLanes, maxLanes, phase[k]);
}
