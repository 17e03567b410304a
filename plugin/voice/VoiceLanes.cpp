// The lane stage's kernel, built for plain x86-64 and for AVX2; the build
// never fuses a multiply and an add, so both round as the scalar voice does.

// GCC warns that a function taking eight-float vectors would be called
// differently with and without AVX; every such function here is inlined
// into one build, so no call ever crosses between them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "plugin/voice/VoiceLanes.h"

#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// Four lanes for the plain build's SSE registers, eight for AVX2's.
using Lanes4 = float __attribute__ ((vector_size (4 * sizeof (float))));
using Lanes8 = float __attribute__ ((vector_size (8 * sizeof (float))));

template <typename Lanes, typename Value>
[[gnu::always_inline]] inline void load (Lanes& to, const Value* from) noexcept
{
    std::memcpy (&to, from, sizeof to);
}

template <typename Lanes>
[[gnu::always_inline]] inline void store (float* to, const Lanes& from) noexcept
{
    std::memcpy (to, &from, sizeof from);
}

// A square block turned over: rows[j] holds sample j of every lane,
// byLane[l] every sample of lane l. In steps of shuffles within and then
// across the halves, each one instruction of the build's own width.
[[gnu::always_inline]] inline void transpose (const Lanes4 (&rows)[4], Lanes4 (&byLane)[4]) noexcept
{
    using Mask = int __attribute__ ((vector_size (4 * sizeof (int))));
    constexpr Mask lowPairs { 0, 4, 1, 5 }, highPairs { 2, 6, 3, 7 };
    constexpr Mask lowHalves { 0, 1, 4, 5 }, highHalves { 2, 3, 6, 7 };

    const Lanes4 pairs[4] { __builtin_shuffle (rows[0], rows[1], lowPairs), __builtin_shuffle (rows[0], rows[1], highPairs),
                            __builtin_shuffle (rows[2], rows[3], lowPairs), __builtin_shuffle (rows[2], rows[3], highPairs) };
    byLane[0] = __builtin_shuffle (pairs[0], pairs[2], lowHalves);
    byLane[1] = __builtin_shuffle (pairs[0], pairs[2], highHalves);
    byLane[2] = __builtin_shuffle (pairs[1], pairs[3], lowHalves);
    byLane[3] = __builtin_shuffle (pairs[1], pairs[3], highHalves);
}

[[gnu::always_inline]] inline void transpose (const Lanes8 (&rows)[8], Lanes8 (&byLane)[8]) noexcept
{
    using Mask = int __attribute__ ((vector_size (8 * sizeof (int))));
    constexpr Mask lowPairs { 0, 8, 1, 9, 4, 12, 5, 13 }, highPairs { 2, 10, 3, 11, 6, 14, 7, 15 };
    constexpr Mask lowQuads { 0, 1, 8, 9, 4, 5, 12, 13 }, highQuads { 2, 3, 10, 11, 6, 7, 14, 15 };
    constexpr Mask lowHalves { 0, 1, 2, 3, 8, 9, 10, 11 }, highHalves { 4, 5, 6, 7, 12, 13, 14, 15 };

    Lanes8 pairs[8], quads[8];
    for (int r = 0; r < 8; r += 2)
    {
        pairs[r] = __builtin_shuffle (rows[r], rows[r + 1], lowPairs);
        pairs[r + 1] = __builtin_shuffle (rows[r], rows[r + 1], highPairs);
    }
    for (int r = 0; r < 8; r += 4)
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

// One loop for both builds below, inlined into each so that it takes that
// build's instruction set and width: the eight lanes as one vector or as
// groups of four. A block of as many samples as a vector has lanes turns over
// in one transpose a group, and while its recursion runs, the previous
// block's sums fill the wait between its steps.
template <typename Lanes>
[[gnu::always_inline]] inline void processLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    constexpr std::size_t groupSize = sizeof (Lanes) / sizeof (float);
    constexpr std::size_t groups = VoiceLanes::maxLanes / groupSize;
    constexpr int width = (int) groupSize;

    // Comparing lanes gives ints as many and as wide: sample indices.
    using Indices = decltype (Lanes {} < Lanes {});
    SvfLowpassCore<Lanes> filter[groups];
    Lanes velocityGain[groups], heldLevel[groups];
    Indices heldFrom[groups];
    for (std::size_t g = 0; g < groups; ++g)
    {
        filter[g] = SvfLowpassCore<Lanes>::inLanes (lanes.filters + g * groupSize, width);
        load (velocityGain[g], lanes.velocityGain + g * groupSize);
        load (heldLevel[g], lanes.heldLevel + g * groupSize);
        load (heldFrom[g], lanes.heldFrom + g * groupSize);
    }

    for (int block = 0; block < n; block += width)
    {
        const auto m = std::min (width, n - block);
        Lanes rows[groups][groupSize], byLane[groups][groupSize];
        for (std::size_t g = 0; g < groups; ++g)
            for (int j = m; j < width; ++j)
                rows[g][j] = Lanes {};
        for (int j = 0; j < m; ++j)
            for (std::size_t g = 0; g < groups; ++g)
            {
                Lanes blended, envelope;
                load (blended, lanes.blended[block + j] + g * groupSize);
                load (envelope, lanes.envelope[block + j] + g * groupSize);
                const Indices sample = Indices {} + (block + j);
                envelope = sample >= heldFrom[g] ? heldLevel[g] : envelope;
                rows[g][j] = VoiceLanes::voiceSample (blended, envelope, velocityGain[g], filter[g]);
            }
        for (std::size_t g = 0; g < groups; ++g)
            transpose (rows[g], byLane[g]);

        // Lane after lane, so each sample sums in the voices' order.
        for (auto* channel : { left, right })
        {
            if (channel == nullptr)
                continue;

            auto* out = channel + block;
            if (m == width)
            {
                Lanes sum;
                load (sum, out);
                for (int lane = 0; lane < lanes.count; ++lane)
                    sum += byLane[lane / width][lane % width];
                store (out, sum);
                continue;
            }
            for (int j = 0; j < m; ++j)
                for (int lane = 0; lane < lanes.count; ++lane)
                    out[j] += byLane[lane / width][lane % width][j];
        }
    }

    for (std::size_t g = 0; g < groups; ++g)
        filter[g].storeStates (lanes.filters + g * groupSize, width);
}

void plainProcessLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    processLanes<Lanes4> (lanes, left, right, n);
}

QEL_AVX2_FMA_BUILD void wideProcessLanes (VoiceLanes& lanes, float* left, float* right, int n) noexcept
{
    processLanes<Lanes8> (lanes, left, right, n);
}
} // namespace

void VoiceLanes::clearLane (int lane) noexcept
{
    filters[lane] = nullptr;
    velocityGain[lane] = 0.0f;
    heldFrom[lane] = 0;
    heldLevel[lane] = 0.0f;
}

void VoiceLanes::process (float* left, float* right, int n) noexcept
{
    qel::syn::forVectorPath (plainProcessLanes, wideProcessLanes) (*this, left, right, n);
}
