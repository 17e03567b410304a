// The span form of fastSin: a plain x86-64 build, and builds for AVX2 and for
// AVX-512 that fuse the polynomial's multiply-adds.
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

// The plain build rounds each multiply-add twice, as fastSin does; the
// others fuse them, the same ones in both.
template <bool scaled>
struct Sines
{
    template <VectorPath path>
    [[gnu::always_inline]] static void run (const double* x, double scale, double* out, int n) noexcept
    {
        if constexpr (path == VectorPath::plain)
        {
            for (int i = 0; i < n; ++i)
                out[i] = fastSin (argument<scaled> (x[i], scale));
        }
        else
        {
            const auto fused = [] (double a, double b, double c) { return __builtin_fma (a, b, c); };
            for (int i = 0; i < n; ++i)
                out[i] = fastSinWith (argument<scaled> (x[i], scale), fused);
        }
    }
};

template <bool scaled>
using SineBuilds = VectorPathBuilds<Sines<scaled>, void (const double*, double, double*, int)>;
} // namespace

void fastSines (const double* x, double scale, double* out, int n) noexcept
{
    SineBuilds<true>::onPath (x, scale, out, n);
}

void fastSines (const double* x, double* out, int n) noexcept
{
    SineBuilds<false>::onPath (x, 1.0, out, n);
}
} // namespace qel::syn
