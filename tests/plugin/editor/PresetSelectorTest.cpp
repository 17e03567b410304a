// The preset selector's flows, driven through the editor's own components as
// a person drives them: the menus' items, the naming strip's field and
// buttons, and the mark for values changed since the preset was loaded.
#include "EditorFixture.h"

#include "plugin/editor/PresetSelector.h"

namespace
{
using qeltest::EditorTest;

class PresetSelectorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (open());
        // The editor's presets component is reached as the PresetSelector it is.
        selector = dynamic_cast<PresetSelector*> (presets);
        ASSERT_NE (selector, nullptr);
    }

    // The item of the selector's menu whose text starts with `text`.
    juce::PopupMenu::Item itemOf (const juce::String& text, bool withPresets = true)
    {
        // The menu is rebuilt on each call, so its enabled and ticked states follow the current
        // state. Matching is by prefix, so a short text picks the first matching item in menu
        // order.
        const auto menu = selector->makeMenu (withPresets);
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().text.startsWith (text))
                return items.getItem();
        ADD_FAILURE() << "no menu item '" << text << "'";
        // After the failure an empty item comes back, with itemID 0.
        return juce::PopupMenu::Item();
    }

    void chooseItem (const juce::String& text, bool withPresets = true)
    {
        const auto item = itemOf (text, withPresets);
        // choose receives the ID directly, so a disabled item is refused here, as a menu would
        // never deliver one.
        ASSERT_TRUE (item.isEnabled) << text;
        selector->choose (item.itemID);
    }

    // Types into the naming strip and presses its accept button.
    void answer (const juce::String& typed)
    {
        ASSERT_TRUE (presetPanel->isVisible());
        // true sends the field's change notification, as typing would.
        presetPanel->field.setText (typed, true);
        // JUCE's triggerClick posts the click, so it runs only during the pump that follows.
        presetPanel->acceptButton.triggerClick();
        qeltest::pumpMessages();
    }

    void moveKnob (int index, double proportion)
    {
        auto& slider = knobs[index]->slider;
        slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
        // The mark for changed values is brought up to date by the editor's tick.
        tilvarEditor->tick();
    }

    juce::String shown() { return selector->getText(); }

    std::optional<PresetFile::Preset> onDisk (const juce::String& name)
    {
        juce::String error;
        // Each user preset is the file "<name>.tilvar" in the presets folder.
        return PresetFile::read (presetHome.presets().getChildFile (name + ".tilvar"), error);
    }

    PresetSelector* selector = nullptr;
};

TEST_F (PresetSelectorTest, SavesMarksRenamesAndDeletesAPresetOfTheUsers)
{
    constexpr int cutoffKnob = 3;
    moveKnob (cutoffKnob, 0.25);
    EXPECT_EQ (shown(), "VA Start *");

    // A factory preset stays as it is: Save asks for a new name.
    ASSERT_NO_FATAL_FAILURE (chooseItem ("Save"));
    ASSERT_TRUE (presetPanel->field.isVisible());
    // The surrounding spaces are trimmed, as the saved name "Glass Pad" shows.
    ASSERT_NO_FATAL_FAILURE (answer ("  Glass Pad "));
    EXPECT_FALSE (presetPanel->isVisible()) << presetPanel->message.getText();
    const auto saved = onDisk ("Glass Pad");
    ASSERT_TRUE (saved.has_value());
    // The file's values follow control order, so index 3 is the cutoff.
    EXPECT_EQ (saved->values[cutoffKnob], qeltest::valueOf (processor, Params::ID::cutoff));
    EXPECT_EQ (shown(), "Glass Pad");
    EXPECT_TRUE (itemOf ("Glass Pad").isTicked);

    // Moved, marked; saved, unmarked, and the file follows.
    moveKnob (cutoffKnob, 0.75);
    EXPECT_EQ (shown(), "Glass Pad *");
    // false builds the menu without preset entries.
    ASSERT_NO_FATAL_FAILURE (chooseItem ("Save \"Glass Pad\"", false));
    tilvarEditor->tick();
    EXPECT_EQ (shown(), "Glass Pad");
    EXPECT_EQ (onDisk ("Glass Pad")->values[cutoffKnob], qeltest::valueOf (processor, Params::ID::cutoff));

    ASSERT_NO_FATAL_FAILURE (chooseItem ("Rename", false));
    EXPECT_EQ (presetPanel->field.getText(), "Glass Pad");
    ASSERT_NO_FATAL_FAILURE (answer ("Glass Organ"));
    EXPECT_FALSE (onDisk ("Glass Pad").has_value());
    EXPECT_TRUE (onDisk ("Glass Organ").has_value());
    EXPECT_EQ (shown(), "Glass Organ");

    ASSERT_NO_FATAL_FAILURE (chooseItem ("Delete", false));
    EXPECT_FALSE (presetPanel->field.isVisible()) << "a deletion is confirmed, not named";
    // A deletion is confirmed with an empty answer.
    ASSERT_NO_FATAL_FAILURE (answer ({}));
    EXPECT_FALSE (onDisk ("Glass Organ").has_value());
    // With the user's preset gone, only the four factory presets remain.
    EXPECT_EQ (selector->getNumItems(), 4);
    EXPECT_FALSE (itemOf ("Rename").isEnabled) << "nothing of the user's is loaded";
}

TEST_F (PresetSelectorTest, ARefusedNameIsExplainedInTheStripWhichStaysOpen)
{
    presetHome.presets().createDirectory();
    // An empty string from saveAsNew means success.
    ASSERT_EQ (PresetFolder().saveAsNew ({ "Bass", PresetFile::defaultValues() }), "");

    ASSERT_NO_FATAL_FAILURE (chooseItem ("Save As"));
    // Clashes ignore case for factory and user names alike, and a slash is refused.
    for (const auto& [typed, reason] : { std::pair<const char*, const char*> { "fm ZONE", "factory preset" },
                                         { "BASS", "There is a preset called \"Bass\" already" },
                                         { "a/b", "cannot contain /" } })
    {
        ASSERT_NO_FATAL_FAILURE (answer (typed));
        EXPECT_TRUE (presetPanel->isVisible()) << typed;
        EXPECT_TRUE (presetPanel->message.getText().contains (reason)) << typed << ": " << presetPanel->message.getText();
    }

    presetPanel->cancelButton.triggerClick();
    qeltest::pumpMessages();
    EXPECT_FALSE (presetPanel->isVisible());
    // None of the refused names reached the disk.
    EXPECT_EQ (PresetFolder().names().joinIntoString ("|"), "Bass");
    EXPECT_EQ (shown(), "VA Start");
}

TEST_F (PresetSelectorTest, ARefusedFileLeavesEveryValueAsItWasAndSaysWhy)
{
    presetHome.presets().createDirectory();
    presetHome.presets().getChildFile ("Broken.tilvar").replaceWithText (R"({ "format": "qel-tilvar-preset", "version": 1,
        "name": "Broken", "values": { "tilvar": 0.5, "cutoff": 99999 } })");
    moveKnob (0, 0.6);
    // A snapshot of every value, compared after the refused load.
    const auto before = qeltest::stateOf (processor);

    // The folder is reread so the hand-written file appears in the menu.
    selector->readFolder();
    ASSERT_NO_FATAL_FAILURE (chooseItem ("Broken"));

    EXPECT_TRUE (presetPanel->isVisible());
    EXPECT_EQ (presetPanel->message.getText(),
               "Cannot load \"Broken\": cutoff is 99999, outside its range 20 to 20000.");
    // Nothing is applied partly: the out-of-range cutoff stops the whole load.
    EXPECT_TRUE (qeltest::stateOf (processor) == before) << "a value moved";
    // The mark from the earlier knob move stays.
    EXPECT_EQ (shown(), "VA Start *");
}

TEST_F (PresetSelectorTest, PreviousAndNextStepThroughTheWholeListAndWrapAround)
{
    presetHome.presets().createDirectory();
    for (const auto* name : { "b Keys", "A Bell" })
        ASSERT_EQ (PresetFolder().saveAsNew ({ name, PresetFile::defaultValues() }), "");

    // After the factory presets in table order come the user presets sorted ignoring case ("A
    // Bell" before "b Keys", though saved the other way round), then back to "VA Start".
    const char* const forward[] { "FM Zone", "Slow Traveler", "Organ End", "A Bell", "b Keys", "VA Start" };
    for (const auto* expected : forward)
    {
        ASSERT_NO_FATAL_FAILURE (chooseItem ("Next", false));
        EXPECT_EQ (shown(), expected);
        EXPECT_EQ (processor.loadedPreset.name(), expected);
    }

    // From "VA Start", Previous wraps backwards to the last user preset.
    ASSERT_NO_FATAL_FAILURE (chooseItem ("Previous"));
    EXPECT_EQ (shown(), "b Keys");
}

TEST_F (PresetSelectorTest, APresetSavedInAnotherInstanceIsListedWhenTheListOpensNext)
{
    TilvarProcessor otherProcessor;
    auto other = qeltest::openEditor (otherProcessor);
    // The other editor's selector sits just after the controls and its naming panel three places
    // later.
    auto* otherSelector = dynamic_cast<PresetSelector*> (other->getChildComponent (numControls));
    auto* otherPanel = dynamic_cast<PresetNamePanel*> (other->getChildComponent (numControls + 3));
    ASSERT_NE (otherSelector, nullptr);
    ASSERT_NE (otherPanel, nullptr);

    otherSelector->choose (PresetSelector::saveAs);
    otherPanel->field.setText ("From Next Door");
    otherPanel->acceptButton.triggerClick();
    qeltest::pumpMessages();
    ASSERT_EQ (otherSelector->getNumItems(), 5);

    // This selector has not reread the folder yet.
    EXPECT_EQ (selector->getNumItems(), 4);
    showOnScreen();
    // Opening the list rereads the folder; it needs the editor on screen, and the menu is
    // dismissed at once.
    selector->showPopup();
    qeltest::pumpMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    qeltest::pumpMessages();
    ASSERT_EQ (selector->getNumItems(), 5);
    EXPECT_EQ (selector->getItemText (4), "From Next Door");

    ASSERT_NO_FATAL_FAILURE (chooseItem ("From Next Door"));
    EXPECT_EQ (processor.loadedPreset.name(), "From Next Door");
}
} // namespace
