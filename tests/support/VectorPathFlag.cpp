// Reads --vector-path and forces the kit onto the path it names.
#include "support/VectorPathFlag.h"

#include "kit/syn/VectorPathForTests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace qeltest
{
namespace
{
struct NamedPath
{
    std::string_view name;
    qel::syn::VectorPath path;
    const char* needs;
};

// The accepted names of the flag; `needs` goes into the skip line.
constexpr NamedPath namedPaths[] {
    { "plain", qel::syn::VectorPath::plain, "x86-64" },
    { "avx2-fma", qel::syn::VectorPath::avx2Fma, "AVX2 and FMA" },
    { "avx512", qel::syn::VectorPath::avx512, "AVX-512" },
};

constexpr std::string_view flag = "--vector-path=";
} // namespace

std::optional<int> useVectorPathFlag (int& argc, char** argv)
{
    // Starts at 1 to pass over the program name; every branch below returns, so only the first
    // --vector-path argument is acted on.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);
        if (argument.substr (0, flag.size()) != flag)
            continue;

        const auto name = argument.substr (flag.size());
        for (const auto& named : namedPaths)
        {
            if (named.name != name)
                continue;
            if (qel::syn::forceVectorPath (named.path))
            {
                // Shifts the later arguments down one place, so parsers that run afterwards never
                // see the flag.
                std::copy (argv + i + 1, argv + argc, argv + i);
                --argc;
                return std::nullopt;
            }

            // GoogleTest's own skip marker, which CTest counts as a skip.
            std::printf ("[  SKIPPED ] this processor lacks %s, so the %s path cannot run here\n", named.needs,
                         argv[i] + flag.size());
            // Exit code 0, so a run on a processor without the path counts as a skip, not a
            // failure.
            return 0;
        }

        // Reached only when the name matches no row of the table.
        std::fprintf (stderr, "unknown vector path in %s (plain, avx2-fma or avx512)\n", argv[i]);
        return 2;
    }
    return std::nullopt;
}
} // namespace qeltest
