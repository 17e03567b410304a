// The folder of the user's presets, one file each, shared by every format of
// the plug-in and by the render command. Every call reads or writes the
// folder there and then, so it belongs on the message thread (or a tool's
// main thread), never on the audio thread.
#pragma once

#include "plugin/presets/PresetFile.h"

#include <optional>

class PresetFolder
{
public:
    // $XDG_DATA_HOME/qel-tilvar/presets, or ~/.local/share/qel-tilvar/presets
    // when the variable is unset or not an absolute path.
    static juce::File standardLocation();

    explicit PresetFolder (const juce::File& location = standardLocation());

    const juce::File& location() const noexcept { return folder; }

    // The presets' names in name order; none when the folder is missing.
    // Files whose names no preset could have (a factory preset's, a hidden
    // file's) are left out.
    juce::StringArray names() const;

    // The name as the folder spells it, found ignoring case; empty for none.
    juce::String find (const juce::String& name) const;

    juce::File fileOf (const juce::String& name) const;

    std::optional<PresetFile::Preset> load (const juce::String& name, juce::String& error) const;

    // Each returns one line saying why nothing changed, or empty on success.
    // A new preset takes a name no other preset has, ignoring case.
    juce::String saveAsNew (const PresetFile::Preset& preset) const;
    juce::String replace (const PresetFile::Preset& preset) const;
    juce::String rename (const juce::String& from, const juce::String& to) const;
    juce::String remove (const juce::String& name) const;

private:
    // Why `name` cannot be given to a new preset, the one called `except` aside.
    juce::String problemWithNewName (const juce::String& name, const juce::String& except) const;
    juce::String write (const PresetFile::Preset& preset, bool mayReplace) const;

    juce::File folder;
};
