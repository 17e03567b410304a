// The span form of fastSin, built for plain x86-64 and, where the processor
// has it, AVX2; the loader picks one once. Both give bit-identical results:
// the same operations in the same order, with no fused multiply-adds.
#include "kit/syn/FastSine.h"

namespace qel::syn
{
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastSin (scale * x[i]);
}
} // namespace qel::syn
