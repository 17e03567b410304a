// --vector-path=plain, avx2-fma or avx512: a test or benchmark binary runs
// the vectorised kernels on that path instead of the widest this processor
// has, so CTest can run the same tests once on each path and each path's
// speed can be measured on one machine.
#pragma once

#include <optional>

namespace qeltest
{
// Takes the path the flag names, if any, and drops the flag from the
// arguments. Returns an exit code when the program must not run: 0 after a
// skip line where this processor lacks the path, 2 after an error for a name
// that is no path.
std::optional<int> useVectorPathFlag (int& argc, char** argv);
} // namespace qeltest
