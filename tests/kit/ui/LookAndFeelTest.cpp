// The look-and-feel's colour table, the knob's geometry and where the knob's
// parts land when it is drawn.
#include "kit/ui/KnobGeometry.h"
#include "kit/ui/QelLookAndFeel.h"
#include "support/UiTestSupport.h"

#include <cmath>

namespace
{
// Checks `QelLookAndFeel`'s colour table, the numbers `knobGeometry` derives from a knob's bounds,
// and the pixels `drawRotarySlider` paints into a 72 x 72 image. The geometry rows give the
// centre, radius, stroke thickness, arc and body radii and the pointer rectangle for a thickness
// ratio of 0.16. The drawing tests probe single pixels at distances taken from that 72 x 72
// geometry, along angles converted by `pixelAt`, for slider positions 0, 0.5 and 1. The sweep runs
// from 1.2π to 2.8π, clockwise from the top.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

TEST (LookAndFeelTest, ColourTableComesFromTheObsidianTheme)
{
    struct Case
    {
        const char* id;
        int colourId;
        juce::uint32 argb;
    };
    const Case cases[] {
        { "ResizableWindow::background", juce::ResizableWindow::backgroundColourId, 0xff0c0c0e },
        { "Slider::textBoxText", juce::Slider::textBoxTextColourId, 0xffeceae6 },
        { "Slider::textBoxOutline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "Label::text", juce::Label::textColourId, 0xffeceae6 },
        { "ComboBox::background", juce::ComboBox::backgroundColourId, 0xff0c0c0e },
        { "ComboBox::text", juce::ComboBox::textColourId, 0xffeceae6 },
        { "ComboBox::outline", juce::ComboBox::outlineColourId, 0xff34343b },
        { "ComboBox::arrow", juce::ComboBox::arrowColourId, 0xffe8b24c },
        { "PopupMenu::background", juce::PopupMenu::backgroundColourId, 0xff141417 },
        { "PopupMenu::highlightedBackground", juce::PopupMenu::highlightedBackgroundColourId, 0x40e8b24c },
        { "TextButton::button", juce::TextButton::buttonColourId, 0xff141417 },
        { "TextButton::buttonOn", juce::TextButton::buttonOnColourId, 0xffe8b24c },
        { "TextButton::textColourOff", juce::TextButton::textColourOffId, 0xffa6988a },
        { "TextButton::textColourOn", juce::TextButton::textColourOnId, 0xff0c0c0e },
    };

    // Each case compares the colour a fresh look-and-feel reports for a JUCE colour id as full
    // ARGB, alpha included.
    qel::ui::QelLookAndFeel lnf;
    for (const auto& c : cases)
        EXPECT_EQ (lnf.findColour (c.colourId), juce::Colour (c.argb)) << c.id;
}

TEST (LookAndFeelTest, KnobTakesTheSmallerSideCentredInsideASixPixelMargin)
{
    struct Case
    {
        int x, y, width, height;
        float cx, cy, radius, thickness, arcRadius, bodyRadius;
        juce::Rectangle<float> pointer;
    };
    // First row: radius 30 is half of 72 less the 6-pixel margin, thickness 0.16 * 30 = 4.8, the
    // arc radius 27.6 lies half a thickness inside, and the body 21.84 a further 1.2 thicknesses
    // in. The pointer, relative to the centre, is 0.64 thicknesses wide and starts 0.88 of the
    // body radius above it, 0.55 of that long. The last row's 12-pixel width leaves nothing inside
    // the margin.
    const Case cases[] {
        { 0, 0, 72, 72, 36.0f, 36.0f, 30.0f, 4.8f, 27.6f, 21.84f, { -1.536f, -19.2192f, 3.072f, 10.57056f } },
        { 10, 20, 100, 72, 60.0f, 56.0f, 30.0f, 4.8f, 27.6f, 21.84f, { -1.536f, -19.2192f, 3.072f, 10.57056f } },
        { 5, 5, 40, 90, 25.0f, 50.0f, 14.0f, 2.24f, 12.88f, 10.192f, { -0.7168f, -8.96896f, 1.4336f, 4.933f } },
        { 0, 0, 12, 40, 6.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        // 0.16 is the stroke thickness as a fraction of the radius.
        const auto knob = qel::ui::knobGeometry (c.x, c.y, c.width, c.height, 0.16f);
        const auto where = ::testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y;
        EXPECT_NEAR (knob.centre.x, c.cx, 1e-4f) << where;
        EXPECT_NEAR (knob.centre.y, c.cy, 1e-4f) << where;
        EXPECT_NEAR (knob.radius, c.radius, 1e-4f) << where;
        EXPECT_NEAR (knob.thickness, c.thickness, 1e-4f) << where;
        EXPECT_NEAR (knob.arcRadius, c.arcRadius, 1e-4f) << where;
        EXPECT_NEAR (knob.bodyRadius, c.bodyRadius, 1e-4f) << where;
        EXPECT_NEAR (knob.pointer.getX(), c.pointer.getX(), 1e-3f) << where;
        EXPECT_NEAR (knob.pointer.getY(), c.pointer.getY(), 1e-3f) << where;
        EXPECT_NEAR (knob.pointer.getWidth(), c.pointer.getWidth(), 1e-3f) << where;
        EXPECT_NEAR (knob.pointer.getHeight(), c.pointer.getHeight(), 1e-3f) << where;
    }
}

// The pixel that a point at the given distance from (36, 36) in the given
// direction (0 up, clockwise) falls into.
juce::Point<int> pixelAt (float angle, float distance)
{
    // Angle 0 points up and screen y grows downward, hence sin for x and minus cos for y; floor
    // picks the pixel that contains the point.
    return { (int) std::floor (36.0f + distance * std::sin (angle)),
             (int) std::floor (36.0f - distance * std::cos (angle)) };
}

TEST (LookAndFeelTest, KnobDrawsArcsBodyAndPointerWhereTheValuePutsThem)
{
    // Inside a 72 x 72 knob: arcs from 25.2 to 30 from the centre, the body
    // out to 21.8, the pointer from 8.6 to 19.2 along the value's angle.
    constexpr float pointerMiddle = 13.9f;
    // The midpoints of the pointer's and arcs' spans, so the probes stay clear of their
    // antialiased edges.
    constexpr float arcMiddle = 27.6f;
    const auto top = 0.0f;
    // The body colour is written out here rather than taken from the theme.
    const auto body = juce::Colour (46, 46, 50);
    const auto& theme = qel::ui::mutableTheme();

    struct Case
    {
        const char* what;
        float sliderPos;
        juce::Point<int> pixel;
        juce::Colour expected;
    };
    // A position p puts the pointer and the value arc's end at 1.2π + p * 1.6π. p = 0.5 lands on
    // 2π, straight up, so the top already shows the value arc and the pointer there, while p = 0
    // leaves the top as bare track.
    const Case cases[] {
        { "centre", 0.0f, { 36, 36 }, body },
        { "pointer at the start", 0.0f, pixelAt (startAngle, pointerMiddle), theme.accentBright },
        { "no pointer at the end", 0.0f, pixelAt (endAngle, pointerMiddle), body },
        { "bare track at the top", 0.0f, pixelAt (top, arcMiddle), theme.track },
        { "pointer at the end", 1.0f, pixelAt (endAngle, pointerMiddle), theme.accentBright },
        { "no pointer at the start", 1.0f, pixelAt (startAngle, pointerMiddle), body },
        { "value arc at the top", 1.0f, pixelAt (top, arcMiddle), theme.accent },
        { "value arc at the middle", 0.5f, pixelAt (top, arcMiddle), theme.accent },
        { "pointer at the middle", 0.5f, pixelAt (top, pointerMiddle), theme.accentBright },
        { "outside the knob", 1.0f, { 1, 1 }, juce::Colours::transparentBlack },
    };

    qel::ui::QelLookAndFeel lnf;
    juce::Slider slider;
    for (const auto& c : cases)
    {
        // A fresh image cleared to transparent black for each case, so any pixel the drawing does
        // not touch, such as the corner, stays transparent.
        juce::Image image (juce::Image::ARGB, 72, 72, true);
        {
            juce::Graphics g (image);
            lnf.drawRotarySlider (g, 0, 0, 72, 72, c.sliderPos, startAngle, endAngle, slider);
        }
        EXPECT_EQ (image.getPixelAt (c.pixel.x, c.pixel.y), c.expected)
            << c.what << " at sliderPos " << c.sliderPos << ", pixel " << c.pixel.x << "," << c.pixel.y;
    }
}

// Draws a full sweep so the value arc covers the top of the knob, where the glow is probed.
TEST (LookAndFeelTest, ValueArcGlowsAtAQuarterOpacityBeyondTheArc)
{
    qel::ui::QelLookAndFeel lnf;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 72, 72, true);
    {
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 72, 72, 1.0f, startAngle, endAngle, slider);
    }

    // 31.5 from the centre: past the arc's outer edge at 30, inside the glow's at 32.4.
    const auto glow = image.getPixelAt (36, 4);
    // 0x40 is a quarter of full alpha; the tolerances allow for antialiasing and rounding in the
    // blend.
    EXPECT_NEAR (glow.getAlpha(), 0x40, 2);
    EXPECT_NEAR (glow.getRed(), 0xe8, 4);
    EXPECT_NEAR (glow.getGreen(), 0xb2, 4);
    EXPECT_NEAR (glow.getBlue(), 0x4c, 4);
}
} // namespace
