// One sounding voice per blend region, the product's voice beside the
// straightforward reference voice it was optimised from and is tested against.
#include "plugin/voice/TilvarVoice.h"
#include "support/ReferenceVoice.h"
#include "support/VoicePatch.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Region
{
    const char* name;
    float tilvar, motion;
};

// Motion is 0 in every fixed region, so the LFO never moves the blend away from the given tilvar.
// The last region takes both values from the parameter table's defaults.
constexpr Region regions[] {
    { "VA", 0.0f, 0.0f },           { "FM", 1.0f / 3.0f, 0.0f }, { "WT", 2.0f / 3.0f, 0.0f },
    { "ADD", 1.0f, 0.0f },          { "FM+WT", 0.5f, 0.0f },
    { "default", qeltest::tableDefault (Params::ID::tilvar), qeltest::tableDefault (Params::ID::motion) },
};

constexpr int note = 48;

// The product's voice, as the synthesiser drives it.
struct Tilvar
{
    explicit Tilvar (VoiceParams& params) : voice (params)
    {
        voice.prepare (sampleRate);
        // In JUCE, 8192 is the centred pitch-wheel position. The note starts at construction, so
        // the timed loop begins at the attack.
        voice.startNote (note, 1.0f, &sound, 8192);
    }

    void render (juce::AudioBuffer<float>& buffer) { voice.renderNextBlock (buffer, 0, buffer.getNumSamples()); }

    TilvarSound sound;
    TilvarVoice voice;
};

// The baseline: the tests' sample-by-sample reference voice.
struct Reference
{
    explicit Reference (VoiceParams& params) : voice (params, sampleRate) { voice.startNote (note, 1.0f); }

    void render (juce::AudioBuffer<float>& buffer) { voice.render (buffer, 0, buffer.getNumSamples()); }

    qeltest::ReferenceVoice voice;
};

template <typename Voice>
void oneVoice (benchmark::State& state)
{
    // The argument indexes the regions; allRegions registers one argument for each.
    const auto& region = regions[state.range (0)];
    qeltest::VoicePatch patch;
    patch.tilvar = region.tilvar;
    patch.motion = region.motion;
    // The patch is declared before the voice, so it outlives the voice that reads its parameters.
    Voice voice (patch.params);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        // Each iteration starts from silence, as a block from a synthesiser would.
        buffer.clear();
        voice.render (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel (region.name);
    // This is the same nanoseconds-per-sample counter as the processor benchmark, so the figures
    // can be compared directly.
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void allRegions (benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int) std::size (regions); ++i)
        b->Arg (i);
}
} // namespace

// Both voices run over the same regions, so their results pair up one to one.
BENCHMARK_TEMPLATE (oneVoice, Tilvar)->Apply (allRegions);
BENCHMARK_TEMPLATE (oneVoice, Reference)->Apply (allRegions);
