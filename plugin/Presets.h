// The four factory presets, offered to hosts as programs and in the editor.
#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Presets
{
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values; // (parameter ID, value in its own unit)
};

// Built on first use, read-only afterwards; safe to call from any thread.
const std::vector<Preset>& getFactoryPresets();
} // namespace Presets
