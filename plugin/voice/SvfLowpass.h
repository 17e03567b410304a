// The voice's resonant low-pass: a two-pole state-variable filter in
// trapezoidal form, of which only the low-pass output is used.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

// The filter's coefficients, its state and its step over one sample type: a
// float for one filter, or a vector of floats for filters side by side in
// lanes, one voice a lane. The same operations run in the same order either
// way, so each lane rounds as the filter alone does; and a voice's filter
// keeps this one form whether it renders alone or in lanes.
template <typename Value>
struct SvfLowpassCore
{
    Value a1 {}, a2 {}, a3 {};
    // The two integrators' states.
    Value s1 {}, s2 {};

    [[gnu::always_inline]] Value step (const Value& x) noexcept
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
    // states and outputs are the very floats step() gives.
    // SvfLowpass::processSpan() runs it only where that holds.
    [[gnu::always_inline]] Value stepDoubled (const Value& x, const Value& twiceA1, const Value& twiceA2,
                                              const Value& twiceA3) noexcept
    {
        const Value d = x - s2;
        const Value twiceBand = twiceA1 * s1 + twiceA2 * d;
        const Value twiceLow = twiceA3 * d + (twiceA2 * s1 + (s2 + s2));
        s1 = twiceBand - s1;
        s2 = twiceLow - s2;
        return twiceLow;
    }

    // Filters side by side from one filter a lane (a null lane stays silent),
    // and their states back: a voice's filter goes into the lanes and
    // returns without any other code naming its fields.
    template <typename Filter>
    static SvfLowpassCore inLanes (const Filter* const* filters, int numLanes) noexcept
    {
        SvfLowpassCore lanes;
        for (int l = 0; l < numLanes; ++l)
            if (const auto* filter = filters[l])
            {
                lanes.a1[l] = filter->a1;
                lanes.a2[l] = filter->a2;
                lanes.a3[l] = filter->a3;
                lanes.s1[l] = filter->s1;
                lanes.s2[l] = filter->s2;
            }
        return lanes;
    }

    template <typename Filter>
    void storeStates (Filter* const* filters, int numLanes) const noexcept
    {
        for (int l = 0; l < numLanes; ++l)
            if (auto* filter = filters[l])
            {
                filter->s1 = s1[l];
                filter->s2 = s2[l];
            }
    }
};

struct SvfLowpass : SvfLowpassCore<float>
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

    float process (float x) noexcept { return step (x); }

    void clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    // n low-pass outputs of x into y (not x itself), bit for bit those of n
    // calls to process().
    void processSpan (const float* x, float* y, int n) noexcept;

    double sampleRate = 44100.0;
    float g = 0.0f, k = 1.0f;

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
