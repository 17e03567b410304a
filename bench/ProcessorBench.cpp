// Whole blocks through the processor, the drive stage alone and the
// wavetable build.
#include "kit/syn/WavetableSet.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Used both to prepare the processor and to turn iteration counts into audio time, so the counters
// below stay consistent with what was rendered.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void processBlock (benchmark::State& state)
{
    // The argument is 0, 1 or 8: with 0 the timed loop measures the processor with no note
    // sounding.
    const auto numVoices = (int) state.range (0);
    TilvarProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Notes are spaced three semitones apart from 48, so eight voices play 48, 51 … 69 and never
    // share a note.
    for (int v = 0; v < numVoices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, 1.0f), 0);
    // This first block consumes the note-ons. The MIDI buffer is then emptied, so every timed
    // block renders the held notes with no events.
    processor.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // One iteration is 512 / 48000 ≈ 10.7 ms of audio. As a rate, the counter divides that audio
    // time by the measured time, which gives how many times faster than real time the processor
    // runs.
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["x realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    // The value is samples × 1e-9; inverted as a rate, it becomes elapsed seconds / (samples ×
    // 1e-9), which is nanoseconds per sample.
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void driveStage (benchmark::State& state)
{
    DriveStage drive;
    drive.settle();
    // Constructed with one value, the gain is already at its target, so no smoothing ramp is part
    // of what is timed.
    juce::SmoothedValue<float> preGain (4.45f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed gives the same noise sequence on every run.
    juce::Random random (1);

    for (auto _ : state)
    {
        // The drive works in place, so fresh noise is written before each pass. This keeps it from
        // processing its own output over and over, and the refill is left out of the timing.
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        state.ResumeTiming();
        drive.process (buffer, preGain);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void wavetableBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        qel::syn::WavetableSet set;
        // The build happens in the constructor, so the benchmark times construction. Reading one
        // table keeps the set from being optimised away.
        benchmark::DoNotOptimize (set.table (3, 0));
    }
}
} // namespace

BENCHMARK (processBlock)->Arg (0)->Arg (1)->Arg (8);
BENCHMARK (driveStage);
// A whole build runs far longer than one block, so it is reported in milliseconds.
BENCHMARK (wavetableBuild)->Unit (benchmark::kMillisecond);
