// What a host sees of a loaded plug-in: identity, buses, parameters, programs.
#pragma once

#include "tools/host/PluginSession.h"

#include <vector>

namespace qel::host
{
struct LayoutCheck
{
    juce::AudioChannelSet layout;
    bool accepted = false;
};

struct BusReport
{
    bool isInput = false;
    juce::String name;
    juce::AudioChannelSet layout; // the last enabled one when the bus is off
    bool enabled = false;
    std::vector<LayoutCheck> layoutChecks;
};

struct ParameterReport
{
    juce::String id;
    juce::String name;
    float defaultValue = 0.0f;
    float value = 0.0f;
    juce::String valueText;
    bool automatable = false;
};

struct PluginReport
{
    juce::String name;
    juce::String vendor;
    juce::String version;
    juce::String category;
    bool isInstrument = false;
    bool acceptsMidi = false;
    bool producesMidi = false;
    double tailSeconds = 0.0;
    std::vector<BusReport> buses;
    std::vector<ParameterReport> parameters;
    juce::StringArray programs;
    int currentProgram = 0;
    size_t componentStateSize = 0;
};

// The sample rate at which the tail is asked for: VST3 reports tails in samples,
// so the session is prepared briefly.
constexpr double reportSampleRate = 48000.0;

// Asks an unprepared session everything the report holds and leaves it unprepared.
PluginReport describe (PluginSession& session);

juce::String toText (const PluginReport& report);
} // namespace qel::host
