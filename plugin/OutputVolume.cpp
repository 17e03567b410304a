// The settled output volume with its peak, built for plain x86-64, AVX2 and
// AVX-512; each product is the same single multiplication in every build.

// GCC warns that a function taking eight-float vectors would be called
// differently with and without AVX; the loop below is inlined into each
// build, so no call ever crosses between them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "plugin/OutputVolume.h"

#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Eight products at a time with eight running peaks, so the peaks never wait
// on a pass of stores before them.
[[gnu::always_inline]] inline float applyAndPeakLoop (float* samples, float gain, int n) noexcept
{
    constexpr int width = 8;
    using Floats = float __attribute__ ((vector_size (width * sizeof (float))));

    Floats peaks {};
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Floats x;
        std::memcpy (&x, samples + i, sizeof x);
        x = x * gain;
        std::memcpy (samples + i, &x, sizeof x);
        const Floats magnitude = x < 0.0f ? -x : x;
        peaks = magnitude > peaks ? magnitude : peaks;
    }

    float peak = 0.0f;
    for (int k = 0; k < width; ++k)
        peak = std::max (peak, peaks[k]);
    for (; i < n; ++i)
    {
        samples[i] *= gain;
        peak = std::max (peak, std::abs (samples[i]));
    }
    return peak;
}

float plainApplyAndPeak (float* samples, float gain, int n) noexcept
{
    return applyAndPeakLoop (samples, gain, n);
}

QEL_AVX2_FMA_BUILD float wideApplyAndPeak (float* samples, float gain, int n) noexcept
{
    return applyAndPeakLoop (samples, gain, n);
}
} // namespace

float OutputVolume::applyAndPeak (float* samples, float gain, int n) noexcept
{
    return qel::syn::forVectorPath (plainApplyAndPeak, wideApplyAndPeak) (samples, gain, n);
}
