// The drive stage: its anti-aliased tanh, silence, ramps, channel histories
// and the skipping of settled silence.
#include "kit/syn/VectorPathForTests.h"
#include "plugin/voice/DriveStage.h"
#include "support/TestBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using qeltest::filled;

// A gain whose current and target values are equal never ramps, so every sample the stage draws
// from it gets g.
juce::SmoothedValue<float> constantGain (float g)
{
    juce::SmoothedValue<float> gain;
    gain.setCurrentAndTargetValue (g);
    return gain;
}

// A pre-gain ramping from 1 up to 24 over `length` samples.
juce::SmoothedValue<float> rampingGain (int length)
{
    // Constructed at 1, reset sets the ramp length in samples, and only then does setTargetValue
    // start the ramp to 24; calling reset after setTargetValue would cancel the ramp.
    juce::SmoothedValue<float> gain (1.0f);
    gain.reset (length);
    gain.setTargetValue (24.0f);
    return gain;
}

// One stage shapes all three blocks, so its histories carry from one pre-gain to the next, and the
// output must be exactly zero rather than merely small.
TEST (DriveStageTest, SilenceStaysExactlyZeroFromTheFirstSample)
{
    DriveStage drive;
    // Every test settles a fresh stage before its first process call.
    drive.settle();
    for (float g : { 1.0f, 7.0f, 24.0f })
    {
        auto gain = constantGain (g);
        auto buffer = filled (2, 64, 0.0f);
        drive.process (buffer, gain);
        EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "pre-gain " << g;
    }
}

TEST (DriveStageTest, SmallSignalGainMatchesTheSlopeOfTheBiasedTanh)
{
    // For an input of 1e-5 the shaper is close to linear, so the output-to-input ratio should be g
    // times the slope of tanh at the bias, divided by tanh(g).
    const double b = DriveStage::voicedBias;
    for (float g : { 1.0f, 24.0f })
    {
        DriveStage drive;
        drive.settle();
        auto gain = constantGain (g);
        auto buffer = filled (1, 4, 1e-5f);
        drive.process (buffer, gain);
        const auto expected = g * (1.0 - std::tanh (b) * std::tanh (b)) / std::tanh ((double) g);
        EXPECT_NEAR (buffer.getSample (0, 3) / 1e-5, expected, expected * 1e-3) << "pre-gain " << g;
    }
    // Pins the bias so that a pre-gain of 1 gives a small-signal gain of about 1.2.
    EXPECT_NEAR (1.0 * (1.0 - std::tanh (b) * std::tanh (b)) / std::tanh (1.0), 1.2, 0.05);
}

// The inputs include -3e7 and the largest float, and no output may become infinite or NaN.
TEST (DriveStageTest, HugeInputsStayFinite)
{
    DriveStage drive;
    drive.settle();
    auto gain = constantGain (24.0f);
    auto buffer = filled (2, 8, 1.0e6f);
    buffer.setSample (0, 3, -3.0e7f);
    buffer.setSample (1, 5, std::numeric_limits<float>::max());
    drive.process (buffer, gain);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << ", " << i;
}

// The 960-sample ramp ends with the block, so the gain must take one step per frame; equal inputs
// on both channels must then give equal outputs frame by frame.
TEST (DriveStageTest, BothChannelsOfAFrameShareThePreGainDuringARamp)
{
    DriveStage drive;
    drive.settle();
    auto gain = rampingGain (960);
    auto buffer = filled (2, 960, 0.0f);
    for (int i = 0; i < 960; ++i)
        buffer.setSample (0, i, 0.3f * (float) std::sin (i * 0.05)), buffer.setSample (1, i, buffer.getSample (0, i));
    drive.process (buffer, gain);
    for (int i = 0; i < 960; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "frame " << i;
    EXPECT_FALSE (gain.isSmoothing());
}

// A one-channel buffer may change only history slot 0; the constant 0.5 input must move it away
// from its settled value.
TEST (DriveStageTest, AMonoBufferUsesTheFirstHistorySlotOnly)
{
    DriveStage drive;
    drive.settle();
    const auto untouched = drive.adaaPrevInput[1];
    auto gain = constantGain (2.0f);
    auto buffer = filled (1, 16, 0.5f);
    drive.process (buffer, gain);
    EXPECT_EQ (drive.adaaPrevInput[1], untouched);
    EXPECT_NE (drive.adaaPrevInput[0], untouched);
}

// The reference |u| + log1p(exp(-2|u|)) - log 2 never overflows, and the error is relative,
// floored at 1, so near u = 0 it is absolute; the step of 0.000731 samples about 109,000 points.
TEST (DriveStageTest, LogCoshMatchesTheLibraryToDoublePrecision)
{
    double worst = 0.0, worstAt = 0.0;
    for (double u = -40.0; u <= 40.0; u += 0.000731)
    {
        const auto expected = std::abs (u) + std::log1p (std::exp (-2.0 * std::abs (u))) - std::log (2.0);
        const auto error = std::abs (DriveStage::logCosh (u) - expected) / std::max (1.0, std::abs (expected));
        if (error > worst)
            worst = error, worstAt = u;
    }
    EXPECT_LT (worst, 1e-15) << "at u = " << worstAt;
    // cosh(1000) overflows a double, so logCosh must not form it directly, yet must still give u -
    // log 2.
    EXPECT_NEAR (DriveStage::logCosh (1000.0), 1000.0 - std::log (2.0), 1e-12);
    // At zero the result must be exactly 0, not a rounding residue.
    EXPECT_EQ (DriveStage::logCosh (0.0), 0.0);
}

// No build of the stage's kernel fuses a multiply-add, so every vector path
// this processor runs must shape a ramping, clipping stereo block to the very
// same floats.
TEST (DriveStageTest, EveryVectorPathShapesTheSameFloats)
{
    using qel::syn::VectorPath;
    // Remembers the path in use so that it can be restored after every path has been forced.
    const auto chosen = qel::syn::vectorPath();
    std::vector<juce::AudioBuffer<float>> shaped;
    for (const auto path : { VectorPath::plain, VectorPath::avx2Fma, VectorPath::avx512 })
    {
        // A path the machine cannot run is refused and skipped.
        if (! qel::syn::forceVectorPath (path))
            continue;
        DriveStage drive;
        drive.settle();
        auto gain = rampingGain (700);
        auto buffer = filled (2, 1000, 0.0f);
        for (int i = 0; i < 1000; ++i)
        {
            buffer.setSample (0, i, 1.3f * (float) std::sin (i * 0.031));
            buffer.setSample (1, i, 0.2f * (float) std::cos (i * 0.17));
        }
        drive.process (buffer, gain);
        shaped.push_back (buffer);
    }
    // Restores the remembered path so that later tests run on it.
    qel::syn::forceVectorPath (chosen);

    // Each path is compared with the first bit for bit; if only one path ran, nothing is compared.
    for (size_t k = 1; k < shaped.size(); ++k)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (shaped[0].getReadPointer (c), shaped[k].getReadPointer (c), 1000 * sizeof (float)), 0)
                << "path " << k << ", channel " << c;
}

// A mono channel is shaped a span at a time, the first channel of a wider
// buffer frame by frame, through the same history slot: both must give the
// same floats, across swings, held values and steps too small to divide by,
// in blocks shorter than a vector, shorter than the kernel's batches, of
// whole batches and of batches and a part.
TEST (DriveStageTest, ShapingASpanMatchesShapingFrameByFrame)
{
    constexpr int length = 1200;
    auto signal = filled (1, length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        const auto swing = 1.3f * (float) std::sin (i * 0.031);
        const auto held = 0.25f;
        // Float spacing near 0.25 is about 3e-8, so adding up to 6e-8 leaves neighbouring samples
        // equal or one or two float steps apart.
        const auto creeping = 0.25f + 1e-8f * (float) (i % 7);
        // Samples 0 to 399 swing, 400 to 699 hold, 700 to 899 creep, and 900 onward swing again.
        signal.setSample (0, i, i < 400 ? swing : (i < 700 ? held : (i < 900 ? creeping : swing)));
    }

    // 1200 is the whole signal in one block.
    for (const int blockSize : { 3, 29, 64, 100, length })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        DriveStage spanDrive, frameDrive;
        spanDrive.settle();
        frameDrive.settle();
        auto spanGain = rampingGain (500), frameGain = rampingGain (500);
        auto mono = signal;
        // With three channels the stage takes its frame-by-frame path; only channel 0 carries the
        // signal.
        auto wide = filled (3, length, 0.0f);
        wide.copyFrom (0, 0, signal, 0, 0, length);
        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            // These buffers refer to the existing data from sample start on, so processing writes
            // straight into mono and wide.
            juce::AudioBuffer<float> monoBlock (mono.getArrayOfWritePointers(), 1, start, n);
            juce::AudioBuffer<float> wideBlock (wide.getArrayOfWritePointers(), 3, start, n);
            spanDrive.process (monoBlock, spanGain);
            frameDrive.process (wideBlock, frameGain);
        }

        for (int i = 0; i < length; ++i)
            ASSERT_EQ (mono.getSample (0, i), wide.getSample (0, i)) << "sample " << i;
        // The histories must end identical as well, not just the samples.
        EXPECT_EQ (spanDrive.adaaPrevInput[0], frameDrive.adaaPrevInput[0]);
        EXPECT_EQ (spanDrive.adaaPrevIntegral[0], frameDrive.adaaPrevIntegral[0]);
    }
}

TEST (DriveStageTest, SkippingSettledSilenceMatchesShapingIt)
{
    DriveStage shaped, skipped;
    shaped.settle();
    skipped.settle();
    juce::SmoothedValue<float> shapedGain (1.0f), skippedGain (1.0f);
    for (auto* gain : { &shapedGain, &skippedGain })
    {
        gain->reset (960);
        gain->setTargetValue (17.0f);
    }

    auto silence = filled (2, 300, 0.0f);
    shaped.process (silence, shapedGain);
    // Advances only the gain by the 300 samples that the other stage shaped, leaving the skipped
    // stage untouched.
    DriveStage::skipSilence (skippedGain, 300);
    EXPECT_EQ (silence.getMagnitude (0, 300), 0.0f);
    // The shaped stage must count as settled after the silence, which is when skipping is allowed.
    EXPECT_TRUE (shaped.isSettled());

    auto a = filled (2, 900, 0.0f);
    for (int i = 0; i < 900; ++i)
        for (int c = 0; c < 2; ++c)
            a.setSample (c, i, 0.4f * (float) std::sin (i * 0.031 + c));
    // b starts as an exact copy of a, so any difference comes from the two stages.
    juce::AudioBuffer<float> b (a);
    shaped.process (a, shapedGain);
    skipped.process (b, skippedGain);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 900; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
}
} // namespace
