// Each engine's samples from its phases. Every sample needs only its own
// phases, so the same loops serve one voice's span of samples and rows of
// voices side by side. Inlined into each vector path's build.
#pragma once

#include "kit/syn/FastSine.h"
#include "plugin/voice/Voicing.h"

namespace EngineSpans
{
// The two detuned saws' average.
[[gnu::always_inline]] inline void va (const float* saw1, const float* saw2, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = (saw1[i] + saw2[i]) * 0.5f;
}

// The modulator's sine moves the carrier's phase. arguments and sines are
// scratch for count values each.
[[gnu::always_inline]] inline void fm (const double* carrier, const double* modulator, double* arguments,
                                       double* sines, float* out, int count) noexcept
{
    qel::syn::fastSines (modulator, Voicing::twoPi, sines, count);
    for (int i = 0; i < count; ++i)
        arguments[i] = Voicing::twoPi * carrier[i] + Voicing::fmIndex * sines[i];
    qel::syn::fastSines (arguments, sines, count);
    for (int i = 0; i < count; ++i)
        out[i] = (float) sines[i];
}

// Partial k's phases start at partials + k * stride, and sines is scratch
// for as many values.
[[gnu::always_inline]] inline void additive (const double* partials, int stride, double* sines, float* out,
                                             int count) noexcept
{
    using Voicing::partialGains;
    static_assert (Voicing::numPartials == 4);
    for (int k = 0; k < Voicing::numPartials; ++k)
        qel::syn::fastSines (partials + k * stride, Voicing::twoPi, sines + k * stride, count);
    for (int i = 0; i < count; ++i)
        out[i] = partialGains[0] * (float) sines[i] + partialGains[1] * (float) sines[stride + i]
               + partialGains[2] * (float) sines[2 * stride + i] + partialGains[3] * (float) sines[3 * stride + i];
}
} // namespace EngineSpans
