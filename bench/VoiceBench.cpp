// One sounding voice per blend region, the product's voice beside the
// straightforward baseline it was optimised from.
#include "bench/ReferenceVoice.h"
#include "plugin/voice/TilvarVoice.h"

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

constexpr Region regions[] {
    { "VA", 0.0f, 0.0f },           { "FM", 1.0f / 3.0f, 0.0f }, { "WT", 2.0f / 3.0f, 0.0f },
    { "ADD", 1.0f, 0.0f },          { "FM+WT", 0.5f, 0.0f },     { "default", 0.2f, 0.3f },
};

template <typename Voice>
void oneVoice (benchmark::State& state)
{
    const auto& region = regions[state.range (0)];
    std::atomic<float> tilvar { region.tilvar }, motion { region.motion }, rate { 0.3f }, cutoff { 9000.0f },
        reso { 0.15f }, attack { 0.03f }, decay { 0.4f }, sustain { 0.8f }, release { 0.5f };
    VoiceParams params { &tilvar, &motion, &rate, &cutoff, &reso, &attack, &decay, &sustain, &release };

    Voice voice (params);
    TilvarSound sound;
    voice.prepare (sampleRate);
    voice.startNote (48, 1.0f, &sound, 8192);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.clear();
        voice.renderNextBlock (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel (region.name);
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void allRegions (benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int) std::size (regions); ++i)
        b->Arg (i);
}
} // namespace

BENCHMARK_TEMPLATE (oneVoice, TilvarVoice)->Apply (allRegions);
BENCHMARK_TEMPLATE (oneVoice, ReferenceVoice)->Apply (allRegions);
