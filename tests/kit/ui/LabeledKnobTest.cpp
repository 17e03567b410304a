// The labeled knob's set-up, its layout and its caption's style under any
// look-and-feel.
#include "kit/ui/LabeledKnob.h"
#include "kit/ui/QelLookAndFeel.h"
#include "support/UiTestSupport.h"

namespace
{
// Checks that a `LabeledKnob` sets up its slider as an editable rotary from 1.2π to 2.8π with a 72
// x 16 text box below. It also checks that the knob holds the slider and caption label as its two
// visible children, with no attachment yet. Resizing must give the caption the top 16 pixels, or
// the whole height when shorter, and the slider the rest. The caption must keep the style
// `expectCaptionStyle` checks against the shared theme, whichever look-and-feel the parent uses.
TEST (LabeledKnobTest, IsAnEditableRotaryKnobWithItsValueBelowAndCaptionAbove)
{
    qel::ui::LabeledKnob knob ("ATK");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 72);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 16);

    const auto rotary = knob.slider.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.8f);

    ASSERT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_EQ (knob.getChildComponent (0), &knob.slider);
    EXPECT_EQ (knob.getChildComponent (1), &knob.label);
    EXPECT_TRUE (knob.slider.isVisible());
    EXPECT_TRUE (knob.label.isVisible());
    EXPECT_EQ (knob.attachment, nullptr);
}

TEST (LabeledKnobTest, CaptionTakesTheTopSixteenPixelsAndTheKnobTheRest)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> caption, slider;
    };
    // At a height of 16 or less the slider is left a zero-height strip at the caption's bottom
    // edge; at 12 the caption itself shrinks to 12.
    const Case cases[] {
        { 86, 90, { 0, 0, 86, 16 }, { 0, 16, 86, 74 } },
        { 86, 16, { 0, 0, 86, 16 }, { 0, 16, 86, 0 } },
        { 86, 12, { 0, 0, 86, 12 }, { 0, 12, 86, 0 } },
        { 30, 200, { 0, 0, 30, 16 }, { 0, 16, 30, 184 } },
    };

    // One knob is resized through all rows, so each layout follows from the resize alone.
    qel::ui::LabeledKnob knob ("RESO");
    for (const auto& c : cases)
    {
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.label.getBounds(), c.caption) << c.width << "x" << c.height;
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.width << "x" << c.height;
    }
}

TEST (LabeledKnobTest, CaptionStaysBoldMonospacedAndMutedWhateverTheLookAndFeel)
{
    qel::ui::QelLookAndFeel qel;
    juce::LookAndFeel_V4 plain;
    // The red label colour would show in the caption if it took its text colour from the
    // look-and-feel rather than the theme.
    plain.setColour (juce::Label::textColourId, juce::Colours::red);

    juce::Component parent;
    qel::ui::LabeledKnob knob ("CUTOFF");
    parent.addAndMakeVisible (knob);

    struct Case
    {
        const char* what;
        juce::LookAndFeel* lnf;
    };
    // Starting and ending with no look-and-feel checks the caption before any is set and after one
    // is removed.
    const Case cases[] { { "default", nullptr }, { "QelLookAndFeel", &qel }, { "plain V4", &plain }, { "reset", nullptr } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        parent.setLookAndFeel (c.lnf);
        qeltest::expectCaptionStyle (knob.label, "CUTOFF", qel::ui::mutableTheme());
    }
}

TEST (LabeledKnobTest, LookAndFeelChangeRestylesTheCaptionFromTheCurrentTheme)
{
    qeltest::ThemeGuard guard;
    qel::ui::QelLookAndFeel lnf;
    juce::Component parent;
    qel::ui::LabeledKnob knob ("SUS");
    parent.addAndMakeVisible (knob);

    // The theme is edited after the knob was built, so the caption shows the new size and colour
    // only if the look-and-feel change restyles it.
    auto& theme = qel::ui::mutableTheme();
    theme.labelSize = 15.0f;
    theme.textMuted = juce::Colour (0xff204060);
    parent.setLookAndFeel (&lnf);

    qeltest::expectCaptionStyle (knob.label, "SUS", theme);
    // Detaches `lnf` from the parent before the locals go out of scope.
    parent.setLookAndFeel (nullptr);
}
} // namespace
