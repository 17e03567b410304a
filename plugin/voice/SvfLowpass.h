// The voice's resonant low-pass: a two-pole state-variable filter in
// trapezoidal form, of which only the low-pass output is used.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

struct SvfLowpass
{
    static constexpr double pi = 3.141592653589793;
    static constexpr float minimumCutoff = 20.0f;
    // Keeps the prewarped cutoff below Nyquist, where tan() would blow up.
    static constexpr double nyquistMargin = 0.49;

    // Q runs from 0.5 at reso 0 to 24.5 at reso 1.
    static constexpr float resonanceQRange = 24.0f;
    static constexpr float minimumQ = 0.5f;

    // Voices set these every block, and hosts mostly leave both parameters
    // alone for many blocks: tan() is the costliest call a voice makes per
    // block, so the coefficients are kept until cutoff, reso or the rate
    // change.
    void setCoefficients (float cutoff, float reso) noexcept
    {
        // Compared bit for bit: the very same settings give the very same
        // coefficients.
        if (coefficientsSet && sameBits (cutoff, setFor.cutoff) && sameBits (reso, setFor.reso)
            && sameBits (sampleRate, setFor.sampleRate))
            return;

        setFor = { cutoff, reso, sampleRate };
        coefficientsSet = true;
        const auto limit = (float) (nyquistMargin * sampleRate);
        const auto fc = cutoff < minimumCutoff ? minimumCutoff : std::min (limit, cutoff);
        g = (float) std::tan ((double) fc * pi / sampleRate);
        k = 1.0f / (reso * reso * resonanceQRange + minimumQ);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    float process (float x) noexcept { return tick (x, ic1eq, ic2eq); }

    void clear() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }

    // One step with the state held by the caller, so a span can keep it in
    // registers.
    float tick (float x, float& s1, float& s2) const noexcept { return step (x, s1, s2, a1, a2, a3); }

    // The step itself, over a float for one filter or over a vector of
    // floats for filters side by side in lanes: the same operations in the
    // same order either way, so each lane rounds as the scalar filter does.
    template <typename Value>
    [[gnu::always_inline]] static Value step (const Value& x, Value& s1, Value& s2, const Value& a1, const Value& a2,
                                              const Value& a3) noexcept
    {
        const Value d = x - s2;
        const Value band = a1 * s1 + a2 * d;
        const Value low = a3 * d + (a2 * s1 + s2);
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return low;
    }

    // The same step with each coefficient and the low-pass sum doubled, so
    // that the two doublings of the state update fold into the products: the
    // recursion loses an addition from its longest chain. It returns twice
    // the low-pass output. Doubling a float is exact, and so is rounding a
    // doubled product or sum, as long as nothing falls near the bottom of
    // float's range, where the grid stops scaling with the value: then the
    // states and outputs are the very floats step() gives. processSpan() runs
    // it only where that holds.
    template <typename Value>
    [[gnu::always_inline]] static Value stepDoubled (const Value& x, Value& s1, Value& s2, const Value& twiceA1,
                                                     const Value& twiceA2, const Value& twiceA3) noexcept
    {
        const Value d = x - s2;
        const Value twiceBand = twiceA1 * s1 + twiceA2 * d;
        const Value twiceLow = twiceA3 * d + (twiceA2 * s1 + (s2 + s2));
        s1 = twiceBand - s1;
        s2 = twiceLow - s2;
        return twiceLow;
    }

    // n low-pass outputs of x into y (not x itself), bit for bit those of n
    // calls to process().
    void processSpan (const float* x, float* y, int n) noexcept;

    double sampleRate = 44100.0;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;

private:
    // Field by field: a struct built in memory and compared whole would be
    // read back wider than it was written, which waits for the stores.
    template <typename Value>
    static bool sameBits (Value a, Value b) noexcept
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    // What the coefficients were last computed from.
    struct Settings
    {
        float cutoff, reso;
        double sampleRate;
    };
    Settings setFor {};
    bool coefficientsSet = false;
};
