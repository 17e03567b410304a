// The zoom setting, one value in the user's editor settings file.
#include "plugin/editor/Zoom.h"

#include "plugin/editor/UserSettings.h"

#include <algorithm>

namespace qel::zoom
{
namespace
{
const juce::String settingsName ("editor");
const juce::String zoomKey ("zoom");

juce::PropertiesFile openSettings()
{
    auto options = settings::fileOptions (settingsName);
    // Written once, when the user chooses; nothing waits on a timer.
    options.millisecondsBeforeSaving = -1;
    return juce::PropertiesFile (options);
}
} // namespace

bool isOffered (int percent) noexcept
{
    return std::find (std::begin (offeredPercents), std::end (offeredPercents), percent) != std::end (offeredPercents);
}

int load()
{
    const auto percent = openSettings().getIntValue (zoomKey, defaultPercent);
    return isOffered (percent) ? percent : defaultPercent;
}

bool save (int percent)
{
    auto settings = openSettings();
    settings.setValue (zoomKey, percent);
    return settings.save();
}

void addItems (juce::PopupMenu& menu, int currentPercent)
{
    for (const auto percent : offeredPercents)
        menu.addItem (percent, juce::String (percent) + " %", true, percent == currentPercent);
}
} // namespace qel::zoom
