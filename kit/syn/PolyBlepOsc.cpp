// The span form of the saw: a plain x86-64 build and builds for AVX2 and
// AVX-512, all doing the same operations as sawAt, so all give its very
// samples.
#include "kit/syn/PolyBlepOsc.h"

#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qel::syn
{
namespace
{
constexpr int block = 8;
constexpr int maxSpan = 128;

// Above this increment nearly every block holds a phase near the wrap.
constexpr double correctedThroughoutFrom = 1.0 / 16.0;

using SawBlock = void (*) (const double* phases, double dt, float* out, int n) noexcept;

inline void sawsThroughout (const double* phases, double dt, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = PolyBlepOsc::sawAt (phases[i], dt);
}

// Only phases within dt of the wrap need the correction, whose division is
// the costliest step of the saw: the plain ramp is what sawAt gives every
// other phase (it subtracts a zero correction). So the ramp goes everywhere
// first, and the blocks that hold a phase near the wrap are then rendered
// again by sawAt, branch free, out of line so that the compiler cannot fold
// them into the ramp's loop and divide for every phase.
inline void saws (const double* phases, double dt, float* out, int n, SawBlock correctedBlock) noexcept
{
    if (dt >= correctedThroughoutFrom)
    {
        sawsThroughout (phases, dt, out, n);
        return;
    }

    // One flag byte a phase, so eight of them read as one word.
    alignas (8) unsigned char nearTheWrap[maxSpan];
    const double lastUncorrected = 1.0 - dt;
    for (int i = 0; i < n; ++i)
    {
        out[i] = (float) (2.0 * phases[i] - 1.0);
        nearTheWrap[i] = (phases[i] < dt) | (phases[i] > lastUncorrected);
    }
    std::fill (nearTheWrap + n, nearTheWrap + (n + block - 1) / block * block, 0);

    for (int start = 0; start < n; start += block)
    {
        std::uint64_t flags;
        std::memcpy (&flags, nearTheWrap + start, sizeof flags);
        if (flags != 0)
            correctedBlock (phases + start, dt, out + start, std::min (block, n - start));
    }
}

[[gnu::noinline]] void plainBlock (const double* phases, double dt, float* out, int n) noexcept
{
    sawsThroughout (phases, dt, out, n);
}

void plainSaws (const double* phases, double dt, float* out, int n) noexcept
{
    saws (phases, dt, out, n, plainBlock);
}

[[gnu::noinline]] QEL_AVX2_FMA_BUILD void wideBlock (const double* phases, double dt, float* out, int n) noexcept
{
    sawsThroughout (phases, dt, out, n);
}

QEL_AVX2_FMA_BUILD void wideSaws (const double* phases, double dt, float* out, int n) noexcept
{
    saws (phases, dt, out, n, wideBlock);
}

[[gnu::noinline]] QEL_AVX512_BUILD void widestBlock (const double* phases, double dt, float* out, int n) noexcept
{
    sawsThroughout (phases, dt, out, n);
}

QEL_AVX512_BUILD void widestSaws (const double* phases, double dt, float* out, int n) noexcept
{
    saws (phases, dt, out, n, widestBlock);
}
} // namespace

void sawsAt (const double* phases, double dt, float* out, int n) noexcept
{
    const auto kernel = forVectorPath (plainSaws, wideSaws, widestSaws);
    for (int start = 0; start < n; start += maxSpan)
        kernel (phases + start, dt, out + start, std::min (maxSpan, n - start));
}
} // namespace qel::syn
