// The first note plays at the drive and volume already set, whichever way the
// values arrive: before preparation, after it with the first block, or
// automated at the start of playback after a silence. Through the built
// VST3 and LV2, as a host plays them. A change made while a note sounds
// still ramps.
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

namespace
{
using qel::host::PluginSession;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rampSamples = 960;       // 20 ms
constexpr int followingSamples = 9600; // the 200 ms after them
constexpr int length = rampSamples + followingSamples;

struct OutputSettings
{
    float volumeDb;
    float drive;
};

// When the settings reach the instance, relative to preparation and play.
enum class Arrival
{
    beforePreparation,
    afterPreparation,          // with the first block, as a host's first process call delivers them
    afterASecondOfSilence,     // automation starting with the note, a second into playback
};

struct Format
{
    const char* name;
    const char* bundle;
};

const Format formats[] { { "VST3", QEL_VST3_BUNDLE_PATH }, { "LV2", QEL_LV2_BUNDLE_PATH } };

std::unique_ptr<PluginSession> open (const Format& format)
{
    juce::String error;
    auto session = PluginSession::open (juce::File (format.bundle), error);
    if (session == nullptr)
        ADD_FAILURE() << format.name << ": " << error;
    return session;
}

void set (PluginSession& session, const OutputSettings& settings)
{
    EXPECT_TRUE (session.setParameter ("volume", settings.volumeDb));
    EXPECT_TRUE (session.setParameter ("drive", settings.drive));
}

// Plays `silentBlocks` empty blocks, then middle C struck at the start of the
// next block and held for `numSamples`; `beforeBlock (start)` runs before
// each block of the note. Returns what follows the note-on.
template <typename BeforeBlock>
juce::AudioBuffer<float> playNote (PluginSession& session, int silentBlocks, int numSamples, BeforeBlock&& beforeBlock)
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
        beforeBlock (start);
        block.clear();
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        session.process (block, midi);

        const auto count = std::min (blockSize, numSamples - start);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, count);
    }
    return output;
}

juce::AudioBuffer<float> render (const Format& format, const OutputSettings& settings, Arrival arrival)
{
    auto session = open (format);
    if (session == nullptr)
        return {};

    if (arrival == Arrival::beforePreparation)
        set (*session, settings);
    session->prepare (sampleRate, blockSize);

    const auto silentBlocks = arrival == Arrival::afterASecondOfSilence ? (int) sampleRate / blockSize : 0;
    return playNote (*session, silentBlocks, length,
                     [&] (int start)
                     {
                         if (start == 0 && arrival != Arrival::beforePreparation)
                             set (*session, settings);
                     });
}

float peak (const juce::AudioBuffer<float>& audio, int start, int count)
{
    return std::max (audio.getMagnitude (0, start, count), audio.getMagnitude (1, start, count));
}

struct Case
{
    Format format;
    OutputSettings settings;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.format.name << ", volume " << c.settings.volumeDb << " dB, drive " << c.settings.drive;
}

class SettledStart : public ::testing::TestWithParam<Case>
{
};

TEST_P (SettledStart, FirstNoteIsNoLouderThanWhatFollowsHoweverTheValuesArrive)
{
    const auto [format, settings] = GetParam();

    const auto reference = render (format, settings, Arrival::beforePreparation);
    ASSERT_EQ (reference.getNumSamples(), length);

    for (const auto arrival : { Arrival::afterPreparation, Arrival::afterASecondOfSilence })
    {
        const auto what = arrival == Arrival::afterPreparation ? "set after preparation" : "set after a second of silence";
        const auto output = render (format, settings, arrival);
        ASSERT_EQ (output.getNumSamples(), length) << what;

        const auto rampPeak = peak (output, 0, rampSamples);
        EXPECT_GT (rampPeak, 0.0f) << what;
        EXPECT_LE (rampPeak, peak (output, rampSamples, followingSamples)) << what;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (output.getSample (ch, i), reference.getSample (ch, i)) << what << ", channel " << ch << ", sample " << i;
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& format : formats)
        for (const auto volumeDb : { -60.0f, -9.0f, 6.0f })
            for (const auto drive : { 0.0f, 1.0f })
                all.push_back ({ format, { volumeDb, drive } });
    return all;
}

INSTANTIATE_TEST_SUITE_P (FormatVolumeAndDrive, SettledStart, ::testing::ValuesIn (cases()),
                          [] (const auto& info)
                          {
                              const auto& s = info.param.settings;
                              const auto db = (int) s.volumeDb;
                              return std::string (info.param.format.name) + "_" + (db < 0 ? "Minus" : "Plus")
                                     + std::to_string (std::abs (db)) + "dB_Drive" + std::to_string ((int) s.drive);
                          });

// Over a sounding note a new volume glides in over 20 ms, as before: half-way
// through, the output stands half-way between the old gain and the new.
TEST (SettledStart, AVolumeChangeWhileANoteSoundsStillRamps)
{
    constexpr int changeAt = 10 * blockSize;
    const OutputSettings before { -9.0f, 0.0f };
    constexpr float afterDb = -60.0f;

    for (const auto& format : formats)
    {
        auto steady = open (format);
        auto changed = open (format);
        ASSERT_NE (steady, nullptr);
        ASSERT_NE (changed, nullptr);
        set (*steady, before);
        set (*changed, before);
        steady->prepare (sampleRate, blockSize);
        changed->prepare (sampleRate, blockSize);

        const auto numSamples = changeAt + 2 * rampSamples;
        const auto held = playNote (*steady, 0, numSamples, [] (int) {});
        const auto lowered = playNote (*changed, 0, numSamples,
                                       [&] (int start)
                                       {
                                           if (start == changeAt)
                                               EXPECT_TRUE (changed->setParameter ("volume", afterDb));
                                       });

        // The ratio of the two renders is the gain the change applied, sample by sample.
        const auto ratioAt = [&] (int i) { return lowered.getSample (0, i) / held.getSample (0, i); };
        const auto fullRatio = juce::Decibels::decibelsToGain (afterDb) / juce::Decibels::decibelsToGain (before.volumeDb);

        const auto loudestNear = [&] (int centre)
        {
            auto loudest = centre;
            for (int i = centre - 24; i <= centre + 24; ++i)
                if (std::abs (held.getSample (0, i)) > std::abs (held.getSample (0, loudest)))
                    loudest = i;
            return loudest;
        };

        EXPECT_FLOAT_EQ (ratioAt (loudestNear (changeAt - 100)), 1.0f) << format.name;
        // The k-th sample of the ramp has taken k + 1 of its equal steps.
        const auto middle = loudestNear (changeAt + rampSamples / 2);
        const auto stepsTaken = (float) (middle - changeAt + 1) / rampSamples;
        EXPECT_NEAR (ratioAt (middle), 1.0f + stepsTaken * (fullRatio - 1.0f), 1e-3f) << format.name;
        EXPECT_NEAR (ratioAt (loudestNear (changeAt + rampSamples + 200)), fullRatio, fullRatio * 1e-3f) << format.name;
    }
}
} // namespace
