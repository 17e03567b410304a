// The engines of up to eight sounding voices side by side, one voice a lane,
// feeding VoiceLanes: their phases advance together, so the voices' chains
// of additions overlap, and each engine's span is rows of every voice's
// samples, which land in the lanes' rows as they are. Every lane does the
// operations its voice does alone, in the same order, so the samples are
// the same.
#pragma once

#include "kit/syn/Phase.h"
#include "kit/syn/WavetableSet.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/VoiceLanes.h"
#include "plugin/voice/Voicing.h"

struct EngineLanes
{
    static constexpr int maxLanes = VoiceLanes::maxLanes;
    static_assert (maxLanes == qel::syn::voiceLanes);

    // A voice's engine phases, in the order of their rows.
    enum Phase
    {
        saw1,
        saw2,
        carrier,
        modulator,
        wavetable,
        partial1,
        numPhases = partial1 + Voicing::numPartials
    };

    // The engine a phase feeds, and whether the voice reads it after each
    // step, as it does the FM and additive phases, rather than before.
    struct PhaseUse
    {
        int engine;
        bool ahead;
    };

    static constexpr PhaseUse phaseUses[numPhases] {
        { EngineBlend::va, false }, { EngineBlend::va, false }, { EngineBlend::fm, true },
        { EngineBlend::fm, true },  { EngineBlend::wt, false }, { EngineBlend::add, true },
        { EngineBlend::add, true }, { EngineBlend::add, true }, { EngineBlend::add, true },
    };

    // Leaves a lane no voice fills silent, its phases still and its tables
    // valid.
    void clearLane (int lane) noexcept;

    // Renders n <= VoiceLanes::chunkSize blended samples of lanes 0 to
    // lanes.count - 1 into lanes.blended, from the positions their voices
    // wrote, and advances every phase by n.
    void render (VoiceLanes& lanes, int n) noexcept;

    // Per lane, from its voice: the engine phases and their increments, and
    // the wavetables it reads.
    alignas (64) double phase[numPhases][maxLanes] {};
    alignas (64) double increment[numPhases][maxLanes] {};
    qel::syn::WavetableOsc::Reader tables[maxLanes] {};

    // Per chunk and lane, from its voice's LFO: the blend positions,
    // sample-major, their range and the engines they give weight to.
    alignas (64) float positions[VoiceLanes::chunkSize][maxLanes] {};
    EngineBlend::Range range[maxLanes] {};
    bool used[maxLanes][EngineBlend::numEngines] {};

private:
    // Rows per pass of the engines: every span a pass touches stays in the
    // first-level cache.
    static constexpr int spanRows = 64;
    static constexpr int spanSize = spanRows * maxLanes;

    // What the sounding lanes hear in a chunk: the engines any of them
    // gives weight to, those some of them give none, and the range of all
    // their positions.
    struct Hearing
    {
        bool heard[EngineBlend::numEngines];
        bool partly[EngineBlend::numEngines];
        EngineBlend::Range range;
    };

    void renderSpans (VoiceLanes& lanes, const Hearing& hearing, int n) noexcept;

    alignas (64) double phaseSpans[numPhases][spanSize] {};
    alignas (64) double arguments[spanSize] {};
    alignas (64) double sines[Voicing::numPartials * spanSize] {};
    alignas (64) float saws[2][spanSize] {};
    alignas (64) float engines[EngineBlend::numEngines][spanSize] {};
};
