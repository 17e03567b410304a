// A fresh instance plays its first note at the drive and volume already set:
// no burst while the output ramps settle, and the same samples as an instance
// that has been running for a while.
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

namespace
{
using qel::host::PluginSession;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rampSamples = 960;      // 20 ms
constexpr int followingSamples = 9600; // the 200 ms after them

struct OutputSettings
{
    float volumeDb;
    float drive;
};

std::unique_ptr<PluginSession> openPrepared (const OutputSettings& settings)
{
    juce::String error;
    auto session = PluginSession::open (qel::tools::defaultBundle(), error);
    if (session == nullptr)
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    EXPECT_TRUE (session->setParameter ("volume", settings.volumeDb));
    EXPECT_TRUE (session->setParameter ("drive", settings.drive));
    session->prepare (sampleRate, blockSize);
    return session;
}

// Plays `silentBlocks` empty blocks, then middle C struck at the start of the
// next block and held; returns what follows the note-on.
juce::AudioBuffer<float> playNote (PluginSession& session, int silentBlocks, int numSamples)
{
    juce::AudioBuffer<float> block (session.numBufferChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < silentBlocks; ++i)
    {
        block.clear();
        midi.clear();
        session.process (block, midi);
    }

    juce::AudioBuffer<float> output (2, numSamples);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        block.clear();
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        session.process (block, midi);

        const auto length = std::min (blockSize, numSamples - start);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }
    return output;
}

float peak (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return std::max (audio.getMagnitude (0, start, length), audio.getMagnitude (1, start, length));
}

void PrintTo (const OutputSettings& settings, std::ostream* os)
{
    *os << "volume " << settings.volumeDb << " dB, drive " << settings.drive;
}

class SettledStart : public ::testing::TestWithParam<OutputSettings>
{
};

TEST_P (SettledStart, FirstNoteIsNoLouderThanWhatFollowsAndMatchesARunningInstance)
{
    const auto settings = GetParam();
    constexpr int length = rampSamples + followingSamples;

    auto fresh = openPrepared (settings);
    auto running = openPrepared (settings);
    ASSERT_NE (fresh, nullptr);
    ASSERT_NE (running, nullptr);

    const auto first = playNote (*fresh, 0, length);
    const auto later = playNote (*running, (int) sampleRate / blockSize, length);

    const auto rampPeak = peak (first, 0, rampSamples);
    EXPECT_GT (rampPeak, 0.0f);
    EXPECT_LE (rampPeak, peak (first, rampSamples, followingSamples));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (first.getSample (ch, i), later.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (VolumeAndDrive, SettledStart,
                          ::testing::Values (OutputSettings { -60.0f, 0.0f }, OutputSettings { -60.0f, 1.0f },
                                             OutputSettings { -9.0f, 0.0f }, OutputSettings { -9.0f, 1.0f },
                                             OutputSettings { 6.0f, 0.0f }, OutputSettings { 6.0f, 1.0f }),
                          [] (const auto& info)
                          {
                              const auto db = (int) info.param.volumeDb;
                              return std::string (db < 0 ? "Minus" : "Plus") + std::to_string (std::abs (db)) + "dB_Drive"
                                     + std::to_string ((int) info.param.drive);
                          });
} // namespace
