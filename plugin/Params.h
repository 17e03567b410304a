// The plug-in's eleven parameters in one table: IDs, names, ranges, defaults,
// value texts, the parsing of typed values and the editor's captions. The
// layout, the processor's raw pointers, the editor's grid and the presets all
// read it.
#pragma once

#include "plugin/voice/VoiceParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Params
{
// IDs for the code that reaches one particular parameter.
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

struct Row
{
    const char* id;
    const char* name;
    float minimum, maximum, skew;
    double interval;
    float defaultValue;
    juce::String (*toText) (float, int);
    float (*fromText) (const juce::String&);
    const char* caption; // above the parameter's control in the editor
    std::atomic<float>* VoiceParams::*voiceField; // where the voices read it, if they do
};

// In the order the host lists the parameters and the editor lays them out.
inline constexpr Row table[] {
    { ID::tilvar, "Tilvar (VA-FM-WT-ADD)", 0.0f, 1.0f, 1.0f, 0.0001, 0.2f, percentText, percentFromText, "TILVAR", &VoiceParams::tilvar },
    { ID::motion, "Motion", 0.0f, 1.0f, 1.0f, 0.0001, 0.3f, percentText, percentFromText, "MOTION", &VoiceParams::motion },
    { ID::rate, "Rate", 0.02f, 8.0f, 0.35f, 0.0001, 0.3f, rateText, frequencyFromText, "RATE", &VoiceParams::rate },
    { ID::cutoff, "Cutoff", 20.0f, 20000.0f, 0.28f, 0.0001, 9000.0f, cutoffText, frequencyFromText, "CUTOFF", &VoiceParams::cutoff },
    { ID::reso, "Resonance", 0.0f, 1.0f, 1.0f, 0.0001, 0.15f, percentText, percentFromText, "RESO", &VoiceParams::reso },
    { ID::attack, "Attack", 0.001f, 5.0f, 0.3f, 0.0001, 0.03f, timeText, timeFromText, "ATK", &VoiceParams::attack },
    { ID::decay, "Decay", 0.001f, 5.0f, 0.3f, 0.0001, 0.4f, timeText, timeFromText, "DEC", &VoiceParams::decay },
    { ID::sustain, "Sustain", 0.0f, 1.0f, 1.0f, 0.0001, 0.8f, percentText, percentFromText, "SUS", &VoiceParams::sustain },
    { ID::release, "Release", 0.001f, 8.0f, 0.3f, 0.0001, 0.5f, timeText, timeFromText, "REL", &VoiceParams::release },
    { ID::drive, "Drive", 0.0f, 1.0f, 1.0f, 0.0001, 0.15f, percentText, percentFromText, "DRIVE", nullptr },
    { ID::volume, "Volume", -60.0f, 6.0f, 2.5f, 0.0001, -9.0f, gainText, gainFromText, "VOLUME", nullptr },
};

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// Points every voice-read field of `voiceParams` at its value in `state`.
void fetchVoiceParams (juce::AudioProcessorValueTreeState& state, VoiceParams& voiceParams);

// |value| * 10^decimals + 0.5 truncated, with a minus sign for any negative
// value: the same text on every JUCE version and in every locale.
juce::String fixedDecimals (double value, int decimals);
} // namespace Params
