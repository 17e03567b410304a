// Tests for the wavetable bank (table contents and layout) and for
// WavetableOsc (level choice, interpolation, shape crossfade, phase advance).
#include "kit/syn/WavetableSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qel::syn::WavetableOsc;
using qel::syn::WavetableSet;

namespace
{
// Checks the wavetable bank against a slow rebuild of its truncated Fourier series, and pins exact
// samples, peaks and the shape-major layout. It then drives `WavetableOsc` through level choice,
// interpolation, shape crossfade and phase advance. Every test reads the same tables through
// `WavetableSet::instance()`, and the helpers restate the lookups in plain code. Each oscillator
// test predicts `next()` by interpolating the tables itself at the phase set before the call,
// since the reader samples first and advances afterwards. The hard-coded indices and 1 / 2048
// assume `tableSize` is 2048.
constexpr int size = WavetableSet::tableSize;

// Returns the start of the table for a shape and harmonic level from the shared bank.
const float* table (int shape, int level)
{
    return WavetableSet::instance().table (shape, level);
}

// Compares two whole tables and names the first sample that differs.
testing::AssertionResult tablesEqual (const float* actual, const float* expected)
{
    // Compares exactly, so tables built from the same harmonics must match to the last bit.
    for (int n = 0; n < size; ++n)
        if (actual[n] != expected[n])
            return testing::AssertionFailure() << "sample " << n << " is " << actual[n] << ", expected " << expected[n];

    return testing::AssertionSuccess();
}

// The reader's linear interpolation at a phase, restated for one table.
float interpolate (const float* t, double phase)
{
    const double x = phase * size;
    const int i0 = (int) x % size;
    // The last sample's neighbour is the first: phase (2047 + 0.5) / 2048 gives `i0` 2047, `i1` 0
    // and a fraction of 0.5.
    const int i1 = (i0 + 1) % size;
    const float fraction = (float) (x - std::floor (x));
    return t[i0] + (t[i1] - t[i0]) * fraction;
}

// The build written the slow, obvious way: one library sine per harmonic and
// sample, products rounded to float and summed in float, each level scaled
// by its own peak.
std::vector<float> referenceBuild()
{
    // 2π in double, used with 1 / 2048 below, so the reference assumes 2048-sample tables.
    constexpr double twoPi = 6.283185307179586;
    // One flat buffer of `numShapes` * `numLevels` tables, zeroed because harmonics are summed
    // into it.
    std::vector<float> result ((size_t) (WavetableSet::numShapes * WavetableSet::numLevels * size), 0.0f);

    for (int shape = 0; shape < WavetableSet::numShapes; ++shape)
    {
        for (int level = 0; level < WavetableSet::numLevels; ++level)
        {
            // Shape-major, then level: table (shape, level) starts at (shape * `numLevels` +
            // level) * `size`, the layout later checked on the bank.
            float* out = result.data() + (shape * WavetableSet::numLevels + level) * size;

            // Level L keeps harmonics 1 to 256 >> L: 256 at level 0, 2 at level 7 and 1 at level
            // 8.
            for (int k = 1; k <= (256 >> level); ++k)
            {
                double amplitude = 0.0;
                // Sine keeps only the fundamental. Triangle takes odd k with alternating sign at
                // 1/k², saw every k at 1/k, and square odd k at 1/k. Anything left at 0 is
                // skipped.
                if (shape == WavetableSet::sine && k == 1)
                    amplitude = 1.0;
                else if (shape == WavetableSet::triangle && k % 2 == 1)
                    amplitude = std::pow (-1.0, (k - 1) / 2) / ((double) k * (double) k);
                else if (shape == WavetableSet::saw)
                    amplitude = 1.0 / k;
                else if (shape == WavetableSet::square && k % 2 == 1)
                    amplitude = 1.0 / k;

                if (amplitude == 0.0)
                    continue;

                // Each product is rounded to float before it is added, and the running sum stays
                // in float.
                for (int n = 0; n < size; ++n)
                    out[n] += (float) (amplitude * std::sin ((double) n * ((double) k * twoPi) * (1.0 / 2048.0)));
            }

            // Each level is divided by its own peak, so it reaches 1 in magnitude whatever its
            // harmonic count.
            double peak = 0.0;
            for (int n = 0; n < size; ++n)
                peak = std::max (peak, std::abs ((double) out[n]));

            // A table that stayed all zero is left as it is rather than divided by 0.
            if (peak > 0.0)
                for (int n = 0; n < size; ++n)
                    out[n] = (float) ((double) out[n] / peak);
        }
    }

    return result;
}
} // namespace

TEST (WavetableSet, AgreesWithTheOneSinePerHarmonicBuild)
{
    // The shared sine table rounds some sine arguments differently from the
    // direct formula, which can move a near-zero product by a float step.
    // Summing in another order or precision drifts samples by several float
    // steps near full scale (a few 1e-7), which this bound still catches.
    constexpr double tolerance = 1e-7;
    const auto reference = referenceBuild();

    // Only the largest difference over every sample of every table is kept, with where it was, so
    // one failure message locates the worst drift.
    double worst = 0.0;
    int worstShape = 0, worstLevel = 0, worstSample = 0;

    for (int shape = 0; shape < WavetableSet::numShapes; ++shape)
    {
        for (int level = 0; level < WavetableSet::numLevels; ++level)
        {
            const float* actual = table (shape, level);
            const float* expected = reference.data() + (shape * WavetableSet::numLevels + level) * size;

            for (int n = 0; n < size; ++n)
            {
                const double difference = std::abs ((double) actual[n] - (double) expected[n]);
                if (difference > worst)
                {
                    worst = difference;
                    worstShape = shape;
                    worstLevel = level;
                    worstSample = n;
                }
            }
        }
    }

    EXPECT_LE (worst, tolerance) << "shape " << worstShape << ", level " << worstLevel << ", sample " << worstSample << ": "
                                 << table (worstShape, worstLevel)[worstSample] << " against "
                                 << reference[(size_t) ((worstShape * WavetableSet::numLevels + worstLevel) * size + worstSample)];
}

// Indices 512, 1024 and 1536 are a quarter, half and three quarters of the cycle, and 256 an
// eighth (√2 / 2). Peak and trough must be exact after normalisation; the others need only be
// within 1e-6.
TEST (WavetableSet, EverySineLevelHoldsTheExactQuarterPoints)
{
    for (int level = 0; level < WavetableSet::numLevels; ++level)
    {
        const float* sine = table (WavetableSet::sine, level);
        EXPECT_EQ (sine[0], 0.0f) << "level " << level;
        EXPECT_EQ (sine[512], 1.0f) << "level " << level;
        EXPECT_EQ (sine[1536], -1.0f) << "level " << level;
        EXPECT_NEAR (sine[256], 0.70710678, 1e-6) << "level " << level;
        EXPECT_NEAR (sine[1024], 0.0, 1e-6) << "level " << level;
    }
}

TEST (WavetableSet, LevelsWithOnlyTheFundamentalEqualTheSine)
{
    struct Case
    {
        int shape, level;
        bool equalsSine;
    };

    // The false rows pin the harmonic count: saw level 7 keeps harmonic 2 and
    // triangle and square level 6 keep harmonic 3.
    const Case cases[] = {
        { WavetableSet::sine, 0, true },
        { WavetableSet::triangle, 8, true },
        { WavetableSet::saw, 8, true },
        { WavetableSet::square, 8, true },
        { WavetableSet::triangle, 7, true },
        { WavetableSet::square, 7, true },
        { WavetableSet::saw, 7, false },
        { WavetableSet::triangle, 6, false },
        { WavetableSet::square, 6, false },
    };

    // The sine's level 8 is the reference; in the reference build the sine has only its
    // fundamental at every level.
    const float* sine = table (WavetableSet::sine, 8);
    for (const auto& c : cases)
    {
        const auto result = tablesEqual (table (c.shape, c.level), sine);
        // `AssertionResult` converts to bool, so rows expected to differ pass when `tablesEqual`
        // fails; its message names the first differing sample.
        EXPECT_EQ ((bool) result, c.equalsSine) << "shape " << c.shape << ", level " << c.level << ": " << result.message();
    }
}

// Exact equality: dividing by the peak must land the largest sample on 1.0f, not just under it.
TEST (WavetableSet, EveryLevelPeaksAtExactlyOne)
{
    for (int shape = 0; shape < WavetableSet::numShapes; ++shape)
    {
        for (int level = 0; level < WavetableSet::numLevels; ++level)
        {
            const float* t = table (shape, level);
            float peak = 0.0f;
            for (int n = 0; n < size; ++n)
                peak = std::max (peak, std::abs (t[n]));

            EXPECT_EQ (peak, 1.0f) << "shape " << shape << ", level " << level;
        }
    }
}

TEST (WavetableSet, NormalisedShapesHaveTheirKnownValues)
{
    struct Case
    {
        int shape, level, sample;
        double expected;
    };

    // Worked out independently from the truncated Fourier series in double
    // precision, each level divided by its own peak.
    const Case cases[] = {
        { WavetableSet::triangle, 0, 512, 1.0 },
        { WavetableSet::triangle, 0, 256, 0.5007928 },
        { WavetableSet::triangle, 0, 1536, -1.0 },
        { WavetableSet::triangle, 1, 256, 0.5015876 },
        { WavetableSet::saw, 0, 0, 0.0 },
        { WavetableSet::saw, 0, 1, 0.4111084 },
        { WavetableSet::saw, 0, 4, 1.0 },
        { WavetableSet::saw, 0, 512, 0.4244481 },
        { WavetableSet::saw, 0, 1024, 0.0 },
        { WavetableSet::saw, 0, 2044, -1.0 },
        { WavetableSet::saw, 1, 1, 0.2116224 },
        { WavetableSet::saw, 1, 8, 1.0 },
        { WavetableSet::square, 0, 4, 1.0 },
        { WavetableSet::square, 0, 512, 0.8460781 },
        { WavetableSet::square, 0, 1536, -0.8460781 },
        { WavetableSet::square, 1, 512, 0.8439581 },
    };

    // Saw level 0 peaks at sample 4 and bottoms at 2044, four samples either side of the wrap.
    // With half the harmonics at level 1 the peak moves out to sample 8. The square's value at 512
    // stays under 1 because its level-0 peak is at sample 4.
    for (const auto& c : cases)
        EXPECT_NEAR (table (c.shape, c.level)[c.sample], c.expected, 1e-6)
            << "shape " << c.shape << ", level " << c.level << ", sample " << c.sample;
}

// 9 and 2048 are `numLevels` and `tableSize` written out, so changing either fails here.
TEST (WavetableSet, TablesAreLaidOutShapeMajorThenLevel)
{
    const float* base = table (0, 0);
    for (int shape = 0; shape < WavetableSet::numShapes; ++shape)
        for (int level = 0; level < WavetableSet::numLevels; ++level)
            EXPECT_EQ (table (shape, level) - base, (shape * 9 + level) * 2048) << "shape " << shape << ", level " << level;
}

// Each row checks `levelFor` and also that `next()` returns the interpolated saw of that level.
// The output identifies the level because the neighbouring levels differ by more than 1e-3 at this
// phase.
TEST (WavetableOsc, ChoosesTheRichestLevelBelowNyquist)
{
    struct Case
    {
        double increment;
        // Level L holds 256 >> L harmonics and is chosen once they fit under g: g = 256 still fits
        // level 0, while g = 255 needs level 1. g = 2 (increment 0.25) just fits level 7's two
        // harmonics, and anything above 0.25 falls to level 8. Zero and negative increments read
        // level 0.
        int level;
    };

    // The powers of two put g = 0.5 / increment exactly on a threshold.
    const Case cases[] = {
        { 0.001, 0 },
        { 0.5 / 256, 0 },
        { 0.5 / 255, 1 },
        { 0.003, 1 },
        { 0.5 / 128, 1 },
        { 0.5 / 127, 2 },
        { 0.5 / 3, 7 },
        { 0.25, 7 },
        { 0.2501, 8 },
        { 0.3, 8 },
        { 0.0, 0 },
        { -0.01, 0 },
    };

    // Just after the start of the cycle the saw's levels differ clearly, so
    // the output shows which level was read.
    constexpr double phase = 3.25 / 2048;

    for (const auto& c : cases)
    {
        EXPECT_EQ (WavetableSet::levelFor (c.increment), c.level) << "increment " << c.increment;

        WavetableOsc osc;
        // Position 2 selects the saw alone, with no weight on the square.
        osc.position = 2.0f;
        osc.phase = phase;
        // The increment only steers the level; the sample is read at `phase` before the advance.
        osc.increment = c.increment;

        const float expected = interpolate (table (WavetableSet::saw, c.level), phase);
        for (int neighbour : { c.level - 1, c.level + 1 })
        {
            // Level 0 has no lower neighbour and level 8 no upper one.
            if (neighbour < 0 || neighbour >= WavetableSet::numLevels)
                continue;

            ASSERT_GT (std::abs (interpolate (table (WavetableSet::saw, neighbour), phase) - expected), 1e-3f)
                << "levels " << c.level << " and " << neighbour << " cannot be told apart here";
        }

        EXPECT_FLOAT_EQ (osc.next(), expected) << "increment " << c.increment << ", level " << c.level;
    }
}

TEST (WavetableOsc, CrossfadesBetweenNeighbouringShapes)
{
    struct Case
    {
        float position;
        int firstShape;
        // The first shape is the whole part of the position, weighted by 1 minus the fraction; the
        // next shape takes the fraction. From 3 up the square is its own neighbour, so 3.5 is half
        // square plus half square.
        double firstWeight;
        int secondShape;
        double secondWeight;
    };

    const Case cases[] = {
        { 0.0f, WavetableSet::sine, 1.0, WavetableSet::triangle, 0.0 },
        { 0.5f, WavetableSet::sine, 0.5, WavetableSet::triangle, 0.5 },
        { 1.98f, WavetableSet::triangle, 0.02, WavetableSet::saw, 0.98 },
        { 2.0f, WavetableSet::saw, 1.0, WavetableSet::square, 0.0 },
        { 2.25f, WavetableSet::saw, 0.75, WavetableSet::square, 0.25 },
        { 3.0f, WavetableSet::square, 1.0, WavetableSet::square, 0.0 },
        { 3.5f, WavetableSet::square, 0.5, WavetableSet::square, 0.5 },
    };

    // Level 2 (g = 100) and a phase off the sample grid, where all four
    // shapes differ.
    constexpr double increment = 0.005;
    // At g = 100, level 2's 64 harmonics fit but level 1's 128 do not.
    constexpr int level = 2;
    // 0.3 of a sample past the grid, so both neighbouring samples contribute to the blend.
    constexpr double phase = 0.1 + 0.3 / 2048;

    for (const auto& c : cases)
    {
        WavetableOsc osc;
        osc.position = c.position;
        osc.phase = phase;
        osc.increment = increment;

        // Built in double from the float interpolations; the 1e-6 tolerance allows for rounding in
        // the reader's own blend.
        const double expected = c.firstWeight * interpolate (table (c.firstShape, level), phase)
                                + c.secondWeight * interpolate (table (c.secondShape, level), phase);
        EXPECT_NEAR (osc.next(), expected, 1e-6) << "position " << c.position;
    }
}

// The increment is left unset, so this relies on a fresh reader reading level 0, which
// `FreshReaderPlaysTheRichestSaw` also expects.
TEST (WavetableOsc, LastSampleInterpolatesTowardsTheFirst)
{
    const float* saw = table (WavetableSet::saw, 0);

    for (double offset : { 0.0, 0.25, 0.5, 0.9 })
    {
        WavetableOsc osc;
        osc.position = 2.0f;
        // Phases past sample 2047 must blend towards sample 0 rather than read past the end;
        // offset 0 reads sample 2047 itself.
        osc.phase = (2047.0 + offset) / 2048;

        const float expected = saw[2047] + (saw[0] - saw[2047]) * (float) offset;
        EXPECT_FLOAT_EQ (osc.next(), expected) << "offset " << offset << " past sample 2047";
    }
}

TEST (WavetableOsc, ReadsAtThePhaseOnEntryThenAdvancesWithOneWrap)
{
    struct Case
    {
        // 0.99 + 0.02 wraps once to 0.01, 0.5 + 0.5 reaches exactly 1 and must wrap to 0, and 0
        // leaves the phase alone; the position keeps its default since only the phase is checked.
        double phase, increment, expectedPhase;
    };

    const Case cases[] = {
        { 0.99, 0.02, 0.01 },
        { 0.5, 0.5, 0.0 },
        { 0.25, 0.5, 0.75 },
        { 0.3, 0.0, 0.3 },
    };

    for (const auto& c : cases)
    {
        WavetableOsc osc;
        osc.phase = c.phase;
        osc.increment = c.increment;
        osc.next();
        EXPECT_NEAR (osc.phase, c.expectedPhase, 1e-12) << "phase " << c.phase << ", increment " << c.increment;
    }

    // A quarter-cycle step through the sine: the first call reads phase 0.25.
    WavetableOsc osc;
    // Position 0 is the sine alone and the step is a quarter cycle, so the first call reads the
    // peak and the fifth has wrapped back to 0.25.
    osc.position = 0.0f;
    osc.phase = 0.25;
    osc.increment = 0.25;

    const float expected[] = { 1.0f, 0.0f, -1.0f, 0.0f, 1.0f };
    for (int call = 0; call < 5; ++call)
        EXPECT_NEAR (osc.next(), expected[call], 1e-6) << "call " << call;
}

// Only the phase is set: matching the level-0 saw shows the default position selects the saw and
// the default increment the richest level.
TEST (WavetableOsc, FreshReaderPlaysTheRichestSaw)
{
    constexpr double phase = 3.25 / 2048;

    WavetableOsc osc;
    osc.phase = phase;

    EXPECT_FLOAT_EQ (osc.next(), interpolate (table (WavetableSet::saw, 0), phase));
}
