// The four engines from their phases to the blend, written once as a template
// over its layout: one voice alone, or rows of voices side by side, one voice
// a lane. A chunk goes: which engines the lanes hear, from the blend positions
// their LFOs wrote; the phases read a step ahead moved on; every phase
// advanced over each span, only the heard ones visited; the heard engines
// from their phases; and the blend. Every sample needs only its own phases,
// so each step is the same loop over one voice's samples or over rows of
// voices, and each lane does the operations its voice does alone, in the same
// order, so the samples are the same.
#pragma once

#include "kit/syn/WavetableSet.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/Voicing.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace EnginePhases
{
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

// The engine a phase feeds, and whether the voice reads it after each step,
// as it does the FM and additive phases, rather than before.
struct Use
{
    int engine;
    bool ahead;
};

inline constexpr Use uses[numPhases] {
    { EngineBlend::va, false }, { EngineBlend::va, false }, { EngineBlend::fm, true },
    { EngineBlend::fm, true },  { EngineBlend::wt, false }, { EngineBlend::add, true },
    { EngineBlend::add, true }, { EngineBlend::add, true }, { EngineBlend::add, true },
};
} // namespace EnginePhases

// numLanes voices side by side, rendered in chunks of up to chunkRows rows,
// each engine pass over up to spanRows of them; row j holds sample j of every
// lane, lane l at [j * numLanes + l].
template <int numLanes, int chunkRows, int spanRows>
class EnginePipeline
{
public:
    static constexpr int lanes = numLanes;
    static constexpr int maxRows = chunkRows;
    static constexpr int passRows = spanRows;

    // A note starts in `lane`: its phases where that note always starts.
    void startNote (int lane, int midiNoteNumber) noexcept;

    // The note in `lane` at this rate: its phases' increments and its tables.
    void tune (int lane, double frequency, double sampleRate) noexcept;

    // Lane `lane` takes a lone voice's engines, and gives their phases back.
    template <typename Voice>
    void loadLane (int lane, const Voice& voice) noexcept;
    template <typename Voice>
    void storeLane (int lane, Voice& voice) const noexcept;

    // Leaves a lane no voice fills silent, its phases still and its tables
    // valid.
    void clearLane (int lane) noexcept;

    // The blend positions of the lane's next n rows: write (positions) puts
    // them into n floats in a row and returns their range. A lone lane's are
    // written in place; a lane among others has them copied into its rows.
    // Inlined, so that write vectorises for its caller's vector path.
    template <typename Write>
    [[gnu::always_inline]] inline void setBlend (int lane, int n, Write write) noexcept;

    // Renders n <= chunkRows rows of blended samples of lanes 0 to count - 1
    // into blended, from the positions set, and advances every phase by n.
    void render (int count, float* blended, int n) noexcept;

private:
    // The sizes as array bounds.
    static constexpr auto laneBound = (std::size_t) numLanes, rowBound = (std::size_t) chunkRows,
                          spanBound = (std::size_t) (spanRows * numLanes);

public:
    // Per lane: the engine phases and their increments, the wavetables read.
    alignas (64) double phase[EnginePhases::numPhases][laneBound] {};
    alignas (64) double increment[EnginePhases::numPhases][laneBound] {};
    qel::syn::WavetableOsc::Reader tables[laneBound] {};

private:
    static constexpr int spanSize = spanRows * numLanes;

    // What the sounding lanes hear in a chunk: the engines any of them gives
    // weight to, those some of them give none, and the range of all their
    // positions.
    struct Hearing
    {
        bool heard[EngineBlend::numEngines];
        bool partly[EngineBlend::numEngines];
        EngineBlend::Range range;
    };

    // Inlined into render's build for each vector path, so that their loops
    // vectorise for it.
    Hearing hearing (int count) const noexcept;
    [[gnu::always_inline]] inline void advancePhases (const Hearing& hearing, int rows) noexcept;
    [[gnu::always_inline]] inline void renderEngines (const Hearing& hearing, int rows) noexcept;

    // Per chunk and lane: the blend positions, in rows, their range and the
    // engines they give weight to.
    alignas (64) float positions[rowBound * laneBound] {};
    EngineBlend::Range range[laneBound] {};
    bool used[laneBound][EngineBlend::numEngines] {};

    // One pass's spans.
    alignas (64) double phaseSpans[EnginePhases::numPhases][spanBound] {};
    alignas (64) double arguments[spanBound] {};
    alignas (64) double sines[Voicing::numPartials * spanBound] {};
    alignas (64) float saws[2][spanBound] {};
    alignas (64) float engines[EngineBlend::numEngines][spanBound] {};
};

// A voice alone renders in chunks of 512 samples, each in one pass: every
// chunk's own work (its LFO's range, the start and end of every engine pass,
// the filter's start) falls on the one voice, where voices in lanes share it.
using LoneVoiceEngines = EnginePipeline<1, 512, 512>;

// Eight voices, the product's polyphony, share the lanes, in chunks of 256
// rows: every engine pays a setup for each chunk, so shorter chunks cost more
// (128 measured about 5 % slower), while 512 made eight voices no faster, as
// their spans no longer fit the first-level cache. Each pass takes 64 rows,
// so every span it touches stays in that cache.
using VoiceRowEngines = EnginePipeline<8, 256, 64>;

template <int numLanes, int chunkRows, int spanRows>
template <typename Write>
void EnginePipeline<numLanes, chunkRows, spanRows>::setBlend (int lane, int n, Write write) noexcept
{
    EngineBlend::Range blendRange;
    if constexpr (numLanes == 1)
    {
        blendRange = write (positions);
    }
    else
    {
        float written[rowBound];
        blendRange = write (written);
        for (int j = 0; j < n; ++j)
            positions[j * numLanes + lane] = written[j];
    }
    range[lane] = blendRange;
    std::fill (std::begin (used[lane]), std::end (used[lane]), false);
    EngineBlend::markUsed (blendRange, used[lane]);
}

template <int numLanes, int chunkRows, int spanRows>
template <typename Voice>
void EnginePipeline<numLanes, chunkRows, spanRows>::loadLane (int lane, const Voice& voice) noexcept
{
    for (int k = 0; k < EnginePhases::numPhases; ++k)
    {
        phase[k][lane] = voice.phase[k][0];
        increment[k][lane] = voice.increment[k][0];
    }
    tables[lane] = voice.tables[0];
}

template <int numLanes, int chunkRows, int spanRows>
template <typename Voice>
void EnginePipeline<numLanes, chunkRows, spanRows>::storeLane (int lane, Voice& voice) const noexcept
{
    for (int k = 0; k < EnginePhases::numPhases; ++k)
        voice.phase[k][0] = phase[k][lane];
}
