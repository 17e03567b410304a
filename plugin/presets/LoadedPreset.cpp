// The loaded preset's record and its place in the saved state.
#include "plugin/presets/LoadedPreset.h"

#include <cmath>

namespace
{
// The child's type tag, shared by addTo and takeFrom, which finds the record in a restored state
// by this type alone.
const juce::Identifier recordType { "LOADED_PRESET" };
const juce::Identifier nameProperty { "name" };

// A host may send a value back through its own normalised double, landing a
// float step or two away; a knob moved by a person lands much further.
constexpr float sameNormalisedValue = 1.0e-5f;
} // namespace

// Copies the name and each parameter's current plain value under the lock, in parameter-table
// order, then bumps the counter so numRecords() changes.
void LoadedPreset::record (const juce::String& name, const juce::AudioProcessorValueTreeState& state)
{
    const juce::ScopedLock hold (lock);
    presetName = name;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = state.getRawParameterValue (Params::table[i].id)->load();
    ++records;
}

juce::String LoadedPreset::name() const
{
    const juce::ScopedLock hold (lock);
    return presetName;
}

void LoadedPreset::rename (const juce::String& newName)
{
    const juce::ScopedLock hold (lock);
    presetName = newName;
    // Only the name changes, yet the counter still moves, so a view sees the new name while
    // isModified keeps comparing against the values recorded earlier.
    ++records;
}

bool LoadedPreset::isModified (const juce::AudioProcessorValueTreeState& state) const
{
    const juce::ScopedLock hold (lock);

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto* parameter = state.getParameter (Params::table[i].id);
        // Values are kept in each parameter's own unit, but getValue() is normalised, so the
        // recorded value is converted to 0..1 before the comparison.
        const auto loaded = parameter->convertTo0to1 (values[i]);
        if (std::abs (parameter->getValue() - loaded) > sameNormalisedValue)
            return true;
    }

    return false;
}

void LoadedPreset::addTo (juce::ValueTree& savedState) const
{
    const juce::ScopedLock hold (lock);
    juce::ValueTree child { recordType };
    child.setProperty (nameProperty, presetName, nullptr);
    for (size_t i = 0; i < values.size(); ++i)
        child.setProperty (Params::table[i].id, values[i], nullptr);
    savedState.appendChild (child, nullptr);
}

bool LoadedPreset::takeFrom (juce::ValueTree& restoredState)
{
    const auto child = restoredState.getChildWithName (recordType);
    if (! child.isValid())
        return false;

    {
        const juce::ScopedLock hold (lock);
        presetName = child[nameProperty].toString();
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (float) (double) child.getProperty (Params::table[i].id, Params::table[i].defaultValue);
        ++records;
    }

    // Removed once the lock is released, so the state left behind holds only the parameters' own
    // data.
    restoredState.removeChild (child, nullptr);
    return true;
}
