// Labeled combo set-up and layout: the caption on top, the box 18 pixels below
// it and 8 above the bottom, so it sits where a knob's dial would.
#include "plugin/editor/LabeledCombo.h"

#include "kit/ui/Caption.h"

namespace
{
constexpr int captionHeight = 16;
constexpr int boxSideInset = 2;
constexpr int gapBelowCaption = 18;
constexpr int gapAtBottom = 8;
} // namespace

LabeledCombo::LabeledCombo (const juce::String& caption)
{
    qel::ui::setUpCaption (label, caption);
    addAndMakeVisible (label);
    addAndMakeVisible (box);
}

LabeledCombo::~LabeledCombo() = default;

void LabeledCombo::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto labelHeight = juce::jmin (captionHeight, h);
    label.setBounds (0, 0, w, labelHeight);
    box.setBounds (boxSideInset,
                   labelHeight + gapBelowCaption,
                   juce::jmax (0, w - 2 * boxSideInset),
                   juce::jmax (0, h - labelHeight - gapBelowCaption - gapAtBottom));
}
