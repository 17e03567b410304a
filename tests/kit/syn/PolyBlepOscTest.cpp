// Tests for PolyBlepOsc: waveform values, edge corrections and phase advance.
#include "kit/syn/PolyBlepOsc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using qel::syn::PolyBlepOsc;

namespace
{
// Checks `PolyBlepOsc`'s `next()` against hand-worked samples of each waveform, checks its
// one-step phase advance with a single wrap, and checks that the span function `sawsAt` returns
// exactly the same saw samples as the per-sample `valueAt`. Oscillators come from `makeOsc`, which
// sets the public fields directly, so a case can start at any phase. `next()` is expected to
// return the sample at the phase it finds and only then advance. The saw comparisons take
// increments from note frequencies and phases from just around each correction's edges. They feed
// `sawsAt` either one increment or one per lane, with lanes cycling across consecutive phases.
struct SampleCase
{
    const char* what;
    // A plain int, so rows can also hold numbers outside the enum, such as 7 and -1, which are
    // expected to play the sine.
    int waveform;
    float pulseWidth;
    // Phase step per sample; with 0 no edge is corrected, as the stopped-phase rows expect.
    double increment;
    double phase;
    // First saw row worked through: the plain ramp 2t - 1 at t = 0.005 is -0.99, x = t / 0.01 =
    // 0.5 gives the residual 1 - 0.25 - 1 = -0.25, and subtracting it gives -0.74. The
    // quarter-pulse rows are the ±1 levels shifted up by 0.5 so the mean is zero, and their edges
    // sit midway at 0.5.
    double expected;
};

// Expected values worked out by hand from the naive waveform and the residual
// 2x - x^2 - 1 (just after a step) or x^2 + 2x + 1 (just before one).
const SampleCase sampleCases[] = {
    { "saw halfway into the first correction sample", PolyBlepOsc::Saw, 0.5f, 0.01, 0.005, -0.74 },
    { "saw halfway into the last correction sample", PolyBlepOsc::Saw, 0.5f, 0.01, 0.995, 0.74 },
    { "saw at the wrap sits midway through the step", PolyBlepOsc::Saw, 0.5f, 0.01, 0.0, 0.0 },
    { "saw away from the wrap is the plain ramp", PolyBlepOsc::Saw, 0.5f, 0.01, 0.25, -0.5 },
    { "saw with a stopped phase is the plain ramp at 0", PolyBlepOsc::Saw, 0.5f, 0.0, 0.0, -1.0 },
    { "square high between the edges", PolyBlepOsc::Square, 0.5f, 0.01, 0.25, 1.0 },
    { "square low between the edges", PolyBlepOsc::Square, 0.5f, 0.01, 0.75, -1.0 },
    { "square at the rising edge", PolyBlepOsc::Square, 0.5f, 0.01, 0.0, 0.0 },
    { "square just after the rising edge", PolyBlepOsc::Square, 0.5f, 0.01, 0.005, 0.75 },
    { "square at the falling edge", PolyBlepOsc::Square, 0.5f, 0.01, 0.5, 0.0 },
    { "square just before the falling edge", PolyBlepOsc::Square, 0.5f, 0.01, 0.495, 0.75 },
    { "square with a stopped phase at the rising edge", PolyBlepOsc::Square, 0.5f, 0.0, 0.0, 1.0 },
    { "quarter pulse high level, mean removed", PolyBlepOsc::Square, 0.25f, 0.01, 0.1, 1.5 },
    { "quarter pulse low level, mean removed", PolyBlepOsc::Square, 0.25f, 0.01, 0.6, -0.5 },
    { "quarter pulse at its rising edge", PolyBlepOsc::Square, 0.25f, 0.01, 0.0, 0.5 },
    { "quarter pulse at its falling edge", PolyBlepOsc::Square, 0.25f, 0.01, 0.25, 0.5 },
    { "triangle at phase 0", PolyBlepOsc::Triangle, 0.5f, 0.01, 0.0, -1.0 },
    { "triangle at a quarter", PolyBlepOsc::Triangle, 0.5f, 0.01, 0.25, 0.0 },
    { "triangle at half", PolyBlepOsc::Triangle, 0.5f, 0.01, 0.5, 1.0 },
    { "triangle at three quarters", PolyBlepOsc::Triangle, 0.5f, 0.01, 0.75, 0.0 },
    { "triangle is not corrected near the wrap", PolyBlepOsc::Triangle, 0.5f, 0.01, 0.995, -0.98 },
    { "sine at a quarter", PolyBlepOsc::Sine, 0.5f, 0.01, 0.25, 1.0 },
    { "sine at a tenth", PolyBlepOsc::Sine, 0.5f, 0.01, 0.1, 0.5877852522924731 },
    { "waveform 7 plays the sine", 7, 0.5f, 0.01, 0.25, 1.0 },
    { "waveform 7 plays the sine off the peak", 7, 0.5f, 0.01, 0.1, 0.5877852522924731 },
    { "waveform -1 plays the sine", -1, 0.5f, 0.01, 0.25, 1.0 },
    { "waveform -1 plays the sine off the peak", -1, 0.5f, 0.01, 0.6, -0.5877852522924731 },
};

// Builds an oscillator straight from its public fields, so a test can put the phase anywhere,
// including inside a correction, without stepping there.
PolyBlepOsc makeOsc (int waveform, float pulseWidth, double increment, double phase)
{
    PolyBlepOsc osc;
    osc.waveform = waveform;
    osc.pulseWidth = pulseWidth;
    osc.increment = increment;
    osc.phase = phase;
    return osc;
}
} // namespace

// Each row runs on a fresh oscillator and checks only its first output, which is read at the set
// phase before any advance.
TEST (PolyBlepOsc, ReturnsTheWaveformValueAtTheCurrentPhase)
{
    for (const auto& c : sampleCases)
    {
        auto osc = makeOsc (c.waveform, c.pulseWidth, c.increment, c.phase);
        EXPECT_NEAR (osc.next(), c.expected, 1e-6)
            << c.what << " (waveform " << c.waveform << ", width " << c.pulseWidth
            << ", increment " << c.increment << ", phase " << c.phase << ")";
    }
}

// Each row is tried with every waveform, since the advance is expected not to depend on the shape.
TEST (PolyBlepOsc, AdvancesThePhaseWithOneWrap)
{
    struct Case
    {
        double phase, increment, expectedPhase;
    };

    // 0.99 + 0.02 wraps once to 0.01, 0.5 + 0.5 lands exactly on 1 and must wrap to 0 rather than
    // stay at 1, and an increment of 0 leaves the phase where it was.
    const Case cases[] = {
        { 0.99, 0.02, 0.01 },
        { 0.5, 0.5, 0.0 },
        { 0.25, 0.5, 0.75 },
        { 0.3, 0.0, 0.3 },
        { 0.0, 0.125, 0.125 },
    };

    // Covers each integer from `Saw` to `Sine` inclusive.
    for (int waveform = PolyBlepOsc::Saw; waveform <= PolyBlepOsc::Sine; ++waveform)
    {
        for (const auto& c : cases)
        {
            auto osc = makeOsc (waveform, 0.5f, c.increment, c.phase);
            osc.next();
            EXPECT_NEAR (osc.phase, c.expectedPhase, 1e-12)
                << "waveform " << waveform << ", phase " << c.phase << ", increment " << c.increment;
        }
    }
}

// With an increment of 0 no correction applies even at phase 0 or 0.999, so every call returns 2 *
// phase - 1. The phase is compared exactly, since adding 0 must not move it.
TEST (PolyBlepOsc, StoppedSawHoldsThePlainRamp)
{
    for (double phase : { 0.0, 0.3, 0.75, 0.999 })
    {
        auto osc = makeOsc (PolyBlepOsc::Saw, 0.5f, 0.0, phase);

        for (int call = 0; call < 3; ++call)
        {
            EXPECT_FLOAT_EQ (osc.next(), (float) (2.0 * phase - 1.0)) << "phase " << phase << ", call " << call;
            EXPECT_EQ (osc.phase, phase) << "call " << call;
        }
    }
}

// The expected 0 on the first call shows a fresh oscillator starts at phase 0; the quarter steps
// then read 0, 0.25, 0.5, 0.75 and, after one wrap, 0 again.
TEST (PolyBlepOsc, FirstCallReturnsTheSampleAtTheSetPhase)
{
    PolyBlepOsc osc;
    osc.waveform = PolyBlepOsc::Sine;
    osc.increment = 0.25;

    const float expected[] = { 0.0f, 1.0f, 0.0f, -1.0f, 0.0f };
    for (int call = 0; call < 5; ++call)
        EXPECT_NEAR (osc.next(), expected[call], 1e-6) << "call " << call;
}

// Only the phase and increment are set, so the -0.5 at phase 0.25 (2 * 0.25 - 1) shows the default
// waveform is the saw.
TEST (PolyBlepOsc, FreshOscillatorPlaysTheSaw)
{
    PolyBlepOsc osc;
    osc.phase = 0.25;
    osc.increment = 0.01;

    EXPECT_FLOAT_EQ (osc.next(), -0.5f);
}

namespace
{
// Both detuned saws from the lowest to the highest note at 44.1 and 48 kHz,
// and a stopped phase.
std::vector<double> sawIncrements()
{
    // Starts with 0 so the stopped phase is covered; the loops then add 6 notes times 2 detunes
    // times 2 rates, 25 increments in all.
    std::vector<double> increments { 0.0 };
    for (int note : { 0, 21, 48, 69, 96, 127 })
        for (double detune : { 0.9967, 1.0033 })
            for (double rate : { 44100.0, 48000.0 })
                increments.push_back (detune * 440.0 * std::exp2 ((note - 69) / 12.0) / rate);
    return increments;
}

// Phases on and a few ulps either side of both corrections' edges and the
// wrap, and a sweep through the cycle.
std::vector<double> sawPhases (double dt)
{
    std::vector<double> phases;
    // `dt` and 1 - `dt` bound the corrections, 0 and 1 are the wrap, and the half-`dt` points sit
    // mid-correction. Each of three rounds moves `below` and `above` one more ulp outward, so
    // every edge itself is pushed three times.
    for (double edge : { 0.0, dt, 1.0 - dt, 1.0, 0.5 * dt, 1.0 - 0.5 * dt })
    {
        double below = edge, above = edge;
        for (int ulps = 0; ulps < 3; ++ulps)
        {
            below = std::nextafter (below, 0.0);
            above = std::nextafter (above, 1.0);
            // Keeps only phases in [0, 1), so 1.0 itself is dropped but the values just under it
            // stay; with `dt` of 0 most edges collapse onto 0 and 1.
            for (double t : { below, edge, above })
                if (t >= 0.0 && t < 1.0)
                    phases.push_back (t);
        }
    }
    // A sweep in steps of 0.001 covers the cycle between the corrections.
    for (int i = 0; i < 1000; ++i)
        phases.push_back (i / 1000.0);
    return phases;
}
} // namespace

// `ASSERT_EQ` on floats demands identical results rather than a tolerance. `ASSERT` stops at the
// first mismatch instead of reporting thousands of phases.
TEST (PolyBlepOsc, SawSpansGiveTheBranchySawsSamples)
{
    for (double dt : sawIncrements())
    {
        const auto osc = makeOsc (PolyBlepOsc::Saw, 0.5f, dt, 0.0);
        const auto phases = sawPhases (dt);
        std::vector<float> out (phases.size());
        // Passing `&dt` with a lane count of 1 gives every phase the same increment.
        qel::syn::sawsAt (phases.data(), &dt, 1, out.data(), (int) phases.size());
        for (size_t i = 0; i < phases.size(); ++i)
            ASSERT_EQ (out[i], osc.valueAt (phases[i], dt)) << "increment " << dt << ", phase " << phases[i];
    }
}

// Voices side by side, each lane with an increment of its own: rows of slow
// saws, corrected only near a wrap, and rows with fast ones among them.
TEST (PolyBlepOsc, SawSpansInRowsGiveEachLanesSamples)
{
    // Phase i of a span is paired with increment `dt[i % lanes]`, as the check below expects.
    constexpr auto lanes = (size_t) qel::syn::sawRowLength;
    const auto all = sawIncrements();
    std::vector<double> slow;
    // Increments under 0.03 form the slow pool, whose corrections cover only a few hundredths of
    // the cycle next to the wrap.
    std::copy_if (all.begin(), all.end(), std::back_inserter (slow), [] (double dt) { return dt < 0.03; });
    const auto osc = makeOsc (PolyBlepOsc::Saw, 0.5f, 0.0, 0.0);

    // The slow pool runs first, then all 25 increments, which puts the fastest saws among slow
    // ones in the same rows.
    const std::vector<double>* pools[] { &slow, &all };
    for (const auto* increments : pools)
        for (size_t first = 0; first < increments->size(); ++first)
        {
            double dt[lanes];
            std::vector<double> lanePhases[lanes];
            size_t rows = 0;
            for (size_t l = 0; l < lanes; ++l)
            {
                // Lane l takes the increment 3 * l places after `first`, wrapping round the pool,
                // so neighbouring lanes get different increments and each `first` gives a new mix.
                dt[l] = (*increments)[(first + 3 * l) % increments->size()];
                lanePhases[l] = sawPhases (dt[l]);
                // `rows` is the longest lane's list; shorter lists are read again from the start
                // through the modulo below.
                rows = std::max (rows, lanePhases[l].size());
            }

            // Each lane's list starts at a row of its own, so that a row holds
            // one lane's edges beside the others' sweeps.
            std::vector<double> phases (rows * lanes);
            for (size_t r = 0; r < rows; ++r)
                for (size_t l = 0; l < lanes; ++l)
                    phases[r * lanes + l] = lanePhases[l][(r + 131 * l) % lanePhases[l].size()];

            std::vector<float> out (phases.size());
            // `dt` holds one increment per lane and the phases are laid out row by row, lane
            // varying fastest.
            qel::syn::sawsAt (phases.data(), dt, (int) lanes, out.data(), (int) phases.size());
            for (size_t i = 0; i < phases.size(); ++i)
                ASSERT_EQ (out[i], osc.valueAt (phases[i], dt[i % lanes]))
                    << "lane " << i % lanes << ", increment " << dt[i % lanes] << ", phase " << phases[i];
        }
}
