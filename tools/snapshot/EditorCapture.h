// Shows a hosted plug-in's editor the way a host does and captures it.
#pragma once

#include "tools/snapshot/WindowReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qel::snapshot
{
// Runs the host's message loop for a while, sleeping between messages as a
// host's loop does. The plug-in's own timers and repaints reach it through
// this loop once its view is attached, so the loop must run, not just wait.
void runMessageLoopFor (double milliseconds);

// Closes an editor as a host does: tells the plug-in first.
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using OpenEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

// Opens the editor in a window of its own on the X display, gives it the
// host's `scale` (a VST3 view's content scale, an LV2 UI's ui:scaleFactor) and runs the message loop until
// it has painted all of its window. Returns null, with the reason in `error`,
// when either does not happen.
OpenEditor showEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale, juce::String& error);

// Shows the editor, lets its timers run for a moment, reads the window back
// and closes it again. Returns an invalid image, with the reason in `error`,
// when any of that fails.
juce::Image captureEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale, juce::String& error);

// The same, after a click at `position` in the editor, with whatever the
// click opened over it (a menu, say) in the picture.
juce::Image captureEditorAfterClick (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale,
                                     juce::Point<int> position, juce::String& error);
} // namespace qel::snapshot
