// What a host's buffer sizes and sample rates must not change: the same notes
// render bit for bit whatever the block sizes, as long as no two events fall
// closer than the synthesiser's 32-sample sub-block, and after a new
// prepareToPlay the pitch and the envelope times follow the new rate.
#include "support/InProcessRender.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace qeltest;

// Nine notes, so the ninth steals a voice; then a release into silence and a
// note after it. No two events lie closer than 32 samples.
const std::vector<NoteEvent> phrase {
    { 1000, 60, 0.9f },  { 1032, 64, 0.7f },  { 1064, 67, 0.5f },  { 1100, 72, 1.0f },  { 2000, 48, 0.8f },
    { 2033, 52, 0.6f },  { 2070, 55, 0.4f },  { 2500, 76, 0.9f },  { 2600, 79, 0.3f },  { 3000, 60, 0.0f },
    { 3032, 64, 0.0f },  { 9000, 67, 0.0f },  { 9100, 72, 0.0f },  { 12000, 48, 0.0f }, { 12032, 52, 0.0f },
    { 12064, 55, 0.0f }, { 12100, 76, 0.0f }, { 12200, 79, 0.0f }, { 50000, 62, 0.8f }, { 60000, 62, 0.0f },
};
constexpr int phraseLength = 72000;

struct Difference
{
    int channel = -1, sample = -1;
    float expected = 0.0f, actual = 0.0f;
};

// The first sample where two renders differ by a single bit; channel -1 when none does.
Difference firstDifference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto e = expected.getSample (c, i), a = actual.getSample (c, i);
            if (std::memcmp (&e, &a, sizeof (float)) != 0)
                return { c, i, e, a };
        }
    return {};
}

TEST (BlockSizeTest, TheSameNotesRenderBitIdenticallyWhateverTheBlockSizes)
{
    struct Case
    {
        const char* name;
        std::vector<int> blockSizes;
    };
    const Case cases[] {
        { "1", { 1 } },
        { "37", { 37 } },
        { "4096", { 4096 } },
        { "changing from call to call", { 1, 509, 37, 4096, 64, 2, 1023, 128, 17, 300 } },
    };

    TilvarProcessor reference;
    const auto expected = renderInProcess (reference, 48000.0, 512, phraseLength, phrase);
    ASSERT_GT (expected.getMagnitude (0, phraseLength), 0.01f);

    for (const auto& c : cases)
    {
        TilvarProcessor processor;
        const auto difference = firstDifference (expected, renderInProcess (processor, 48000.0, c.blockSizes, phraseLength, phrase));
        EXPECT_EQ (difference.channel, -1) << "blocks of " << c.name << ": channel " << difference.channel << ", sample "
                                           << difference.sample << " is " << difference.actual << ", not "
                                           << difference.expected;
    }
}

// The fundamental of a periodic stretch, from the autocorrelation peak nearest
// the expected period, refined between lags by a parabola.
double measuredPitch (const float* samples, int numSamples, double sampleRate, double expectedHz)
{
    const auto period = sampleRate / expectedHz;
    const auto window = numSamples - (int) (1.5 * period);
    const auto correlation = [&] (int lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += (double) samples[i] * samples[i + lag];
        return sum;
    };

    auto bestLag = (int) (0.8 * period);
    auto best = correlation (bestLag);
    for (int lag = bestLag + 1; lag <= (int) (1.25 * period); ++lag)
        if (const auto c = correlation (lag); c > best)
            best = c, bestLag = lag;

    const auto before = correlation (bestLag - 1), after = correlation (bestLag + 1);
    const auto offset = 0.5 * (before - after) / (before - 2.0 * best + after);
    return sampleRate / (bestLag + offset);
}

// Samples from `from` until the signal stays below -80 dBFS.
int samplesUntilSilent (const float* samples, int from, int numSamples)
{
    constexpr float silence = 1.0e-4f;
    auto last = from;
    for (int i = from; i < numSamples; ++i)
        if (std::abs (samples[i]) > silence)
            last = i;
    return last - from;
}

// A new rate stops the notes held across it at once (JUCE's synthesiser does);
// the note played again and held at the new rate has its pitch and its
// release time in seconds.
TEST (BlockSizeTest, AfterANewSampleRateANoteKeepsItsPitchAndEnvelopeTimes)
{
    constexpr int note = 45;
    constexpr double noteHz = 110.0;
    constexpr float releaseSeconds = 0.3f;
    constexpr int blockSize = 512;

    for (const auto& [firstRate, newRate] : { std::pair { 48000.0, 44100.0 },
                                              { 44100.0, 48000.0 },
                                              { 48000.0, 96000.0 },
                                              { 48000.0, 192000.0 },
                                              { 96000.0, 22050.0 } })
    {
        TilvarProcessor processor;
        setValue (processor, "tilvar", 1.0f); // additive partials alone: a clean periodic wave
        setValue (processor, "motion", 0.0f);
        setValue (processor, "release", releaseSeconds);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        processor.prepareToPlay (firstRate, blockSize);
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        for (int i = 0; i < (int) (0.2 * firstRate) / blockSize; ++i)
        {
            processor.processBlock (block, midi);
            midi.clear();
        }

        // Half a second held at the new rate, then the release.
        processor.prepareToPlay (newRate, blockSize);
        const auto releaseAt = (int) (0.5 * newRate);
        const auto total = releaseAt + (int) (2.0 * releaseSeconds * newRate);
        juce::AudioBuffer<float> output (1, total);
        for (int start = 0; start < total; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, total - start);
            block.setSize (2, length, false, false, true);
            midi.clear();
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            if (releaseAt >= start && releaseAt < start + length)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt - start);
            processor.processBlock (block, midi);
            output.copyFrom (0, start, block, 0, 0, length);
        }

        const auto where = "from " + std::to_string (firstRate) + " Hz to " + std::to_string (newRate) + " Hz";
        const auto* samples = output.getReadPointer (0);
        EXPECT_TRUE (std::all_of (samples, samples + total, [] (float x) { return std::isfinite (x); })) << where;

        const auto stretch = (int) (0.1 * newRate);
        EXPECT_NEAR (measuredPitch (samples + releaseAt - stretch, stretch, newRate, noteHz), noteHz, 0.005 * noteHz)
            << where;
        EXPECT_NEAR (samplesUntilSilent (samples, releaseAt, total) / newRate, releaseSeconds, 0.02 * releaseSeconds)
            << where;
    }
}
} // namespace
