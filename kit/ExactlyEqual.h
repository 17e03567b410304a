// Exact floating-point equality, for the places that mean it: a value compared
// with one it was copied from or set to, never the result of fresh arithmetic.
#pragma once

namespace qel
{
template <typename Float>
constexpr bool exactlyEqual (Float a, Float b) noexcept
{
#if defined(__GNUC__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return a == b;
#if defined(__GNUC__)
    #pragma GCC diagnostic pop
#endif
}
} // namespace qel
