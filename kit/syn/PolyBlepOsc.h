// A band-limited single-cycle oscillator: saw and pulse smoothed with a
// two-sample polyBLEP, a plain triangle and a sine, one sample per next().
#pragma once

#include "kit/syn/Phase.h"

#include <cmath>

namespace qel::syn
{
// out[i] = PolyBlepOsc::sawAt (phases[i], dt[i % lanes]) for n phases, on
// the widest vector unit the processor offers: one oscillator's successive
// phases (one lane), or the saws of oscillators side by side, one a lane, in
// rows of `lanes` phases. lanes divides sawRowLength.
void sawsAt (const double* phases, const double* dt, int lanes, float* out, int n) noexcept;

// The saws go a row of this many phases at a time: an AVX-512 register of
// doubles, two AVX2 ones or four SSE2 ones.
inline constexpr int sawRowLength = 8;

struct PolyBlepOsc
{
    // Stored as an int so that the owner may write any value; everything
    // outside 0 to 2 plays the sine.
    enum Waveform : int
    {
        Saw = 0,
        Square = 1,
        Triangle = 2,
        Sine = 3
    };

    // The sine's 2π, written out so every build rounds it the same way.
    static constexpr double twoPi = 6.283185307179586;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double increment = 0.0;
    float pulseWidth = 0.5f;
    int waveform = Saw;

    // The polyBLEP correction for a step at phase 0, just after the step and
    // just before it, for x the distance from the step in increments.
    static double afterStepResidual (double x) noexcept { return 2.0 * x - x * x - 1.0; }
    static double beforeStepResidual (double x) noexcept { return x * x + 2.0 * x + 1.0; }

    // The correction seen from phase t. Both tests are strict, so dt = 0 never
    // reaches a division.
    static double blepResidual (double t, double dt) noexcept
    {
        if (t < dt)
            return afterStepResidual (t / dt);
        if (t > 1.0 - dt)
            return beforeStepResidual ((t - 1.0) / dt);
        return 0.0;
    }

    // valueAt's saw without a branch, so that spans of it vectorise: both
    // sides of the correction are computed from one quotient and one side
    // selected, by the same operations valueAt does for that side. With
    // dt = 0 neither side is selected.
    static float sawAt (double t, double dt) noexcept
    {
        const bool afterStep = t < dt;
        const bool beforeStep = t > 1.0 - dt;
        const double x = (afterStep ? t : t - 1.0) / dt;
        const double residual = afterStep ? afterStepResidual (x) : (beforeStep ? beforeStepResidual (x) : 0.0);
        return (float) ((2.0 * t - 1.0) - residual);
    }

    // The sample at the current phase; the phase moves on afterwards.
    float next() noexcept
    {
        const double t = phase;

        // One subtraction only: increments of 1 or more are outside the range
        // the voice ever sets.
        phase = advancedPhase (t, increment);

        return valueAt (t, increment);
    }

    // n successive samples of next().
    void process (float* out, int n) noexcept { processFromPhases (*this, out, n); }

    // The waveform's samples at n phases, for the current increment.
    void valuesAt (const double* phases, float* out, int n) const noexcept
    {
        if (waveform == Saw)
        {
            sawsAt (phases, &increment, 1, out, n);
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = valueAt (phases[i], increment);
    }

    // The waveform's sample at phase t for increment dt.
    float valueAt (double t, double dt) const noexcept
    {
        double y;

        if (waveform == Triangle)
        {
            y = 1.0 - 4.0 * std::abs (t - 0.5);
        }
        else if (waveform == Square)
        {
            const double width = (double) pulseWidth;
            const double naive = width > t ? 1.0 : -1.0;
            y = naive + blepResidual (t, dt);

            double sinceFall = (1.0 - width) + t;
            if (sinceFall >= 1.0)
                sinceFall -= 1.0;
            y -= blepResidual (sinceFall, dt);

            // Centres the pulse on zero whatever its width.
            y -= 2.0 * width - 1.0;
        }
        else if (waveform == Saw)
        {
            y = (2.0 * t - 1.0) - blepResidual (t, dt);
        }
        else
        {
            y = std::sin (twoPi * t);
        }

        return (float) y;
    }
};

} // namespace qel::syn
