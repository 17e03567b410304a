// Finds the widest path this processor runs, once, while the library loads.
#include "kit/syn/VectorPathForTests.h"

#include <atomic>
#include <initializer_list>

namespace qel::syn
{
namespace
{
VectorPath widestPath() noexcept
{
    for (const auto path : { VectorPath::avx512, VectorPath::avx2Fma })
        if (processorRuns (path))
            return path;
    return VectorPath::plain;
}

// Set while the library loads, so no audio callback ever waits on it; until
// then it holds zero, the plain path, which every processor runs.
std::atomic<VectorPath> chosenPath { widestPath() };
} // namespace

bool processorRuns (VectorPath path) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2Fma = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (path == VectorPath::avx2Fma)
        return avx2Fma;
    if (path == VectorPath::avx512)
        return avx2Fma && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
            && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw");
#endif
    return path == VectorPath::plain;
}

VectorPath vectorPath() noexcept
{
    return chosenPath.load (std::memory_order_relaxed);
}

bool forceVectorPath (VectorPath path) noexcept
{
    if (! processorRuns (path))
        return false;

    chosenPath.store (path, std::memory_order_relaxed);
    return true;
}
} // namespace qel::syn
