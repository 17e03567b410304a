// The lane stage's kernel, built for plain x86-64 and for AVX2; the build
// never fuses a multiply and an add, so both round as the scalar voice does.

// GCC warns that a function taking eight-float vectors would be called
// differently with and without AVX; every such function here is inlined
// into one build, so no call ever crosses between them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "plugin/voice/VoiceLanes.h"

#include "kit/syn/VectorPath.h"

#include <algorithm>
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

// An 8 by 8 block turned over: rows[j] holds sample j of every lane,
// byLane[l] every sample of lane l. In three steps of shuffles within and
// then across the halves, which the AVX2 build does in single instructions.
[[gnu::always_inline]] inline void transpose (const Lanes (&rows)[VoiceLanes::maxLanes],
                                              Lanes (&byLane)[VoiceLanes::maxLanes]) noexcept
{
    using Mask = int __attribute__ ((vector_size (VoiceLanes::maxLanes * sizeof (int))));
    constexpr Mask lowPairs { 0, 8, 1, 9, 4, 12, 5, 13 }, highPairs { 2, 10, 3, 11, 6, 14, 7, 15 };
    constexpr Mask lowQuads { 0, 1, 8, 9, 4, 5, 12, 13 }, highQuads { 2, 3, 10, 11, 6, 7, 14, 15 };
    constexpr Mask lowHalves { 0, 1, 2, 3, 8, 9, 10, 11 }, highHalves { 4, 5, 6, 7, 12, 13, 14, 15 };

    Lanes pairs[VoiceLanes::maxLanes], quads[VoiceLanes::maxLanes];
    for (int r = 0; r < VoiceLanes::maxLanes; r += 2)
    {
        pairs[r] = __builtin_shuffle (rows[r], rows[r + 1], lowPairs);
        pairs[r + 1] = __builtin_shuffle (rows[r], rows[r + 1], highPairs);
    }
    for (int r = 0; r < VoiceLanes::maxLanes; r += 4)
        for (int k = 0; k < 2; ++k)
        {
            quads[r + 2 * k] = __builtin_shuffle (pairs[r + k], pairs[r + k + 2], lowQuads);
            quads[r + 2 * k + 1] = __builtin_shuffle (pairs[r + k], pairs[r + k + 2], highQuads);
        }
    for (int l = 0; l < 4; ++l)
    {
        byLane[l] = __builtin_shuffle (quads[l], quads[l + 4], lowHalves);
        byLane[l + 4] = __builtin_shuffle (quads[l], quads[l + 4], highHalves);
    }
}

// Adds m <= 8 samples of lanes 0 to count - 1, lane after lane.
[[gnu::always_inline]] inline void addLanes (float* channel, const Lanes (&byLane)[VoiceLanes::maxLanes], int count,
                                             int m) noexcept
{
    if (m == VoiceLanes::maxLanes)
    {
        Lanes sum;
        load (sum, channel);
        for (int lane = 0; lane < count; ++lane)
            sum += byLane[lane];
        store (channel, sum);
        return;
    }

    for (int j = 0; j < m; ++j)
        for (int lane = 0; lane < count; ++lane)
            channel[j] += byLane[lane][j];
}

// One loop for both builds below, inlined into each so that it takes that
// build's instruction set. Eight samples at a time: while one block's
// recursion runs, the previous block's sums fill the wait between its steps.
[[gnu::always_inline]] inline void processLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    Lanes a1, a2, a3, velocityGain, s1, s2;
    load (a1, lanes.a1);
    load (a2, lanes.a2);
    load (a3, lanes.a3);
    load (velocityGain, lanes.velocityGain);
    load (s1, lanes.s1);
    load (s2, lanes.s2);

    // Square blocks, so that one transpose turns a block over.
    constexpr int blockSize = VoiceLanes::maxLanes;
    for (int block = 0; block < n; block += blockSize)
    {
        const auto m = std::min (blockSize, n - block);
        Lanes rows[blockSize], byLane[blockSize];
        for (int j = m; j < blockSize; ++j)
            rows[j] = Lanes {};
        for (int j = 0; j < m; ++j)
        {
            Lanes blended, envelope;
            load (blended, lanes.blended[block + j]);
            load (envelope, lanes.envelope[block + j]);
            rows[j] = VoiceLanes::voiceSample (blended, envelope, velocityGain, a1, a2, a3, s1, s2);
        }

        transpose (rows, byLane);
        for (auto* channel : { left, right })
            if (channel != nullptr)
                addLanes (channel + block, byLane, lanes.count, m);
    }

    store (lanes.s1, s1);
    store (lanes.s2, s2);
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
