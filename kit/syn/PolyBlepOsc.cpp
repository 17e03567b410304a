// The span forms of the saw: a plain x86-64 build and builds for AVX2 and
// AVX-512, all doing the same operations as sawAt, so all give its very
// samples.
#include "kit/syn/PolyBlepOsc.h"

#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qel::syn
{
namespace
{
// The row's phase l takes increment dt[l]: the caller's lanes repeated
// across the row.
constexpr int row = sawRowLength;
// A pass takes at most this many phases, the list of its rows near the wrap
// kept on the stack: spans of up to 512 phases, the longest the kit's
// callers hand over, go in one pass.
constexpr int maxSpan = 512;

// Above this increment nearly every row holds a phase near the wrap.
constexpr double correctedThroughoutFrom = 1.0 / 16.0;

// A row in one AVX-512 register, two AVX2 ones or four SSE2 ones.
using Row = double __attribute__ ((vector_size (row * sizeof (double))));
using FloatRow = float __attribute__ ((vector_size (row * sizeof (float))));

template <typename To, typename From>
[[gnu::always_inline]] inline void copyRow (To& to, const From& from) noexcept
{
    static_assert (sizeof to == sizeof from);
    std::memcpy (&to, &from, sizeof to);
}

// Whether any lane's phase lies within its increment of the wrap, where the
// saw needs its correction: phase < dt or phase > 1 - dt. Each build tests
// the whole row at once and reduces it to one flag.
using NearTheWrap = bool (*) (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept;

bool plainNearTheWrap (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept
{
    bool near = false;
    for (int l = 0; l < row; ++l)
        near |= (phase[l] < dt[l]) | (phase[l] > lastUncorrected[l]);
    return near;
}

#if defined(__GNUC__) && defined(__x86_64__)
QEL_AVX2_FMA_BUILD inline bool wideNearTheWrap (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept
{
    __m256d t[2], low[2], high[2];
    copyRow (t, phase);
    copyRow (low, dt);
    copyRow (high, lastUncorrected);
    __m256d near = _mm256_setzero_pd();
    for (int h = 0; h < 2; ++h)
        near = _mm256_or_pd (near, _mm256_or_pd (_mm256_cmp_pd (t[h], low[h], _CMP_LT_OQ),
                                                 _mm256_cmp_pd (t[h], high[h], _CMP_GT_OQ)));
    return _mm256_movemask_pd (near) != 0;
}

QEL_AVX512_BUILD inline bool widestNearTheWrap (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept
{
    __m512d t, low, high;
    copyRow (t, phase);
    copyRow (low, dt);
    copyRow (high, lastUncorrected);
    return (_mm512_cmp_pd_mask (t, low, _CMP_LT_OQ) | _mm512_cmp_pd_mask (t, high, _CMP_GT_OQ)) != 0;
}
#else
bool wideNearTheWrap (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept
{
    return plainNearTheWrap (phase, dt, lastUncorrected);
}

bool widestNearTheWrap (const Row& phase, const Row& dt, const Row& lastUncorrected) noexcept
{
    return plainNearTheWrap (phase, dt, lastUncorrected);
}
#endif

using SawRow = void (*) (const double* phases, const double* dt, float* out, int n) noexcept;

[[gnu::always_inline]] inline void sawRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    for (int l = 0; l < n; ++l)
        out[l] = PolyBlepOsc::sawAt (phases[l], dt[l]);
}

// Only phases within dt of the wrap need the correction, whose division is
// the costliest step of the saw: the plain ramp is what sawAt gives every
// other phase (it subtracts a zero correction). So the ramp goes everywhere
// first, noting the rows that hold a phase near the wrap without a branch,
// and those rows are then rendered again by sawAt, branch free, out of line
// so that the compiler cannot fold them into the ramp's loop and divide for
// every phase. n is a whole number of rows, at most maxSpan.
template <NearTheWrap nearTheWrap>
[[gnu::always_inline]] inline void sawRows (const double* phases, const double* dt, float* out, int n,
                                            SawRow correctedRow) noexcept
{
    bool throughout = false;
    for (int l = 0; l < row; ++l)
        throughout |= dt[l] >= correctedThroughoutFrom;

    if (throughout)
    {
        for (int start = 0; start < n; start += row)
            sawRow (phases + start, dt, out + start, row);
        return;
    }

    Row dtRow;
    std::memcpy (&dtRow, dt, sizeof dtRow);
    const Row lastUncorrected = 1.0 - dtRow;
    int nearRows[maxSpan / row];
    int numNear = 0;
    for (int start = 0; start < n; start += row)
    {
        Row t;
        std::memcpy (&t, phases + start, sizeof t);
        const auto ramp = __builtin_convertvector (2.0 * t - 1.0, FloatRow);
        std::memcpy (out + start, &ramp, sizeof ramp);
        nearRows[numNear] = start;
        numNear += nearTheWrap (t, dtRow, lastUncorrected) ? 1 : 0;
    }

    for (int i = 0; i < numNear; ++i)
        correctedRow (phases + nearRows[i], dt, out + nearRows[i], row);
}

[[gnu::noinline]] void plainRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

void plainRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows<plainNearTheWrap> (phases, dt, out, n, plainRow);
}

[[gnu::noinline]] QEL_AVX2_FMA_BUILD void wideRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

QEL_AVX2_FMA_BUILD void wideRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows<wideNearTheWrap> (phases, dt, out, n, wideRow);
}

[[gnu::noinline]] QEL_AVX512_BUILD void widestRow (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRow (phases, dt, out, n);
}

QEL_AVX512_BUILD void widestRows (const double* phases, const double* dt, float* out, int n) noexcept
{
    sawRows<widestNearTheWrap> (phases, dt, out, n, widestRow);
}

// Whole rows in spans whose row list fits, then a last, shorter row.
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

void sawsAt (const double* phases, const double* dt, int lanes, float* out, int n) noexcept
{
    // Lane after lane, without a division or a call: this runs for every span.
    double dtRow[row];
    for (int l = 0, lane = 0; l < row; ++l, lane = lane + 1 == lanes ? 0 : lane + 1)
        dtRow[l] = dt[lane];
    sawSpans (phases, dtRow, out, n);
}
} // namespace qel::syn
