// The span forms of the saw: a plain x86-64 build and builds for AVX2 and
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
// The saws go a row of voiceLanes phases at a time, lane l with increment
// dt[l]: the lanes of voices side by side, or one oscillator's successive
// phases with its increment in every lane.
constexpr int row = voiceLanes;
constexpr int maxSpan = 128;

// Above this increment nearly every row holds a phase near the wrap.
constexpr double correctedThroughoutFrom = 1.0 / 16.0;

using SawRow = void (*) (const double* phases, const double* dt, float* out, int n) noexcept;

[[gnu::always_inline]] inline void sawRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    for (int l = 0; l < n; ++l)
        out[l] = PolyBlepOsc::sawAt (phases[l], dt[l]);
}

// Only phases within dt of the wrap need the correction, whose division is
// the costliest step of the saw: the plain ramp is what sawAt gives every
// other phase (it subtracts a zero correction). So the ramp goes everywhere
// first, and the rows that hold a phase near the wrap are then rendered
// again by sawAt, branch free, out of line so that the compiler cannot fold
// them into the ramp's loop and divide for every phase. n is a whole number
// of rows, at most maxSpan.
[[gnu::always_inline]] inline void sawRows (const double* phases, const double* dt, float* out, int n,
                                            SawRow correctedRow) noexcept
{
    double lastUncorrected[row];
    bool throughout = false;
    for (int l = 0; l < row; ++l)
    {
        lastUncorrected[l] = 1.0 - dt[l];
        throughout |= dt[l] >= correctedThroughoutFrom;
    }

    if (throughout)
    {
        for (int start = 0; start < n; start += row)
            sawRow (phases + start, dt, out + start, row);
        return;
    }

    // One flag byte a phase, so a row's flags read as one word.
    static_assert (row == sizeof (std::uint64_t));
    alignas (8) unsigned char nearTheWrap[maxSpan];
    for (int start = 0; start < n; start += row)
        for (int l = 0; l < row; ++l)
        {
            const double t = phases[start + l];
            out[start + l] = (float) (2.0 * t - 1.0);
            nearTheWrap[start + l] = (t < dt[l]) | (t > lastUncorrected[l]);
        }

    for (int start = 0; start < n; start += row)
    {
        std::uint64_t flags;
        std::memcpy (&flags, nearTheWrap + start, sizeof flags);
        if (flags != 0)
            correctedRow (phases + start, dt, out + start, row);
    }
}

[[gnu::noinline]] void plainRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

void plainRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows (phases, dt, out, n, plainRow);
}

[[gnu::noinline]] QEL_AVX2_FMA_BUILD void wideRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

QEL_AVX2_FMA_BUILD void wideRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows (phases, dt, out, n, wideRow);
}

[[gnu::noinline]] QEL_AVX512_BUILD void widestRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

QEL_AVX512_BUILD void widestRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows (phases, dt, out, n, widestRow);
}

// Whole rows in spans the flags fit, then a last, shorter row.
void sawSpans (const double* phases, const double* dt, float* out, int n) noexcept
{
    const auto rows = forVectorPath (plainRows, wideRows, widestRows);
    const auto whole = n / row * row;
    for (int start = 0; start < whole; start += maxSpan)
        rows (phases + start, dt, out + start, std::min (maxSpan, whole - start));
    if (whole < n)
        forVectorPath (plainRow, wideRow, widestRow) (phases + whole, dt, out + whole, n - whole);
}
} // namespace

void sawsAt (const double* phases, double dt, float* out, int n) noexcept
{
    double dtInEveryLane[row];
    std::fill_n (dtInEveryLane, row, dt);
    sawSpans (phases, dtInEveryLane, out, n);
}

void sawRowsAt (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawSpans (phases, dt, out, n);
}
} // namespace qel::syn
