// Shows a hosted plug-in's editor the way a host does and captures it.
#pragma once

#include "tools/snapshot/WindowReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::snapshot
{
// Opens the editor in a window of its own on the X display, lets it paint and
// its timers run for a moment, reads the window back and closes it again.
// Returns an invalid image, with the reason in `error`, when any of that fails.
juce::Image captureEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, juce::String& error);
} // namespace qel::snapshot
