// Helpers for tests that drive a TilvarProcessor in-process.
#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace qeltest
{
inline float valueOf (TilvarProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline void setValue (TilvarProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline const char* const parameterIds[] { "tilvar", "motion", "rate",    "cutoff", "reso",  "attack",
                                          "decay",  "sustain", "release", "drive",  "volume" };

inline const float defaultValues[] { 0.2f, 0.3f, 0.3f, 9000.0f, 0.15f, 0.03f, 0.4f, 0.8f, 0.5f, 0.15f, -9.0f };

inline juce::MemoryBlock stateOf (TilvarProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace qeltest
