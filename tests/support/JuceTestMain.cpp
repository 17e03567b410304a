// GoogleTest entry point, with JUCE initialised, for the tests that link the
// plug-in's code: parameters, timers and components have a message manager
// to talk to. --update-golden rewrites the golden renders on purpose (CI never
// passes it); --vector-path picks the vectorised kernels' build.
#include "support/TestFlags.h"
#include "support/VectorPathFlag.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace qeltest
{
bool updateGolden = false;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        qeltest::updateGolden = qeltest::updateGolden || std::strcmp (argv[i], "--update-golden") == 0;
    if (const auto exitCode = qeltest::useVectorPathFlag (argc, argv))
        return *exitCode;
    return RUN_ALL_TESTS();
}
