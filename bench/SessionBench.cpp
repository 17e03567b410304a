// The worst block of a minute's playing: notes start and steal on all eight
// voices, the pedal goes down and up, programs change and parameters move
// every few blocks, then every note is let go and the release tail decays
// into silence. Each block is timed on its own, in the thread's CPU time so
// that time the thread spends preempted does not count (with the program
// change or automation a host hands over with it). The counters give the
// median, the 99.9th percentile and the largest block, and the largest of the
// times each block takes in every run, which noise from other processes on a
// shared machine cannot raise.
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace
{
constexpr int blockSize = 512;
constexpr double sessionSeconds = 60.0;
constexpr double playingSeconds = 50.0; // then everything is released

const char* const automatedIds[] { "tilvar", "motion", "cutoff", "reso", "drive", "rate" };

// What a host hands over with one block.
struct BlockEvents
{
    juce::MidiBuffer midi;
    int program = -1;            // a program change, when not -1
    const char* parameter = nullptr;
    float value = 0.0f;          // normalised
};

std::vector<BlockEvents> sessionScript (double sampleRate)
{
    const auto numBlocks = (int) (sessionSeconds * sampleRate / blockSize);
    const auto playingBlocks = (int) (playingSeconds * sampleRate / blockSize);
    const auto blocksPerSecond = sampleRate / blockSize;
    std::vector<BlockEvents> script ((size_t) numBlocks);
    juce::Random random (11);

    for (int b = 0; b < playingBlocks; ++b)
    {
        auto& events = script[(size_t) b];
        // A chord of up to four notes about every tenth of a second: more
        // notes than voices, so voices are stolen all along.
        if (random.nextInt ((int) (0.1 * blocksPerSecond) + 1) == 0)
            for (int n = 1 + random.nextInt (4); --n >= 0;)
                events.midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), 0.3f + 0.7f * random.nextFloat()),
                                      random.nextInt (blockSize));
        if (random.nextInt ((int) (0.15 * blocksPerSecond) + 1) == 0)
            events.midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), random.nextInt (blockSize));
        if (b % (int) (4.0 * blocksPerSecond) == 0)
            events.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % (int) (8.0 * blocksPerSecond) == 0 ? 127 : 0), 0);
        if (b % (int) (5.0 * blocksPerSecond) == 0)
            events.program = (b / (int) (5.0 * blocksPerSecond)) % 4;
        else if (b % 4 == 0)
        {
            events.parameter = automatedIds[random.nextInt ((int) std::size (automatedIds))];
            events.value = random.nextFloat();
        }
    }
    script[(size_t) playingBlocks].midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    script[(size_t) playingBlocks].midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    return script;
}

double threadMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3;
}

double percentile (std::vector<double> values, double fraction)
{
    const auto index = (size_t) std::min ((double) values.size() - 1.0, fraction * (double) values.size());
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) index, values.end());
    return values[index];
}

void sessionBlocks (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto script = sessionScript (sampleRate);
    std::vector<double> allTimes;
    std::vector<double> repeatedTimes (script.size(), std::numeric_limits<double>::max());
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        TilvarProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        for (size_t b = 0; b < script.size(); ++b)
        {
            const auto& events = script[b];
            auto midi = events.midi;
            const auto start = threadMicroseconds();
            if (events.program >= 0)
                processor.setCurrentProgram (events.program);
            if (events.parameter != nullptr)
                processor.apvts.getParameter (events.parameter)->setValueNotifyingHost (events.value);
            processor.processBlock (buffer, midi);
            const auto elapsed = threadMicroseconds() - start;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));

            allTimes.push_back (elapsed);
            repeatedTimes[b] = std::min (repeatedTimes[b], elapsed);
        }
    }

    const auto median = percentile (allTimes, 0.5);
    const auto worst = *std::max_element (allTimes.begin(), allTimes.end());
    const auto repeatedMedian = percentile (repeatedTimes, 0.5);
    const auto repeatedWorst = *std::max_element (repeatedTimes.begin(), repeatedTimes.end());
    state.counters["median us"] = median;
    state.counters["p99.9 us"] = percentile (allTimes, 0.999);
    state.counters["max us"] = worst;
    state.counters["max/median"] = worst / median;
    state.counters["max block"] = (double) ((size_t) (std::max_element (allTimes.begin(), allTimes.end()) - allTimes.begin())
                                            % script.size());
    state.counters["repeated max/median"] = repeatedWorst / repeatedMedian;
    state.counters["repeated max block"] = (double) (std::max_element (repeatedTimes.begin(), repeatedTimes.end())
                                                      - repeatedTimes.begin());
}
} // namespace

BENCHMARK (sessionBlocks)->Arg (48000)->Arg (192000)->Iterations (3)->Unit (benchmark::kMillisecond);
