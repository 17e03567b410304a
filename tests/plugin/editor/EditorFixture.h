// Opens a TilvarEditor on a real processor the way a host does, with the
// user's settings in a folder of the test's own, and finds its children by
// their place in the editor's stacking order.
#pragma once

#include "kit/ui/LabeledKnob.h"
#include "plugin/editor/PluginEditor.h"
#include "support/ProcessorFixture.h"
#include "support/TemporaryPresetHome.h"
#include "support/UiTestSupport.h"
#include "tools/x11/XErrors.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace qeltest
{
// Points the per-user settings at an empty folder of the test's own while it
// lives, so that no test reads or changes the user's zoom; processes started
// meanwhile inherit it.
class ScopedSettingsFolder
{
public:
    ScopedSettingsFolder()
    {
        if (const auto* previous = std::getenv (variable))
            previousValue = previous;

        EXPECT_TRUE (folder.createDirectory());
        setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsFolder()
    {
        if (previousValue.has_value())
            setenv (variable, previousValue->c_str(), 1);
        else
            unsetenv (variable);

        folder.deleteRecursively();
    }

private:
    static constexpr const char* variable = "XDG_CONFIG_HOME";
    std::optional<std::string> previousValue;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("settings", "");
};

// Closes an editor as a host's wrapper does: tell the processor first.
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using EditorPtr = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

inline EditorPtr openEditor (TilvarProcessor& processor)
{
    return EditorPtr (processor.createEditorIfNeeded());
}

// A left-button press (or release) at a point of the target, as the mouse
// sends it; or a press of another button.
inline juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
{
    using Source = juce::MouseInputSource;
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             buttons,
             Source::defaultPressure,
             Source::defaultOrientation,
             Source::defaultRotation,
             Source::defaultTiltX,
             Source::defaultTiltY,
             &target,
             &target,
             now,
             position,
             now,
             1,
             false };
}

class EditorTest : public ::testing::Test
{
protected:
    static constexpr int numControls = numParameters;

    // Bottom to top: the controls in table order, presets, meter, keyboard,
    // and the preset naming strip over them all.
    void open()
    {
        editor = openEditor (processor);
        tilvarEditor = dynamic_cast<TilvarEditor*> (editor.get());
        ASSERT_NE (tilvarEditor, nullptr);
        ASSERT_EQ (editor->getNumChildComponents(), numControls + 4);

        for (int i = 0; i < numControls; ++i)
        {
            knobs[i] = dynamic_cast<qel::ui::LabeledKnob*> (editor->getChildComponent (i));
            ASSERT_NE (knobs[i], nullptr) << "child " << i;
        }
        presets = dynamic_cast<juce::ComboBox*> (editor->getChildComponent (numControls));
        meter = dynamic_cast<qel::ui::MeterComponent*> (editor->getChildComponent (numControls + 1));
        keyboard = dynamic_cast<juce::MidiKeyboardComponent*> (editor->getChildComponent (numControls + 2));
        presetPanel = dynamic_cast<PresetNamePanel*> (editor->getChildComponent (numControls + 3));
        ASSERT_NE (presetPanel, nullptr);
        ASSERT_NE (presets, nullptr);
        ASSERT_NE (meter, nullptr);
        ASSERT_NE (keyboard, nullptr);
    }

    // In a window of its own, as a host shows it.
    void showOnScreen()
    {
        qel::x11::ignoreXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // First, so the editor lists this test's presets and reads this test's
    // zoom, none of the user's.
    TemporaryPresetHome presetHome;
    ScopedSettingsFolder settingsFolder;
    TilvarProcessor processor;
    EditorPtr editor;
    TilvarEditor* tilvarEditor = nullptr;
    qel::ui::LabeledKnob* knobs[numControls] {};
    juce::ComboBox* presets = nullptr;
    qel::ui::MeterComponent* meter = nullptr;
    juce::MidiKeyboardComponent* keyboard = nullptr;
    PresetNamePanel* presetPanel = nullptr;
};
} // namespace qeltest
