// The plug-in's eleven parameters: IDs, ranges, defaults, value texts and the
// parsing of typed values.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Params
{
// IDs in the order the host lists the parameters.
namespace ID
{
inline constexpr const char* tilvar = "tilvar";
inline constexpr const char* motion = "motion";
inline constexpr const char* rate = "rate";
inline constexpr const char* cutoff = "cutoff";
inline constexpr const char* reso = "reso";
inline constexpr const char* attack = "attack";
inline constexpr const char* decay = "decay";
inline constexpr const char* sustain = "sustain";
inline constexpr const char* release = "release";
inline constexpr const char* drive = "drive";
inline constexpr const char* volume = "volume";
} // namespace ID

inline constexpr int versionHint = 1;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// Value texts, as hosts and the editor show them.
juce::String percentText (float value, int maximumStringLength);
juce::String timeText (float value, int maximumStringLength);
juce::String cutoffText (float value, int maximumStringLength);
juce::String rateText (float value, int maximumStringLength);
juce::String gainText (float value, int maximumStringLength);

// Typed text back to a value in the parameter's own unit. Each reads the
// units its value text prints; a bare number is taken in the parameter's unit.
float percentFromText (const juce::String& text);
float timeFromText (const juce::String& text);
float frequencyFromText (const juce::String& text);
float gainFromText (const juce::String& text);

// |value| * 10^decimals + 0.5 truncated, with a minus sign for any negative
// value: the same text on every JUCE version and in every locale.
juce::String fixedDecimals (double value, int decimals);
} // namespace Params
