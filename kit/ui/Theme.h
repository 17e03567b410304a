// The interface's whole visual vocabulary: one record of colours and sizes,
// the built-in obsidian palette, and the two font factories.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qel::ui
{
struct Theme
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour surfaceRaised;
    juce::Colour track;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentBright;
    juce::Colour accentDeep;
    juce::Colour rust;
    juce::Colour teal;
    juce::Colour tealBright;
    juce::Colour text;
    juce::Colour textMuted;
    juce::Colour textDim;
    juce::Colour danger;
    juce::Colour success;

    float cornerRadius = 0.0f;
    float knobThickness = 0.0f; // arc thickness as a fraction of the knob radius
    float spacing = 0.0f;
    float titleSize = 0.0f;
    float headingSize = 0.0f;
    float labelSize = 0.0f;
    float bodySize = 0.0f;
    float smallSize = 0.0f;
};

Theme obsidianTheme();

// The process-wide theme every component reads when it configures or paints
// itself; built from obsidianTheme() on first use. Message thread only.
Theme& mutableTheme();

// The platform's default monospaced face; every monospaced text here is bold.
juce::Font monoFont (float size, bool bold = true);

// The platform's default sans-serif face.
juce::Font sansFont (float size, bool bold);
} // namespace qel::ui
