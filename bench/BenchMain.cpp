// Google Benchmark entry point with JUCE initialised (the processor's
// parameter state wants a message manager). --vector-path=plain, avx2-fma or
// avx512 measures the kernels on that path rather than the widest this
// processor has.
#include "support/VectorPathFlag.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (const auto exitCode = qeltest::useVectorPathFlag (argc, argv))
        return *exitCode;
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
