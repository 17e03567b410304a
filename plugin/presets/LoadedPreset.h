// Which preset an instance last loaded, factory or user's, and the values it
// left the parameters at: the selector shows the name and marks any change
// since, and the saved state keeps both, so a reopened session shows them too.
#pragma once

#include "plugin/presets/PresetFile.h"

#include <atomic>

class LoadedPreset
{
public:
    // Takes the parameters' present values as the preset's.
    void record (const juce::String& name, const juce::AudioProcessorValueTreeState& state);

    juce::String name() const;

    // The same preset under a new name: its values stay the recorded ones.
    void rename (const juce::String& newName);

    // Whether any parameter now stands elsewhere than the preset left it.
    bool isModified (const juce::AudioProcessorValueTreeState& state) const;

    // Counts the records made, so a view can tell when there is a new one.
    int numRecords() const noexcept { return records.load(); }

    // Adds the record to a state about to be saved, as a child that the
    // parameter state of this and older builds passes over and keeps.
    void addTo (juce::ValueTree& savedState) const;

    // Takes the record out of a restored state before it becomes the
    // parameters' state; false, and nothing taken, for a state without one.
    bool takeFrom (juce::ValueTree& restoredState);

private:
    mutable juce::CriticalSection lock;
    juce::String presetName;
    PresetFile::Values values {};
    std::atomic<int> records { 0 };
};
