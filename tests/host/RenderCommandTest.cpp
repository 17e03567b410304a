// The built render command, run as a user runs it: what it refuses and how,
// and what the WAV files it writes hold.
#include "plugin/presets/PresetFile.h"
#include "support/CommandRunner.h"
#include "support/TemporaryPresetHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qeltest::CommandResult;

// Holds what read() recovers from a WAV file: its header facts and every sample as floats; a file
// that cannot be read gives this with no channels and no samples.
struct Wav
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    // True when the file stores floating-point samples; the float case below expects it together
    // with 32 bits per sample.
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

// Root mean square over every channel from `firstSample` to the end, summed in double. For 2
// channels of 4 samples all at 0.5, from 0: sum 8 × 0.25 = 2, divided by 8 is 0.25, root 0.5.
float rmsFrom (const juce::AudioBuffer<float>& audio, int firstSample)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = firstSample; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    // The divisor is at least 1, so an empty buffer or a start at the end gives 0 rather than a
    // division by zero.
    return (float) std::sqrt (sum / std::max (1, audio.getNumChannels() * (audio.getNumSamples() - firstSample)));
}

// Root mean square of the step from each sample to the next, which weights high frequencies more.
// One channel of 0, 1, 0, 1 has three steps of 1: sum 3, divided by 4 samples, root about 0.87.
float rmsOfChange (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 1; i < audio.getNumSamples(); ++i)
            sum += std::pow ((double) audio.getSample (ch, i) - audio.getSample (ch, i - 1), 2.0);
    return (float) std::sqrt (sum / std::max (1, audio.getNumChannels() * audio.getNumSamples()));
}

// Gives each test a new, empty folder in the temporary directory and removes it afterwards, so
// files from one test never reach another.
class RenderCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so a folder from another run is
        // never reused.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removes every render and input file the test made.
    void TearDown() override { folder.deleteRecursively(); }

    // Runs the command with `args`, "{dir}" standing for this test's folder.
    CommandResult run (const juce::StringArray& args, int stream) const
    {
        // `stream` selects which of the child's streams comes back in the result's output; callers
        // pass wantStdOut for summaries and wantStdErr for errors.
        return qeltest::runCommand (QEL_RENDER_COMMAND, args, folder, stream);
    }

    // Renders into `name` and returns the summary line; fails the test if the command does.
    juce::String render (const juce::String& name, juce::StringArray args) const
    {
        // `--out` goes after the caller's arguments; `args` is a copy, so the caller's array is
        // untouched.
        args.addArray ({ "--out", "{dir}/" + name });
        const auto result = run (args, juce::ChildProcess::wantStdOut);
        // EXPECT rather than ASSERT lets the test go on; read() then reports the missing file by
        // itself.
        EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ");
        return result.output;
    }

    Wav read (const juce::String& name) const
    {
        juce::WavAudioFormat format;
        // Passing true gives the stream to the reader, which deletes it even when the file is not
        // a WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::FileInputStream (folder.getChildFile (name)), true));
        // Null when the file is missing or not a WAV; the empty Wav returned then fails the
        // caller's checks instead of crashing them.
        if (reader == nullptr)
        {
            ADD_FAILURE() << "no WAV file " << name;
            return {};
        }

        Wav wav { (int) reader->numChannels, reader->sampleRate, (int) reader->bitsPerSample,
                  reader->usesFloatingPointData, juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples) };
        // Reads the whole file from its first sample into the buffer sized for it above.
        reader->read (&wav.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return wav;
    }

    juce::File folder;
};

// Each bad invocation must exit with its code, print a single line on stderr that starts with the
// command's name and holds the expected message, and add no file or folder.
TEST_F (RenderCommand, RefusesBadInputWithOneLineAndLeavesNoFile)
{
    // Inputs for the failing cases: a text file posing as MIDI and as a preset, bundles holding no
    // plug-in, and a folder `--out` names.
    folder.getChildFile ("notes.txt").replaceWithText ("not a MIDI file");
    folder.getChildFile ("empty.vst3").createDirectory();
    folder.getChildFile ("empty.lv2").createDirectory();
    folder.getChildFile ("taken").createDirectory();

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };

    // The output lies in the test folder, so a file written by mistake shows up in the count
    // below.
    const juce::String out ("{dir}/out.wav");
    // Exit code 2 marks a malformed or out-of-range argument, 1 a file, bundle, preset or
    // parameter that fails; the case with "FM Zone" and "cutoff=800" checks that an unknown ID is
    // caught after valid settings too.
    const Case cases[] {
        { { "--out", out, "--set", "cutoff=abc" }, 2, "--set cutoff: 'abc' is not a number" },
        { { "--out", out, "--set", "cutoff" }, 2, "--set expects ID=VALUE, got 'cutoff'" },
        { { "--out", out, "--rate", "-5" }, 2, "--rate: '-5' is not a sample rate" },
        { { "--out", out, "--block", "0" }, 2, "--block: '0' is not a block size" },
        { { "--out", out, "--block", "64.5" }, 2, "--block: '64.5' is not a block size" },
        { { "--out", out, "--channels", "6" }, 2, "--channels: '6' is neither 1 (mono) nor 2 (stereo)" },
        { { "--out", out, "--channels", "0" }, 2, "--channels: '0' is neither 1 (mono) nor 2 (stereo)" },
        { { "--out", out, "--channels", "-1" }, 2, "--channels: '-1' is neither 1 (mono) nor 2 (stereo)" },
        { { "--out", out, "--format", "16" }, 2, "--format: '16' is neither 24" },
        { { "--out", out, "--tail", "-1" }, 2, "--tail: '-1' is not a length" },
        { { "--out", out, "--shuffle", "on" }, 2, "unknown option '--shuffle'" },
        { { "--out", out, "--midi" }, 2, "--midi needs a value" },
        { { "--rate", "44100" }, 2, "no output file" },
        { { "--out", out, "--plugin", "{dir}/missing.vst3" }, 1, "no such bundle" },
        { { "--out", out, "--plugin", "{dir}/empty.vst3" }, 1, "no VST3 plug-in found" },
        { { "--out", out, "--plugin", "{dir}/empty.lv2" }, 1, "no plug-in declared in" },
        { { "--out", out, "--plugin", "urn:qel:no-such-plugin" }, 1, "no LV2 plug-in found at urn:qel:no-such-plugin" },
        { { "--out", out, "--midi", "{dir}/missing.mid" }, 1, "no such MIDI file" },
        { { "--out", out, "--midi", "{dir}/notes.txt" }, 1, "not a standard MIDI file" },
        { { "--out", out, "--preset", "Fast Traveler" }, 1, "unknown preset 'Fast Traveler'" },
        { { "--out", out, "--preset", "4" }, 1, "unknown preset '4'" },
        { { "--out", out, "--preset", "{dir}/notes.txt" }, 1, "cannot load preset file " },
        { { "--out", out, "--preset", "{dir}/missing.tilvar" }, 1, "missing.tilvar: there is no such file" },
        { { "--out", out, "--set", "brightness=0.5" }, 1, "unknown parameter 'brightness'" },
        { { "--out", out, "--preset", "FM Zone", "--set", "cutoff=800", "--set", "sparkle=1" }, 1, "unknown parameter 'sparkle'" },
        { { "--out", "{dir}/notes.txt/out.wav" }, 1, "cannot write" },
        { { "--out", "{dir}/missing/out.wav" }, 1, "cannot write" },
        { { "--out", "{dir}/taken" }, 1, "it is a folder" },
    };

    // Recursive snapshot taken before any case, so the four entries made above are counted in it.
    const auto filesBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);

    for (const auto& c : cases)
    {
        const auto what = c.args.joinIntoString (" ");
        const auto result = run (c.args, juce::ChildProcess::wantStdErr);

        EXPECT_EQ (result.exitCode, c.exitCode) << what;
        EXPECT_TRUE (result.output.startsWith ("tilvar-render: ")) << what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << what << "\nexpected: " << c.message << "\ngot: " << result.output;
        // trimEnd drops the final newline, so only a newline inside the message counts as a second
        // line.
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << what << "\nmore than one line: " << result.output;

        const auto filesAfter = folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
        // Compared with the snapshot after every case, so the case that left a file is the one
        // named.
        EXPECT_EQ (filesAfter.size(), filesBefore.size()) << what << " left a file behind";
    }
}

TEST_F (RenderCommand, WritesTheLayoutRateAndSampleFormatAskedFor)
{
    struct Case
    {
        juce::StringArray args;
        int numChannels;
        double sampleRate;
        int bitsPerSample;
        bool isFloat;
    };

    const Case cases[] {
        { {}, 2, 48000.0, 24, false },
        { { "--channels", "1", "--rate", "44100", "--format", "float", "--block", "100" }, 1, 44100.0, 32, true },
    };

    constexpr double tail = 0.5;
    // Without --midi the render lasts between these bounds plus the tail.
    constexpr double shortestDemo = 5.0, longestDemo = 7.0;

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--tail", juce::String (tail) });
        const auto summary = render ("take.wav", args);
        const auto wav = read ("take.wav");
        const auto what = args.joinIntoString (" ");

        EXPECT_EQ (wav.numChannels, c.numChannels) << what;
        EXPECT_EQ (wav.sampleRate, c.sampleRate) << what;
        EXPECT_EQ (wav.bitsPerSample, c.bitsPerSample) << what;
        EXPECT_EQ (wav.isFloat, c.isFloat) << what;

        // For example 312000 samples at 48 kHz are 6.5 s, inside 5.5 to 7.5 s.
        const auto seconds = wav.audio.getNumSamples() / wav.sampleRate;
        EXPECT_GE (seconds, shortestDemo + tail) << what;
        EXPECT_LE (seconds, longestDemo + tail) << what;

        // The summary is one line naming the file and its levels.
        const auto peak = wav.audio.getMagnitude (0, wav.audio.getNumSamples());
        // 0.01 is -40 dBFS.
        EXPECT_GT (peak, 0.01f) << what << ": the demo rendered silence";
        EXPECT_TRUE (summary.startsWith ("wrote " + folder.getChildFile ("take.wav").getFullPathName() + ": ")) << summary;
        // The summary gives the length to two decimals, so 6.5 s must appear as "6.50 s".
        EXPECT_TRUE (summary.contains (juce::String (seconds, 2) + " s")) << summary << " for " << seconds << " s";
        // Peak and RMS are read as the number after their labels, in dB; 0.06 dB allows for the
        // rounding of the printed figure.
        EXPECT_NEAR (summary.fromFirstOccurrenceOf ("peak ", false, false).getFloatValue(),
                     juce::Decibels::gainToDecibels (peak), 0.06f) << summary;
        EXPECT_NEAR (summary.fromFirstOccurrenceOf ("RMS ", false, false).getFloatValue(),
                     juce::Decibels::gainToDecibels (rmsFrom (wav.audio, 0)), 0.06f) << summary;
        EXPECT_TRUE (summary.contains ("x real time")) << summary;
        EXPECT_EQ (summary.trimEnd().indexOfChar ('\n'), -1) << summary;
    }
}

TEST_F (RenderCommand, VolumeSetInDecibelsScalesTheWholeRender)
{
    // The default volume is -9 dB; -21 dB is 12 dB lower from the first sample on.
    render ("default.wav", { "--format", "float", "--tail", "0.5" });
    // Both renders are float, so the ratio is not disturbed by 24-bit quantisation.
    render ("quieter.wav", { "--format", "float", "--tail", "0.5", "--set", "volume=-21" });
    const auto loud = read ("default.wav");
    const auto quiet = read ("quieter.wav");
    // 20 ms, 960 samples at 48 kHz.
    const auto firstMoments = (int) (0.02 * loud.sampleRate);

    const auto ratio = rmsFrom (quiet.audio, 0) / rmsFrom (loud.audio, 0);
    // 12 dB lower is a gain of 10^(-0.6), about 0.2512; it must hold over the whole render and, on
    // the next check, over its first 20 ms, so the new volume does not ramp in from the default.
    EXPECT_NEAR (ratio, std::pow (10.0f, -12.0f / 20.0f), 1.0e-4f);
    EXPECT_NEAR (quiet.audio.getMagnitude (0, firstMoments) / loud.audio.getMagnitude (0, firstMoments),
                 std::pow (10.0f, -12.0f / 20.0f), 1.0e-4f);
}

// The values a user sets hold from the first note of the render, in either
// format: its first 20 ms are no louder than the 200 ms after them.
TEST_F (RenderCommand, SetVolumeAndDriveHoldFromTheFirstSample)
{
    // The same checks run on the VST3 and on the LV2 bundle.
    const char* const plugins[] { QEL_VST3_BUNDLE_PATH, QEL_LV2_BUNDLE_PATH };
    const std::pair<const char*, const char*> settings[] {
        { "volume=-60", "drive=0" }, { "volume=-60", "drive=1" }, { "volume=-9", "drive=1" }, { "volume=6", "drive=0" },
    };

    for (const auto* plugin : plugins)
        for (const auto& [volume, drive] : settings)
        {
            // The bundle's extension and the two settings, for example "vst3 volume=-60 drive=0",
            // name a failing case.
            const auto what = juce::String (plugin).fromLastOccurrenceOf (".", false, false) + " " + volume + " " + drive;
            // A zero tail keeps the file to the render alone.
            render ("set.wav", { "--plugin", plugin, "--format", "float", "--tail", "0", "--set", volume, "--set", drive });
            const auto wav = read ("set.wav");
            // At 48 kHz, 960 samples, then 9600 more.
            const auto start = (int) (0.02 * wav.sampleRate), following = (int) (0.2 * wav.sampleRate);
            // ASSERT stops the case before getMagnitude reads past the end.
            ASSERT_GE (wav.audio.getNumSamples(), start + following) << what;

            const auto startPeak = wav.audio.getMagnitude (0, start);
            // A silent start would pass the next check trivially, so some sound is required.
            EXPECT_GT (startPeak, 0.0f) << what;
            // A louder start than the following 200 ms would show a level other than the one set
            // before the values took hold.
            EXPECT_LE (startPeak, wav.audio.getMagnitude (start, following)) << what;
        }
}

TEST_F (RenderCommand, CutoffSetInHertzTakesTheTopOffTheRender)
{
    render ("default.wav", { "--format", "float", "--tail", "0.5" });
    // The cutoff is given in hertz.
    render ("dark.wav", { "--format", "float", "--tail", "0.5", "--set", "cutoff=300" });

    // The sample-to-sample change measures the upper spectrum.
    const auto bright = rmsOfChange (read ("default.wav").audio);
    // A sample-to-sample step scales a sine by 2·sin(π·f/rate): at 48 kHz about 0.039 at 300 Hz
    // but about 1.11 at 9 kHz, so removing the top shrinks this measure.
    const auto dark = rmsOfChange (read ("dark.wav").audio);
    EXPECT_LT (dark, 0.25f * bright) << "a 300 Hz low-pass kept much of the top of the 9 kHz render";
}

TEST_F (RenderCommand, PresetByNameAndByIndexRenderTheSameFile)
{
    // The name is given in lower case and the index as 2; both must choose the same preset.
    render ("by-name.wav", { "--preset", "slow traveler", "--tail", "0.5" });
    render ("by-index.wav", { "--preset", "2", "--tail", "0.5" });
    render ("no-preset.wav", { "--tail", "0.5" });

    // Whole files are compared byte for byte, header included, so every sample must match.
    juce::MemoryBlock byName, byIndex, noPreset;
    ASSERT_TRUE (folder.getChildFile ("by-name.wav").loadFileAsData (byName));
    ASSERT_TRUE (folder.getChildFile ("by-index.wav").loadFileAsData (byIndex));
    ASSERT_TRUE (folder.getChildFile ("no-preset.wav").loadFileAsData (noPreset));

    EXPECT_TRUE (byName == byIndex) << "the preset's name and its index rendered different files";
    EXPECT_FALSE (byName == noPreset) << "the preset changed nothing";
}

TEST_F (RenderCommand, PlaysAUserPresetByNameOrByFileAsItsValues)
{
    const qeltest::TemporaryPresetHome home; // the command inherits it
    PresetFile::Preset preset { "Glass Pad", {} };
    juce::StringArray sets;
    // Each value sits at 30 % of its parameter's range: a range of 0 to 10 gives 3.
    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        const auto& row = Params::table[i];
        preset.values[i] = row.minimum + 0.3f * (row.maximum - row.minimum);
        // Written to nine decimal places, so the --set route aims at the float stored in the
        // preset file.
        sets.addArray ({ "--set", juce::String (row.id) + "=" + juce::String (preset.values[i], 9) });
    }
    ASSERT_TRUE (home.presets().createDirectory());
    // The user preset is saved under its name in the temporary home's presets folder, with a copy
    // in the test folder for the file route.
    ASSERT_TRUE (home.presets().getChildFile ("Glass Pad.tilvar").replaceWithText (PresetFile::toText (preset)));
    ASSERT_TRUE (home.presets().getChildFile ("Glass Pad.tilvar").copyFileTo (folder.getChildFile ("shared.tilvar")));

    const juce::StringArray common { "--tail", "0.5", "--format", "float" };
    // Takes the array by value and appends the options every render here shares.
    auto with = [&common] (juce::StringArray args) { args.addArray (common); return args; };
    render ("by-name.wav", with ({ "--preset", "glass pad" }));
    render ("by-file.wav", with ({ "--preset", "{dir}/shared.tilvar" }));
    // Every parameter set one by one to the preset's values; both preset routes must give this
    // file exactly.
    render ("by-values.wav", with (sets));
    render ("default.wav", common);

    juce::MemoryBlock byName, byFile, byValues, byDefault;
    ASSERT_TRUE (folder.getChildFile ("by-name.wav").loadFileAsData (byName));
    ASSERT_TRUE (folder.getChildFile ("by-file.wav").loadFileAsData (byFile));
    ASSERT_TRUE (folder.getChildFile ("by-values.wav").loadFileAsData (byValues));
    ASSERT_TRUE (folder.getChildFile ("default.wav").loadFileAsData (byDefault));
    EXPECT_TRUE (byName == byValues) << "the preset by name did not play its values";
    EXPECT_TRUE (byFile == byValues) << "the preset's file did not play its values";
    EXPECT_FALSE (byName == byDefault) << "the preset changed nothing";
}

TEST_F (RenderCommand, PlaysAMidiFileOnItsTempoMap)
{
    // One beat at 60 bpm, then 120 bpm: the note on beat 2 starts at 1.5 s and
    // ends at 2 s, and the render lasts to 2 s plus the tail.
    constexpr int ticksPerBeat = 480;
    constexpr double rate = 48000.0;
    juce::MidiMessageSequence track;
    // A tempo of 1000000 µs per beat is 60 bpm from tick 0; 500000 is 120 bpm from tick 480.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), ticksPerBeat);
    // Tick 960 falls after one beat of 1 s and one of 0.5 s, at 1.5 s; the note-off at tick 1440
    // is at 2 s.
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 2 * ticksPerBeat);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 3 * ticksPerBeat);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);
    juce::FileOutputStream stream (folder.getChildFile ("tempo.mid"));
    ASSERT_TRUE (midi.writeTo (stream));
    // Flushed so the command reads the whole file while the stream is still open.
    stream.flush();

    render ("tempo.wav", { "--midi", "{dir}/tempo.mid", "--tail", "0.5", "--format", "float" });
    const auto wav = read ("tempo.wav");
    // 2 s to the note's end plus the 0.5 s tail is 120000 samples at 48 kHz.
    ASSERT_EQ (wav.audio.getNumSamples(), (int) (2.5 * rate));

    // The output stage settles within a few samples of silence.
    constexpr int settle = 16;
    const auto onset = (int) (1.5 * rate);
    // Covers samples 16 to just before the onset: 16 + 71984 ends at 72000.
    EXPECT_EQ (wav.audio.getMagnitude (settle, onset - settle), 0.0f) << "sound before the note at 1.5 s";
    // The first 100 ms after the onset, 4800 samples.
    EXPECT_GT (wav.audio.getMagnitude (onset, (int) (0.1 * rate)), 0.01f) << "no note at 1.5 s";
}
TEST_F (RenderCommand, PlaysTheLv2ByBundleOrByUriAsTheVst3Sounds)
{
    const juce::File lv2Bundle (QEL_LV2_BUNDLE_PATH);
    // The golden renders' tolerance: about -100 dBFS.
    constexpr float tolerance = 1.0e-5f;
    // The same preset, cutoff, tail and format for all three renders, so only the plug-in differs.
    const auto withSettings = [] (juce::StringArray args)
    {
        args.addArray ({ "--preset", "FM Zone", "--set", "cutoff=1200", "--tail", "0.5", "--format", "float" });
        return args;
    };

    // Without --plugin the command plays its default, which this test takes as the VST3 render.
    render ("vst3.wav", withSettings ({}));
    render ("lv2-bundle.wav", withSettings ({ "--plugin", lv2Bundle.getFullPathName() }));

    // By URI the command searches LV2_PATH, as LV2 hosts do.
    const auto previousPath = juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {});
    // The child process inherits the environment, so pointing LV2_PATH at the bundle's parent
    // folder lets the URI be found.
    setenv ("LV2_PATH", lv2Bundle.getParentDirectory().getFullPathName().toRawUTF8(), 1);
    render ("lv2-uri.wav", withSettings ({ "--plugin", QEL_LV2_URI }));
    setenv ("LV2_PATH", previousPath.toRawUTF8(), 1);

    const auto vst3 = read ("vst3.wav");
    // ASSERT so the LV2 renders are never compared with silence.
    ASSERT_GT (vst3.audio.getMagnitude (0, vst3.audio.getNumSamples()), 0.01f) << "the VST3 render is silent";

    for (const auto* name : { "lv2-bundle.wav", "lv2-uri.wav" })
    {
        const auto lv2 = read (name);
        // Length and channel count must match before samples can be compared one by one.
        ASSERT_EQ (lv2.audio.getNumSamples(), vst3.audio.getNumSamples()) << name;
        ASSERT_EQ (lv2.audio.getNumChannels(), vst3.audio.getNumChannels()) << name;

        // The largest absolute difference over every sample of every channel.
        float largest = 0.0f;
        for (int ch = 0; ch < vst3.audio.getNumChannels(); ++ch)
            for (int i = 0; i < vst3.audio.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (lv2.audio.getSample (ch, i) - vst3.audio.getSample (ch, i)));

        EXPECT_LE (largest, tolerance) << name << " differs from the VST3's render";
    }
}
} // namespace
