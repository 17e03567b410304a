// Helpers for interface tests: colours and rectangles print as numbers,
// queued messages are delivered on demand, pixels are read back from
// offscreen renders, repaints are recorded, theme writes are undone, and
// captions are checked against the theme.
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

// Renders a component, with its children, onto a transparent image, at a
// display scale of `scale` physical pixels per logical one.
inline juce::Image renderOf (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// Takes the place of a component's image cache, which JUCE tells of every
// repaint of the component or of a child inside it, and keeps what it is told.
// The component must be visible; while the recorder is installed it paints nothing.
struct RepaintRecorder : juce::CachedComponentImage
{
    bool wholeComponent = false;
    juce::RectangleList<int> areas; // in the component's coordinates

    bool nothingRepainted() const { return ! wholeComponent && areas.isEmpty(); }

    void clear()
    {
        wholeComponent = false;
        areas.clear();
    }

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        wholeComponent = true;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }

    void releaseResources() override {}
};

// Installs a recorder, owned by `component`, that starts empty.
inline RepaintRecorder& recordRepaints (juce::Component& component)
{
    auto* recorder = new RepaintRecorder();
    component.setCachedComponentImage (recorder);
    recorder->clear();
    return *recorder;
}
} // namespace qeltest
