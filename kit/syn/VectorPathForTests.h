// The one way to run the vectorised kernels on a path other than the one the
// library chose, so tests can check that every path sounds the same. Only
// tests call it.
#pragma once

#include "kit/syn/VectorPath.h"

namespace qel::syn
{
// The kernels take `path` from now on; false, changing nothing, where this
// processor cannot run it. Call it while nothing renders.
bool forceVectorPath (VectorPath path) noexcept;
} // namespace qel::syn
