// The small upper-case caption above a control, shared by every captioned
// control so they all read alike.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel::ui
{
// Sets the caption's text and centres it, then styles it.
void setUpCaption (juce::Label& label, const juce::String& text);

// Bold monospaced at the theme's labelSize in textMuted, read from the theme
// now. The colour is set on the label itself so no look-and-feel overrides it.
void styleCaption (juce::Label& label);
} // namespace qel::ui
