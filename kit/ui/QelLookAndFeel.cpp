// Colour table and rotary knob drawing: track, glowing value arc, raised
// body and a pill-shaped pointer, bottom to top.
#include "kit/ui/QelLookAndFeel.h"

#include "kit/ui/KnobGeometry.h"
#include "kit/ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::ui
{
namespace
{
constexpr juce::uint8 translucentAlpha = 0x40;
constexpr float bodyBrightening = 0.1f;
constexpr float bodyOutlineWidth = 1.0f;

juce::PathStrokeType arcStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

// Colours are set once here, so a later change to the theme reaches a look-and-feel only when it
// is built again. A quarter-opaque accent, an alpha of 0x40 out of 0xff, marks the highlighted
// menu item.
QelLookAndFeel::QelLookAndFeel()
{
    const auto& theme = mutableTheme();
    setColour (juce::ResizableWindow::backgroundColourId, theme.background);
    setColour (juce::Slider::textBoxTextColourId, theme.text);
    // Transparent, so the value box under a knob draws no outline.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, theme.text);
    setColour (juce::ComboBox::backgroundColourId, theme.background);
    setColour (juce::ComboBox::textColourId, theme.text);
    setColour (juce::ComboBox::outlineColourId, theme.outline);
    setColour (juce::ComboBox::arrowColourId, theme.accent);
    setColour (juce::PopupMenu::backgroundColourId, theme.surface);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha (translucentAlpha));
    setColour (juce::TextButton::buttonColourId, theme.surface);
    setColour (juce::TextButton::buttonOnColourId, theme.accent);
    setColour (juce::TextButton::textColourOffId, theme.textMuted);
    // On-button text takes the background colour so it reads against the solid accent fill.
    setColour (juce::TextButton::textColourOnId, theme.background);
}

QelLookAndFeel::~QelLookAndFeel() = default;

void QelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto& theme = mutableTheme();
    // knobThickness is the arc thickness as a fraction of the knob's radius.
    const auto knob = knobGeometry (x, y, width, height, theme.knobThickness);
    const auto cx = knob.centre.x;
    const auto cy = knob.centre.y;
    const auto a = knob.arcRadius;
    const auto t = knob.thickness;

    juce::Path track;
    // The track spans the whole rotary range and is stroked first, so the value arc covers the
    // part already reached.
    track.addCentredArc (cx, cy, a, a, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (theme.track);
    g.strokePath (track, arcStroke (t));

    // Linear in sliderPos: with angles from -2.4 to 2.4 radians, sliderPos 0.5 gives 0, straight
    // up, and sliderPos 1 gives 2.4.
    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    juce::Path value;
    value.addCentredArc (cx, cy, a, a, 0.0f, rotaryStartAngle, valueAngle, true);
    // The glow is the same arc stroked twice as wide and translucent, drawn before the solid arc
    // so it shows half a thickness on either side. Its inner edge lies at radius minus 1.5
    // thicknesses.
    g.setColour (theme.accent.withAlpha (translucentAlpha));
    g.strokePath (value, arcStroke (2.0f * t));
    g.setColour (theme.accent);
    g.strokePath (value, arcStroke (t));

    // At radius minus 1.7 thicknesses, the body leaves a gap of 0.2 thicknesses inside the glow.
    const auto b = knob.bodyRadius;
    const juce::Rectangle<float> body { cx - b, cy - b, 2.0f * b, 2.0f * b };
    g.setColour (theme.surfaceRaised.brighter (bodyBrightening));
    g.fillEllipse (body);
    g.setColour (theme.outline);
    g.drawEllipse (body, bodyOutlineWidth);

    const auto& p = knob.pointer;
    // A corner radius of half the width rounds both ends into a pill.
    const auto corner = p.getWidth() * 0.5f;
    juce::Path pointer;
    pointer.addRoundedRectangle (p.getX(), p.getY(), p.getWidth(), p.getHeight(), corner, corner, true, true, true, true);
    // The pointer is laid out pointing up around the origin. The same angle that ends the value
    // arc turns it so it points at that end, and it is then moved to the centre.
    pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
    g.setColour (theme.accentBright);
    g.fillPath (pointer);
}

juce::Component* QelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent given by the caller wins. Otherwise the menu goes into the editor around its
    // target, and failing that into the target's top-level component.
    if (auto* parent = options.getParentComponent())
        return parent;

    auto* target = options.getTargetComponent();
    // With neither a parent nor a target, there is no component to hold the menu.
    if (target == nullptr)
        return nullptr;

    if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return target->getTopLevelComponent();
}
} // namespace qel::ui
