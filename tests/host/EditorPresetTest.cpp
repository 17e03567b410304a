// A user preset chosen through the built VST3's editor, as a person chooses
// it in a host: the preset selector clicked and its menu stepped with the
// keyboard, on an X display. The host then holds exactly the preset's values.
#include "plugin/presets/PresetFile.h"
#include "support/TemporaryPresetHome.h"
#include "tools/host/PluginSession.h"
#include "tools/snapshot/EditorCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::snapshot;

// The middle of the preset selector, in the editor's pixels.
const juce::Point<int> selectorMiddle { 622, 46 };

TEST (EditorPresetTest, AUserPresetChosenInTheEditorSetsExactlyItsValuesInTheHost)
{
    const qeltest::TemporaryPresetHome home; // read by the plug-in as its menu opens
    PresetFile::Preset preset { "Glass Pad", {} };
    for (size_t i = 0; i < preset.values.size(); ++i)
        preset.values[i] = Params::table[i].minimum + 0.3f * (Params::table[i].maximum - Params::table[i].minimum);
    ASSERT_TRUE (home.presets().createDirectory());
    ASSERT_TRUE (home.presets().getChildFile ("Glass Pad.tilvar").replaceWithText (PresetFile::toText (preset)));

    const WindowReader reader;
    if (reader.problem().isNotEmpty())
        GTEST_SKIP() << reader.problem();

    juce::String error;
    auto session = qel::host::PluginSession::open (juce::File (QEL_VST3_BUNDLE_PATH), error);
    ASSERT_NE (session, nullptr) << error;
    const auto editor = showEditor (session->plugin(), reader, 1.0f, error);
    ASSERT_NE (editor, nullptr) << error;
    auto* window = editor->getPeer()->getNativeHandle();

    // The list: four factory presets, then Glass Pad, the fifth step down.
    ASSERT_TRUE (reader.click (window, selectorMiddle, error)) << error;
    runMessageLoopFor (500.0);
    for (const auto* key : { "Down", "Down", "Down", "Down", "Down", "Return" })
    {
        ASSERT_TRUE (reader.pressKey (key, error)) << error;
        runMessageLoopFor (50.0);
    }
    runMessageLoopFor (300.0);

    const auto state = session->componentState();
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    EXPECT_EQ (tree.getChildWithName ("LOADED_PRESET")["name"].toString(), "Glass Pad");

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        const auto* id = Params::table[i].id;
        const auto value = (float) (double) tree.getChildWithProperty ("id", id)["value"];
        // Within the parameter's 0.0001 grid and float precision at its size.
        EXPECT_NEAR (value, preset.values[i], 1.0e-4 + 1.0e-6 * std::abs (preset.values[i])) << id;
    }
}
} // namespace
