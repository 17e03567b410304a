// The plug-in's look-and-feel: JUCE's V4 drawing with the theme's colours,
// and rotary knobs in the kit's own style.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel::ui
{
class QelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Colours are a snapshot of the theme taken here.
    QelLookAndFeel();
    ~QelLookAndFeel() override;

    // Reads the theme afresh on every call.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Menus open inside the plug-in's editor rather than in windows of their
    // own: a click in a window of its own takes the X input focus from the
    // host, and that window is gone before anything could give it back.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
};
} // namespace qel::ui
