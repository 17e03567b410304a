// Helpers for interface tests: colours and rectangles print as numbers,
// queued messages are delivered on demand, pixels are read back from
// offscreen renders, theme writes are undone, and captions are checked
// against the theme.
#pragma once

#include "kit/ui/Theme.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
inline void PrintTo (const Colour& colour, std::ostream* os)
{
    *os << "0x" << colour.toString();
}

template <typename T>
void PrintTo (const Rectangle<T>& rectangle, std::ostream* os)
{
    *os << "(" << rectangle.getX() << ", " << rectangle.getY() << ", " << rectangle.getWidth() << ", "
        << rectangle.getHeight() << ")";
}
} // namespace juce

namespace qeltest
{
// Restores the process-wide theme when a test that writes to it ends.
struct ThemeGuard
{
    qel::ui::Theme saved = qel::ui::mutableTheme();
    ~ThemeGuard() { qel::ui::mutableTheme() = saved; }
};

inline void expectCaptionStyle (const juce::Label& label, const juce::String& text, const qel::ui::Theme& theme)
{
    const auto font = label.getFont();
    EXPECT_EQ (label.getText(), text);
    EXPECT_EQ (label.getJustificationType().getFlags(), juce::Justification::centred) << text;
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName()) << text;
    EXPECT_TRUE (font.isBold()) << text;
    EXPECT_FLOAT_EQ (font.getHeight(), theme.labelSize) << text;
    EXPECT_EQ (label.findColour (juce::Label::textColourId), theme.textMuted) << text;
}

// Renders a component, with its children, onto a transparent image.
inline juce::Image renderOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace qeltest
