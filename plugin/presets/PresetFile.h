// A user preset's file: one small JSON text holding a format name and
// version, the preset's name, and each parameter's value in its own unit
// (Hz, seconds, dB, as the parameter table gives them), keyed by its ID.
#pragma once

#include "plugin/Params.h"

#include <array>
#include <optional>

namespace PresetFile
{
inline constexpr const char* formatName = "qel-tilvar-preset";
inline constexpr int formatVersion = 1;
inline constexpr const char* extension = ".tilvar";
// A preset file is well under a kilobyte; anything this large is not one.
inline constexpr size_t largestFile = 1024 * 1024;

// In the order of the parameter table.
using Values = std::array<float, std::size (Params::table)>;

struct Preset
{
    juce::String name;
    Values values {};
};

// Every parameter at its default.
Values defaultValues();

// The file's text, each value written with the fewest digits that read back
// as the same float.
juce::String toText (const Preset& preset);

// A file's contents as a preset; a value the file leaves out takes its
// default and a key it does not know is ignored. Anything else amiss gives
// nothing, with the reason as one line in `error`.
std::optional<Preset> fromBytes (const void* data, size_t numBytes, juce::String& error);

// The same from a file, which is refused unread when larger than largestFile.
std::optional<Preset> read (const juce::File& file, juce::String& error);
} // namespace PresetFile
