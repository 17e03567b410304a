// The settings folder, followed as the XDG base directories name it.
#include "plugin/editor/UserSettings.h"

namespace qel::settings
{
juce::PropertiesFile::Options fileOptions (const juce::String& name)
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", "~/.config");

    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = ".settings";
    options.folderName = juce::File (configHome).getChildFile ("qel-tilvar").getFullPathName();
    return options;
}
} // namespace qel::settings
