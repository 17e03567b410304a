// Helpers for tests that drive a TilvarProcessor in-process.
#pragma once

#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

namespace qeltest
{
// Reads the atomic the tree keeps for `id`, which holds the value in the parameter's own range
// rather than 0 to 1.
inline float valueOf (TilvarProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline void setValue (TilvarProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // Takes `value` in the parameter's own range and normalises it, since the host-facing setter
    // expects 0 to 1.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (TilvarProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace qeltest
