// The lane stage's kernel, built for plain x86-64 and for AVX2; the build
// never fuses a multiply and an add, so both round as the scalar voice does.

// GCC warns that a function taking eight-float vectors would be called
// differently with and without AVX; every such function here is inlined
// into one build, so no call ever crosses between them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "plugin/voice/VoiceLanes.h"

#include "kit/syn/VectorPath.h"

#include <cstring>

namespace
{
// One float per voice; the plain build runs it as two SSE halves.
using Lanes = float __attribute__ ((vector_size (VoiceLanes::maxLanes * sizeof (float))));

[[gnu::always_inline]] inline void load (Lanes& to, const float* from) noexcept
{
    std::memcpy (&to, from, sizeof to);
}

[[gnu::always_inline]] inline void store (float* to, const Lanes& from) noexcept
{
    std::memcpy (to, &from, sizeof from);
}

// One loop for both builds below, inlined into each so that it takes that
// build's instruction set.
[[gnu::always_inline]] inline void processLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    Lanes a1, a2, a3, velocityGain, s1, s2;
    load (a1, lanes.a1);
    load (a2, lanes.a2);
    load (a3, lanes.a3);
    load (velocityGain, lanes.velocityGain);
    load (s1, lanes.s1);
    load (s2, lanes.s2);

    for (int j = 0; j < n; ++j)
    {
        Lanes blended, envelope;
        load (blended, lanes.blended[j]);
        load (envelope, lanes.envelope[j]);
        store (lanes.output[j], VoiceLanes::voiceSample (blended, envelope, velocityGain, a1, a2, a3, s1, s2));
    }

    store (lanes.s1, s1);
    store (lanes.s2, s2);

    for (auto* channel : { left, right })
        if (channel != nullptr)
            for (int lane = 0; lane < lanes.count; ++lane)
                for (int j = 0; j < n; ++j)
                    channel[j] += lanes.output[j][lane];
}

void plainProcessLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    processLanes (lanes, left, right, n);
}

QEL_AVX2_FMA_BUILD void wideProcessLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    processLanes (lanes, left, right, n);
}
} // namespace

void VoiceLanes::clearLane (int lane) noexcept
{
    a1[lane] = a2[lane] = a3[lane] = 0.0f;
    s1[lane] = s2[lane] = 0.0f;
    velocityGain[lane] = 0.0f;
}

void VoiceLanes::process (float* left, float* right, int n) noexcept
{
    qel::syn::forVectorPath (plainProcessLanes, wideProcessLanes) (*this, left, right, n);
}
