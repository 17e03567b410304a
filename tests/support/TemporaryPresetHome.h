// Points XDG_DATA_HOME at a fresh temporary folder for as long as it lives,
// so a test's presets (and a command it runs) never touch the user's, and
// puts the variable back as it was afterwards.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qeltest
{
class TemporaryPresetHome
{
public:
    TemporaryPresetHome()
        : dataHome (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("preset-home", ""))
    {
        if (const auto* old = std::getenv (variable))
            previous = old;
        dataHome.createDirectory();
        setenv (variable, dataHome.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryPresetHome()
    {
        if (previous)
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
        // A test may have made the folder read-only.
        presets().setReadOnly (false, true);
        dataHome.deleteRecursively();
    }

    TemporaryPresetHome (const TemporaryPresetHome&) = delete;
    TemporaryPresetHome& operator= (const TemporaryPresetHome&) = delete;

    const juce::File& folder() const noexcept { return dataHome; }

    // Where the plug-in keeps presets under it.
    juce::File presets() const { return dataHome.getChildFile ("qel-tilvar/presets"); }

private:
    static constexpr const char* variable = "XDG_DATA_HOME";
    juce::File dataHome;
    std::optional<std::string> previous;
};
} // namespace qeltest
