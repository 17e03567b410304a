// Reads a VST3 bundle's own class factory, below JUCE's hosting: the vendor
// and every class the module exports, with its 16-byte class ID.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace qel::host
{
using ClassId = std::array<juce::uint8, 16>;

struct FactoryClass
{
    ClassId classId {};
    juce::String category;
    juce::String name;
    juce::String subCategories; // empty when the factory has no IPluginFactory2
    juce::String version;
    juce::uint32 classFlags = 0; // from IPluginFactory2
    int cardinality = 0;
};

struct FactoryListing
{
    juce::String vendor;
    juce::String url;
    juce::String email;
    juce::int32 flags = 0;
    std::vector<FactoryClass> classes;
};

// The shared object inside a bundle, for this machine's architecture.
juce::File vst3ModuleFile (const juce::File& bundle);

// Loads the bundle's module on its own, lists its factory and unloads it again.
// On failure returns nothing and says why in `error`.
std::optional<FactoryListing> readVst3Factory (const juce::File& bundle, juce::String& error);

// "AB CD EF 01 ...": the bytes in the order the module stores them.
juce::String toHex (const ClassId& classId);

juce::String toText (const FactoryListing& listing);
} // namespace qel::host
