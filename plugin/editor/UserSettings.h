// Where a user's choices that belong to no saved session are kept: the folder
// the standalone app keeps its settings in, one file per topic, read and
// written by every format.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qel::settings
{
// $XDG_CONFIG_HOME/qel-tilvar/NAME.settings, by default under ~/.config.
juce::PropertiesFile::Options fileOptions (const juce::String& name);
} // namespace qel::settings
