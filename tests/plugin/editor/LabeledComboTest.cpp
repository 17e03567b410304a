// The labeled combo's layout and caption, and the editor's controls made for
// choice and continuous parameters of any processor.
#include "kit/ui/LabeledKnob.h"
#include "kit/ui/QelLookAndFeel.h"
#include "plugin/editor/LabeledCombo.h"
#include "plugin/editor/PluginEditor.h"
#include "support/ParameterHost.h"
#include "support/UiTestSupport.h"

namespace
{
using Rect = juce::Rectangle<int>;

// The label is min(height, 16) tall; the box starts at y = label height + 18 and is height − 34 −
// 8 tall. At 90 high that gives 90 − 42 = 48; at 42 it gives 0, at 43 it gives 1. Its width is
// width − 4, so 86 gives 82, while 4 and 3 both clamp to 0. At 10 high the label shrinks to 10,
// the box starts at 28 and its height clamps to 0.
TEST (LabeledComboTest, CaptionOnTopAndTheBoxEighteenBelowItAndEightAboveTheBottom)
{
    struct Case
    {
        int width, height;
        Rect label, box;
    };
    const Case cases[] {
        { 86, 90, { 0, 0, 86, 16 }, { 2, 34, 82, 48 } },
        { 86, 10, { 0, 0, 86, 10 }, { 2, 28, 82, 0 } },
        { 86, 42, { 0, 0, 86, 16 }, { 2, 34, 82, 0 } },
        { 86, 43, { 0, 0, 86, 16 }, { 2, 34, 82, 1 } },
        { 4, 90, { 0, 0, 4, 16 }, { 2, 34, 0, 48 } },
        { 3, 90, { 0, 0, 3, 16 }, { 2, 34, 0, 48 } },
    };

    LabeledCombo combo ("MODE");
    for (const auto& c : cases)
    {
        combo.setSize (c.width, c.height);
        EXPECT_EQ (combo.label.getBounds(), c.label) << c.width << "x" << c.height;
        EXPECT_EQ (combo.box.getBounds(), c.box) << c.width << "x" << c.height;
    }
}

TEST (LabeledComboTest, CaptionIsTheFirstChildAndStaysStyledUnderTheEditorsLookAndFeel)
{
    qel::ui::QelLookAndFeel lnf;
    juce::Component parent;
    LabeledCombo combo ("MODE");
    parent.addAndMakeVisible (combo);

    // Child order is fixed: the caption at index 0, the box at 1.
    ASSERT_EQ (combo.getNumChildComponents(), 2);
    EXPECT_EQ (combo.getChildComponent (0), &combo.label);
    EXPECT_EQ (combo.getChildComponent (1), &combo.box);

    qeltest::expectCaptionStyle (combo.label, "MODE", qel::ui::mutableTheme());
    // The style is checked again once the editor's look and feel is set on the parent. It is
    // cleared afterwards so no component still points at lnf when it goes out of scope.
    parent.setLookAndFeel (&lnf);
    qeltest::expectCaptionStyle (combo.label, "MODE", qel::ui::mutableTheme());
    parent.setLookAndFeel (nullptr);
}

// A choice parameter the plug-in itself does not have, and a float beside it.
juce::AudioProcessorValueTreeState::ParameterLayout choiceLayout()
{
    // Index 1 is the default, so "Square" is selected at first. The float runs from −24 to 6 with
    // a default of 0.
    return { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 1 }, "Shape",
                                                           juce::StringArray { "Saw", "Square", "Sine" }, 1),
             std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level",
                                                          juce::NormalisableRange<float> (-24.0f, 6.0f), 0.0f) };
}

TEST (EditorControlTest, ChoiceCellGetsTheChoicesAsIdsFromOneAndFollowsTheParameter)
{
    qeltest::ParameterHost host { choiceLayout() };
    // The third field picks the cell kind here: true yields a LabeledCombo, and false, in the test
    // below, a LabeledKnob.
    auto control = TilvarEditor::makeControl ({ "shape", "SHAPE", true }, host.apvts);
    auto* combo = dynamic_cast<LabeledCombo*> (control.get());
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->label.getText(), "SHAPE");

    const char* const choices[] { "Saw", "Square", "Sine" };
    ASSERT_EQ (combo->box.getNumItems(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (combo->box.getItemText (i), choices[i]);
        EXPECT_EQ (combo->box.getItemId (i), i + 1) << choices[i];
    }
    // Choice index 1 shows as ID 2, the ID always being the index plus one.
    EXPECT_EQ (combo->box.getSelectedId(), 2) << "the default choice, shown as soon as it is attached";

    auto* shape = host.apvts.getParameter ("shape");
    // Index 2, "Sine", normalised; messages are pumped before reading the box.
    shape->setValueNotifyingHost (shape->convertTo0to1 (2.0f));
    qeltest::pumpMessages();
    EXPECT_EQ (combo->box.getSelectedId(), 3);

    combo->box.setSelectedId (1, juce::sendNotificationSync);
    // Choosing ID 1 stores raw index 0.
    EXPECT_FLOAT_EQ (host.apvts.getRawParameterValue ("shape")->load(), 0.0f);
}

TEST (EditorControlTest, ChoiceCellWithoutAChoiceParameterIsShownEmpty)
{
    // A float parameter, and an ID the state does not hold.
    const char* const paramIds[] { "level", "missing" };

    qeltest::ParameterHost host { choiceLayout() };
    for (const auto* paramId : paramIds)
    {
        auto control = TilvarEditor::makeControl ({ paramId, "CHOICE", true }, host.apvts);
        auto* combo = dynamic_cast<LabeledCombo*> (control.get());
        ASSERT_NE (combo, nullptr) << paramId;
        EXPECT_EQ (combo->box.getNumItems(), 0) << paramId;
        // An attachment is made even when the ID names a float or no parameter at all; the box
        // then stays empty.
        EXPECT_NE (combo->attachment, nullptr) << paramId;
    }
}

TEST (EditorControlTest, ContinuousCellGetsAKnobWithTheParametersRange)
{
    qeltest::ParameterHost host { choiceLayout() };
    auto control = TilvarEditor::makeControl ({ "level", "LEVEL", false }, host.apvts);
    auto* knob = dynamic_cast<qel::ui::LabeledKnob*> (control.get());
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->label.getText(), "LEVEL");
    EXPECT_NE (knob->attachment, nullptr);
    // The knob's range comes from the parameter's NormalisableRange.
    EXPECT_DOUBLE_EQ (knob->slider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ (knob->slider.getMaximum(), 6.0);

    knob->slider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.apvts.getRawParameterValue ("level")->load(), -12.0f);
}
} // namespace
