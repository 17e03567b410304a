// Labeled knob set-up and layout: a 16-pixel caption strip on top, the knob
// and its value box below.
#include "kit/ui/LabeledKnob.h"

#include "kit/ui/Caption.h"

namespace qel::ui
{
namespace
{
constexpr int captionHeight = 16;
constexpr int textBoxWidth = 72;
constexpr int textBoxHeight = 16;
} // namespace

LabeledKnob::LabeledKnob (const juce::String& caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    addAndMakeVisible (slider);

    setUpCaption (label, caption);
    addAndMakeVisible (label);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::lookAndFeelChanged()
{
    styleCaption (label);
}

void LabeledKnob::resized()
{
    const auto c = juce::jmin (getHeight(), captionHeight);
    label.setBounds (0, 0, getWidth(), c);
    slider.setBounds (0, c, getWidth(), getHeight() - c);
}
} // namespace qel::ui
