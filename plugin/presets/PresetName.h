// The rules a preset's name follows: the name is also its file's name in the
// preset folder, typed by a person and shared between machines.
#pragma once

#include <juce_core/juce_core.h>

namespace PresetName
{
inline constexpr int longest = 100; // characters

// Typed names lose the spaces around them; nothing else is changed silently.
juce::String tidy (const juce::String& typed);

// Why `name` cannot name a preset, as one line for the person who typed it;
// empty when it can.
juce::String problemWith (const juce::String& name);
} // namespace PresetName
