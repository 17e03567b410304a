// Finds the widest path this processor runs, once, while the library loads.
#include "kit/syn/VectorPathForTests.h"

#include <atomic>

namespace qel::syn
{
namespace
{
VectorPath widestPath() noexcept
{
    return processorRuns (VectorPath::avx2Fma) ? VectorPath::avx2Fma : VectorPath::plain;
}

// Set while the library loads, so no audio callback ever waits on it; until
// then it holds zero, the plain path, which every processor runs.
std::atomic<VectorPath> chosenPath { widestPath() };
} // namespace

bool processorRuns (VectorPath path) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (path == VectorPath::avx2Fma)
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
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
