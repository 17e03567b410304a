// The span form of fastSin: one build for plain x86-64 and one for
// processors with AVX2 and fused multiply-adds, chosen once at run time.
#include "kit/syn/FastSine.h"

namespace qel::syn
{
namespace
{
void plainSines (const double* x, double scale, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastSin (scale * x[i]);
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__ ((target ("avx2,fma"))) void fusedSines (const double* x, double scale, double* out, int n) noexcept
{
    const auto fused = [] (double a, double b, double c) { return __builtin_fma (a, b, c); };
    for (int i = 0; i < n; ++i)
        out[i] = fastSinWith (scale * x[i], fused);
}

using Sines = void (*) (const double*, double, double*, int) noexcept;

Sines sinesForThisProcessor() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? fusedSines : plainSines;
}

// Chosen while the library loads, so no audio callback ever waits on it.
const Sines sines = sinesForThisProcessor();
#else
constexpr auto sines = plainSines;
#endif
} // namespace

void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    sines (x, scale, out, n);
}
} // namespace qel::syn
