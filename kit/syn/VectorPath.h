// The builds of the vectorised kernels (the kit's sines, saws and phases, the
// drive stage's log(cosh) and quotients), and the one they all take: chosen
// once, while the library loads, from the processor's features.
// VectorPathBuilds makes a kernel's builds from one body, and onVectorPath
// builds a block of code the same way.
//
// The AVX-512 path runs the AVX2 build of every kernel but the few that
// measured faster with 512-bit vectors; it gives the AVX2 path's results
// exactly, since its builds do the same operations and fuse the same
// multiply-adds.
#pragma once

namespace qel::syn
{
enum class VectorPath
{
    plain,   // any x86-64 processor
    avx2Fma, // AVX2 and fused multiply-adds
    avx512,  // AVX-512 (F, DQ, VL, BW), besides AVX2 and FMA
};

bool processorRuns (VectorPath path) noexcept;

VectorPath vectorPath() noexcept;

// A kernel's build for the path the kernels take.
template <typename Kernel>
Kernel forVectorPath (Kernel plain, Kernel avx2Fma) noexcept
{
    return vectorPath() == VectorPath::plain ? plain : avx2Fma;
}

// The same, for a kernel that has an AVX-512 build too.
template <typename Kernel>
Kernel forVectorPath (Kernel plain, Kernel avx2Fma, Kernel avx512) noexcept
{
    const auto path = vectorPath();
    return path == VectorPath::plain ? plain : (path == VectorPath::avx2Fma ? avx2Fma : avx512);
}
} // namespace qel::syn

// Compiles a kernel's AVX2 and FMA build. Off x86-64 it compiles plainly and
// is never taken, since processorRuns says no.
#if defined(__GNUC__) && defined(__x86_64__)
#define QEL_AVX2_FMA_BUILD __attribute__ ((target ("avx2,fma")))
#define QEL_AVX512_BUILD                                                                                              \
    __attribute__ ((target ("avx2,fma,avx512f,avx512dq,avx512vl,avx512bw,prefer-vector-width=512")))
#else
#define QEL_AVX2_FMA_BUILD
#define QEL_AVX512_BUILD
#endif

namespace qel::syn
{
template <typename Kernel, typename Signature>
struct VectorPathBuilds;

// A kernel's builds for every path, made from one body: Kernel::run<path>,
// marked always_inline, compiled plainly, for AVX2 and FMA, and for AVX-512.
// Each build inlines it, so the loops it holds vectorise for that path, and
// it can pick a path's own steps with if constexpr.
template <typename Kernel, typename Result, typename... Args>
struct VectorPathBuilds<Kernel, Result (Args...)>
{
    static Result plain (Args... args) noexcept { return Kernel::template run<VectorPath::plain> (args...); }

    QEL_AVX2_FMA_BUILD static Result avx2Fma (Args... args) noexcept
    {
        return Kernel::template run<VectorPath::avx2Fma> (args...);
    }

    QEL_AVX512_BUILD static Result avx512 (Args... args) noexcept
    {
        return Kernel::template run<VectorPath::avx512> (args...);
    }

    // The build for the path the kernels take.
    static Result onPath (Args... args) noexcept { return forVectorPath (plain, avx2Fma, avx512) (args...); }
};

template <typename Body>
struct BodyKernel
{
    template <VectorPath>
    [[gnu::always_inline]] static void run (Body& body) noexcept
    {
        body();
    }
};

// Runs body, a lambda marked always_inline, in the build for the path the
// kernels take: each build inlines it, so the loops it holds vectorise for
// that path.
template <typename Body>
void onVectorPath (Body body) noexcept
{
    VectorPathBuilds<BodyKernel<Body>, void (Body&)>::onPath (body);
}
} // namespace qel::syn
