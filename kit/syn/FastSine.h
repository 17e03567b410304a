// A double-precision sine from a polynomial: within 1e-11 of the library
// sine for the arguments the voices use (|x| below a few thousand), branch
// free, so whole spans of arguments vectorise.
#pragma once

#include <cmath>

namespace qel::syn
{
// madd (a, b, c) is a * b + c: plain, or fused where the processor has it.
template <typename MultiplyAdd>
inline double fastSinWith (double x, MultiplyAdd madd) noexcept
{
    constexpr double inverseTwoPi = 0.15915494309189535;
    // 2π and π split into the nearest double and its remainder, so the range
    // reduction keeps full precision.
    constexpr double twoPiHigh = 6.283185307179586232;
    constexpr double twoPiLow = 2.4492935982947064e-16;
    constexpr double piHigh = 3.141592653589793116;
    constexpr double piLow = 1.2246467991473532e-16;
    constexpr double halfPi = 1.5707963267948966;
    // Adding and subtracting 1.5 * 2^52 rounds to the nearest integer.
    constexpr double roundingShift = 6755399441055744.0;

    const double turns = madd (x, inverseTwoPi, roundingShift) - roundingShift;
    double r = madd (-turns, twoPiLow, madd (-turns, twoPiHigh, x)); // now in [-π, π]

    // sin(r) = sin(±π - r) folds the outer quarters onto [-π/2, π/2].
    const double towardsPi = (std::copysign (piHigh, r) - r) + std::copysign (piLow, r);
    r = std::abs (r) > halfPi ? towardsPi : r;

    // Taylor series to r^15: the first omitted term is below 7e-12 at π/2,
    // a hundred thousand times finer than a float's resolution.
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;         // -1/15!
    p = madd (p, r2, 1.0 / 6227020800.0);      //  1/13!
    p = madd (p, r2, -1.0 / 39916800.0);       // -1/11!
    p = madd (p, r2, 1.0 / 362880.0);          //  1/9!
    p = madd (p, r2, -1.0 / 5040.0);           // -1/7!
    p = madd (p, r2, 1.0 / 120.0);             //  1/5!
    p = madd (p, r2, -1.0 / 6.0);              // -1/3!
    return madd (r * r2, p, r);
}

inline double fastSin (double x) noexcept
{
    return fastSinWith (x, [] (double a, double b, double c) { return a * b + c; });
}

// out[i] = fastSin (scale * x[i]) for n values, on the widest vector unit
// the processor offers. Where it has fused multiply-adds the polynomial uses
// them: a result then differs from fastSin's by an ulp of a double at most,
// far below a float's resolution.
void fastSines (const double* x, double scale, double* out, int n) noexcept;

// The same for arguments already in radians: out[i] = fastSin (x[i]).
void fastSines (const double* x, double* out, int n) noexcept;
} // namespace qel::syn
