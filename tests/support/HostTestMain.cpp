// GoogleTest entry point, with JUCE initialised, for the host-side tests: they
// reach the plug-in only through its bundle, so no flag of the plug-in's code
// applies to them.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
