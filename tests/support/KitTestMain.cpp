// GoogleTest entry point for the kit's tests, which need no JUCE.
#include "support/VectorPathFlag.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (const auto exitCode = qeltest::useVectorPathFlag (argc, argv))
        return *exitCode;
    return RUN_ALL_TESTS();
}
