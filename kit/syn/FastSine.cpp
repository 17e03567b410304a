// The span form of fastSin: a plain x86-64 build and one that fuses the
// polynomial's multiply-adds with AVX2 and FMA.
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

QEL_AVX2_FMA_BUILD void fusedSines (const double* x, double scale, double* out, int n) noexcept
{
    const auto fused = [] (double a, double b, double c) { return __builtin_fma (a, b, c); };
    for (int i = 0; i < n; ++i)
        out[i] = fastSinWith (scale * x[i], fused);
}
} // namespace

void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    forVectorPath (plainSines, fusedSines) (x, scale, out, n);
}
} // namespace qel::syn
