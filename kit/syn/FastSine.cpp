// The span form of fastSin: a plain x86-64 build, and builds for AVX2 and for
// AVX-512 that fuse the polynomial's multiply-adds, the same ones in both.
#include "kit/syn/FastSine.h"

#include "kit/syn/VectorPath.h"

namespace qel::syn
{
namespace
{
void plainSines (const double* x, double scale, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastSin (scale * x[i]);
}

// One loop for both fused builds below, inlined into each so that it
// vectorises for that build's instruction set.
[[gnu::always_inline]] inline void fusedSineLoop (const double* x, double scale, double* out, int n) noexcept
{
    const auto fused = [] (double a, double b, double c) { return __builtin_fma (a, b, c); };
    for (int i = 0; i < n; ++i)
        out[i] = fastSinWith (scale * x[i], fused);
}

QEL_AVX2_FMA_BUILD void fusedSines (const double* x, double scale, double* out, int n) noexcept
{
    fusedSineLoop (x, scale, out, n);
}

QEL_AVX512_BUILD void widestSines (const double* x, double scale, double* out, int n) noexcept
{
    fusedSineLoop (x, scale, out, n);
}
} // namespace

void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    forVectorPath (plainSines, fusedSines, widestSines) (x, scale, out, n);
}
} // namespace qel::syn
