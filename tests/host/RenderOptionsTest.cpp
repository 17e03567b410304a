// How the render command reads its arguments into options. Its refusals are
// checked on the built command itself, in RenderCommandTest.
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::render;

const juce::File defaultPlugin ("/plugins/Default.vst3");
// Relative paths such as "take.wav" and "song.mid" resolve against this directory, while absolute
// ones such as "/tmp/take.wav" are kept as given.
const juce::File workingDirectory ("/home/user/music");

TEST (RenderOptions, OnlyAnOutputKeepsTheDefaults)
{
    // Only --out is given, so every other field must come back at its default, and the plug-in
    // must be the one passed in.
    const auto parsed = parse ({ "--out", "take.wav" }, defaultPlugin, workingDirectory);
    // An empty error means the parse succeeded; ASSERT stops the test before it reads options from
    // a failed parse.
    ASSERT_EQ (parsed.error.toStdString(), "");

    const auto& o = parsed.options;
    EXPECT_EQ (o.plugin, defaultPlugin);
    EXPECT_EQ (o.output, workingDirectory.getChildFile ("take.wav"));
    EXPECT_EQ (o.midiFile, juce::File()) << "without --midi the demo phrase plays";
    EXPECT_TRUE (o.preset.isEmpty());
    EXPECT_TRUE (o.parameters.empty());
    EXPECT_EQ (o.sampleRate, 48000.0);
    EXPECT_EQ (o.blockSize, 512);
    EXPECT_EQ (o.numChannels, 2);
    EXPECT_EQ (o.format, SampleFormat::int24);
    EXPECT_EQ (o.tailSeconds, 2.0);
}

TEST (RenderOptions, EveryOptionLandsAndRepeatedSetsKeepTheirOrder)
{
    // An odd block size of 37 and a preset name with a space are taken exactly as written.
    const auto parsed = parse ({ "--plugin", "/opt/Other.vst3", "--midi", "song.mid", "--preset", "FM Zone",
                                 "--set", "cutoff=1200", "--set", "volume=-12.5", "--set", "cutoff=900",
                                 "--rate", "44100", "--block", "37", "--channels", "1", "--format", "float",
                                 "--tail", "0.25", "--out", "/tmp/take.wav" },
                               defaultPlugin, workingDirectory);
    ASSERT_EQ (parsed.error.toStdString(), "");

    const auto& o = parsed.options;
    EXPECT_EQ (o.plugin, juce::File ("/opt/Other.vst3"));
    EXPECT_EQ (o.midiFile, workingDirectory.getChildFile ("song.mid"));
    EXPECT_EQ (o.preset.toStdString(), "FM Zone");
    EXPECT_EQ (o.sampleRate, 44100.0);
    EXPECT_EQ (o.blockSize, 37);
    EXPECT_EQ (o.numChannels, 1);
    EXPECT_EQ (o.format, SampleFormat::float32);
    EXPECT_EQ (o.tailSeconds, 0.25);
    EXPECT_EQ (o.output, juce::File ("/tmp/take.wav"));

    // The repeated cutoff keeps both entries in command-line order instead of collapsing to the
    // last one, and "-12.5" after the '=' parses as a negative value.
    const std::pair<const char*, float> expected[] { { "cutoff", 1200.0f }, { "volume", -12.5f }, { "cutoff", 900.0f } };
    ASSERT_EQ (o.parameters.size(), std::size (expected));
    for (size_t i = 0; i < o.parameters.size(); ++i)
    {
        // Streaming the index names which setting differs when a check fails.
        EXPECT_EQ (o.parameters[i].id.toStdString(), expected[i].first) << "setting " << i;
        EXPECT_EQ (o.parameters[i].value, expected[i].second) << "setting " << i;
    }
}
} // namespace
