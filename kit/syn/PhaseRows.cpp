// Rows of phases, one lane a voice, stepped as vectors of the row's width.
#include "kit/syn/PhaseRows.h"

#include "kit/syn/VectorPath.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qel::syn
{
namespace
{
// Spans of at most this many steps are taken at once, so a row without out
// can write to scratch, which costs less than a branch. The scratch holds
// every lane of each step (8 KB for rows of eight), so the spans are shorter
// than a group's of phases, while long enough that a span's end, a
// mispredicted loop exit and its targets' setup, stays rare.
constexpr int spanLength = 128;

// A row of lanes doubles, one type for each width built: for eight lanes an
// AVX-512 register, two AVX2 ones or four SSE2 ones. (A vector's size cannot
// follow a template parameter.)
template <int lanes>
struct RowOf;

template <>
struct RowOf<4>
{
    using Type = double __attribute__ ((vector_size (4 * sizeof (double))));
};

template <>
struct RowOf<8>
{
    using Type = double __attribute__ ((vector_size (8 * sizeof (double))));
};

// advancedPhase on every lane of a row. Subtracting 0 leaves a value as it
// is, so subtracting 1 only where the sum wraps gives the same values, in
// one masked subtraction where the processor has them.
template <typename Row>
[[gnu::always_inline]] inline void advanceRow (Row& phase, const Row& increment) noexcept
{
    const Row one = Row {} + 1.0;
    const Row advanced = phase + increment;
    phase = advanced >= one ? advanced - one : advanced;
}

// Copies through a temporary, so that the row copied to never has its
// address taken and can stay in registers.
template <typename Row>
[[gnu::always_inline]] inline void loadRow (Row& to, const double* from) noexcept
{
    Row row;
    std::memcpy (&row, from, sizeof row);
    to = row;
}

template <typename Row>
[[gnu::always_inline]] inline void storeRow (double* to, const Row& from) noexcept
{
    const Row row = from;
    std::memcpy (to, &row, sizeof row);
}

// The rows held in registers for the whole call, which needs their number
// known when compiling; a row without out stores to scratch, which costs
// less than a branch. advance takes each row a step.
template <int lanes, std::size_t count, typename Advance>
[[gnu::always_inline]] inline void stepRows (const PhaseRow* rows, int n, Advance advance) noexcept
{
    using Row = typename RowOf<lanes>::Type;
    alignas (64) double scratch[(std::size_t) (spanLength * lanes)];
    Row phase[count], increment[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        loadRow (phase[k], rows[k].phase);
        loadRow (increment[k], rows[k].increment);
    }

    for (int start = 0; start < n; start += spanLength)
    {
        const int length = n - start < spanLength ? n - start : spanLength;
        double* target[count];
        for (std::size_t k = 0; k < count; ++k)
            target[k] = rows[k].out != nullptr ? rows[k].out + start * lanes : scratch;
        for (int j = 0; j < length; ++j)
            for (std::size_t k = 0; k < count; ++k)
            {
                storeRow (target[k] + j * lanes, phase[k]);
                advance (phase[k], increment[k]);
            }
    }

    for (std::size_t k = 0; k < count; ++k)
        storeRow (rows[k].phase, phase[k]);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Whether every lane's phase lies in [0, 1) and its increment in [0, 1):
// then every sum lies in [0, 2), and stays so step after step.
QEL_AVX512_BUILD inline bool withinOneCycle (const PhaseRow* rows, std::size_t count) noexcept
{
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd (1.0);
    __mmask8 inside = 0xff;
    for (std::size_t k = 0; k < count; ++k)
        for (const double* values : { static_cast<const double*> (rows[k].phase), rows[k].increment })
        {
            const __m512d v = _mm512_loadu_pd (values);
            inside &= _mm512_cmp_pd_mask (v, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask (v, one, _CMP_LT_OQ);
        }
    return inside == 0xff;
}

// advanceRow for sums in [0, 2), in one instruction less: a sum less its
// whole part, rounded towards zero, is the sum itself below 1 and the sum
// less 1 from 1 on, both exact, and an exact 1 leaves +0 as the
// subtraction does.
template <typename Row>
QEL_AVX512_BUILD inline void advanceRowWithinOneCycle (Row& phase, const Row& increment) noexcept
{
    constexpr int lessWholePartTowardsZero = 0x0b; // no fraction bits kept, truncating, no precision flag
    const Row advanced = phase + increment;
    __m512d sum;
    std::memcpy (&sum, &advanced, sizeof sum);
    const __m512d reduced = _mm512_reduce_pd (sum, lessWholePartTowardsZero);
    Row result;
    std::memcpy (&result, &reduced, sizeof result);
    phase = result;
}
#endif

// Every path's build steps the rows alike; only a row of eight fills an
// AVX-512 register, where rows within one cycle save an instruction a step.
template <int lanes, std::size_t count>
struct StepRows
{
    template <VectorPath path>
    [[gnu::always_inline]] static void run (const PhaseRow* rows, int n) noexcept
    {
        using Row = typename RowOf<lanes>::Type;
#if defined(__GNUC__) && defined(__x86_64__)
        if constexpr (path == VectorPath::avx512 && sizeof (Row) == sizeof (__m512d))
            if (withinOneCycle (rows, count))
            {
                stepRows<lanes, count> (rows, n, advanceRowWithinOneCycle<Row>);
                return;
            }
#endif
        stepRows<lanes, count> (rows, n, advanceRow<Row>);
    }
};

using RowStepper = void (*) (const PhaseRow*, int) noexcept;

// rowSteppers<lanes>[k] steps k + 1 rows on the path the kernels take.
template <int lanes, std::size_t... counts>
constexpr std::array<RowStepper, sizeof... (counts)> rowSteppersFor (std::index_sequence<counts...>)
{
    return { &VectorPathBuilds<StepRows<lanes, counts + 1>, void (const PhaseRow*, int)>::onPath... };
}

template <int lanes>
constexpr auto rowSteppers = rowSteppersFor<lanes> (std::make_index_sequence<(std::size_t) maxPhaseRows>());
} // namespace

template <int lanes>
void advanceRows (const PhaseRow* rows, int count, int n) noexcept
{
    if (count <= 0)
        return;

    rowSteppers<lanes>[(std::size_t) count - 1](rows, n);
}

template void advanceRows<4> (const PhaseRow*, int, int) noexcept;
template void advanceRows<8> (const PhaseRow*, int, int) noexcept;
} // namespace qel::syn
