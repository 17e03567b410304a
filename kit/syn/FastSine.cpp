// The span form of fastSin: a plain x86-64 build, and builds for AVX2 and for
// AVX-512 that fuse the polynomial's multiply-adds, the same ones in both.
#include "kit/syn/FastSine.h"

#include "kit/syn/VectorPath.h"

namespace qel::syn
{
namespace
{
// Each build for arguments that are scaled first, and for arguments already
// in radians, which skip a multiplication by 1.
template <bool scaled>
[[gnu::always_inline]] inline double argument (double x, double scale) noexcept
{
    return scaled ? scale * x : x;
}

template <bool scaled>
void plainSines (const double* x, double scale, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastSin (argument<scaled> (x[i], scale));
}

// One loop for both fused builds below, inlined into each so that it
// vectorises for that build's instruction set.
template <bool scaled>
[[gnu::always_inline]] inline void fusedSineLoop (const double* x, double scale, double* out, int n) noexcept
{
    const auto fused = [] (double a, double b, double c) { return __builtin_fma (a, b, c); };
    for (int i = 0; i < n; ++i)
        out[i] = fastSinWith (argument<scaled> (x[i], scale), fused);
}

template <bool scaled>
QEL_AVX2_FMA_BUILD void fusedSines (const double* x, double scale, double* out, int n) noexcept
{
    fusedSineLoop<scaled> (x, scale, out, n);
}

template <bool scaled>
QEL_AVX512_BUILD void widestSines (const double* x, double scale, double* out, int n) noexcept
{
    fusedSineLoop<scaled> (x, scale, out, n);
}
} // namespace

void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    forVectorPath (plainSines<true>, fusedSines<true>, widestSines<true>) (x, scale, out, n);
}

void fastSines (const double* x, double* out, int n) noexcept
{
    forVectorPath (plainSines<false>, fusedSines<false>, widestSines<false>) (x, 1.0, out, n);
}
} // namespace qel::syn
