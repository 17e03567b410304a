// The user's zoom: each step draws the editor's one layout larger in a window
// sized to match, the host's scale multiplies it, the background's menu
// offers it, and the choice opens every later editor at it, in this process
// or another, without touching the saved session.
#include "EditorFixture.h"
#include "support/CommandRunner.h"
#include "support/PictureScale.h"

#include <map>
#include <tuple>
#include <vector>

namespace
{
using qeltest::EditorTest;
using Rect = juce::Rectangle<int>;

constexpr int editorWidth = 720;
constexpr int editorHeight = 400;
const Rect presetsAt100 { 546, 32, 152, 28 };
const Rect keyboardAt100 { 18, 314, 684, 62 };

float scaleOf (int percent)
{
    return (float) percent / 100.0f;
}

// Pixels that differ, or -1 when the pictures differ in size.
int countDiffering (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
    return differing;
}

TEST_F (EditorTest, EachZoomDrawsTheOneLayoutLargerInAWindowSizedToMatch)
{
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_EQ (tilvarEditor->getZoom(), 100);

    // The 100 % editor on a display of each zoom's density: vectors and text
    // drawn at that scale, which is what a zoom must draw, not a stretched picture.
    std::map<int, juce::Image> native;
    for (const auto percent : qel::zoom::offeredPercents)
        native[percent] = qeltest::renderOf (*editor, scaleOf (percent));
    // Zoom 200 % in a host of scale 1.5.
    const auto nativeAt300 = qeltest::renderOf (*editor, 3.0f);

    for (const auto percent : { 150, 125, 200, 175, 100 })
    {
        tilvarEditor->setZoom (percent);
        const auto scale = scaleOf (percent);
        const auto where = ::testing::Message() << percent << " %";

        EXPECT_EQ (editor->getWidth(), juce::roundToInt ((float) editorWidth * scale)) << where;
        EXPECT_EQ (editor->getHeight(), juce::roundToInt ((float) editorHeight * scale)) << where;
        EXPECT_EQ (presets->getBounds(), presetsAt100) << where;
        EXPECT_EQ (keyboard->getBounds(), keyboardAt100) << where;
        EXPECT_EQ (editor->getLocalArea (keyboard, keyboard->getLocalBounds().toFloat()), keyboardAt100.toFloat() * scale) << where;

        EXPECT_EQ (countDiffering (qeltest::renderOf (*editor), native[percent]), 0) << where;
    }

    // The host's scale multiplies the zoom: the wrapper that holds the editor
    // sizes the host's window by it, and every cached picture is remade for it.
    juce::Component wrapper;
    wrapper.addAndMakeVisible (*editor);
    tilvarEditor->setZoom (200);
    editor->setScaleFactor (1.5f);
    const auto inWrapper = wrapper.getLocalArea (editor.get(), editor->getLocalBounds());
    EXPECT_EQ (inWrapper, Rect (0, 0, 2160, 1200));
    wrapper.setSize (inWrapper.getWidth(), inWrapper.getHeight());
    EXPECT_EQ (countDiffering (qeltest::renderOf (wrapper), nativeAt300), 0);
    wrapper.removeChildComponent (editor.get());
}

TEST_F (EditorTest, TheBackgroundsMenuOffersEachZoomWithTheCurrentOneTicked)
{
    ASSERT_NO_FATAL_FAILURE (open());
    tilvarEditor->setZoom (150);

    using Item = std::tuple<int, juce::String, bool>;
    std::vector<Item> items;
    const auto menu = tilvarEditor->zoomMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0)
            items.emplace_back (item.itemID, item.text, item.isTicked);

    const std::vector<Item> expected { { 100, "100 %", false }, { 125, "125 %", false }, { 150, "150 %", true },
                                       { 175, "175 %", false }, { 200, "200 %", false } };
    EXPECT_EQ (items, expected);

    // On the background, between the header texts and the meter.
    showOnScreen();
    const juce::Point<float> background { 440.0f, 30.0f };
    editor->mouseDown (qeltest::pressAt (*editor, background, juce::ModifierKeys::rightButtonModifier));
    // JUCE 8 may open the menu a few messages later than JUCE 7.
    for (int i = 0; i < 20 && juce::Component::getCurrentlyModalComponent() == nullptr; ++i)
        qeltest::pumpMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a right-click opened no menu";

    editor->mouseDown (qeltest::pressAt (*editor, background));
    qeltest::pumpMessages();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a left-click opened a menu";

    // Dismissing the menu chooses nothing.
    tilvarEditor->setZoom (0);
    EXPECT_EQ (tilvarEditor->getZoom(), 150);
}

TEST_F (EditorTest, AChosenZoomOpensEveryNewEditorAtItAndLeavesTheSavedSessionAlone)
{
    ASSERT_NO_FATAL_FAILURE (open());
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);
    tilvarEditor->setZoom (175);
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);

    editor.reset();
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (tilvarEditor->getZoom(), 175);
    EXPECT_EQ (editor->getWidth(), 1260);

    // A kept value that no menu offers opens at 100 %, as a new user's editor does.
    editor.reset();
    ASSERT_TRUE (qel::zoom::save (137));
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (tilvarEditor->getZoom(), 100);
    EXPECT_EQ (editor->getWidth(), editorWidth);
}

TEST_F (EditorTest, AZoomChosenHereOpensTheNextEditorInANewProcessAtIt)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zoom-test", "");
    ASSERT_TRUE (folder.createDirectory());

    // The built VST3's editor, opened by the snapshot command in a process of
    // its own, which reads the settings this test's editor writes.
    const auto snapshot = [&folder] (const juce::String& name)
    {
        const auto result = qeltest::runCommand (QEL_SNAPSHOT_COMMAND, { "--preset", "FM Zone", "--out", "{dir}/" + name },
                                                 folder, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
    };

    const auto atHundred = snapshot ("100.png");
    ASSERT_EQ (atHundred.getBounds(), Rect (0, 0, editorWidth, editorHeight));
    const auto background = atHundred.getPixelAt (2, 2);

    ASSERT_NO_FATAL_FAILURE (open());
    for (const auto percent : { 150, 200 })
    {
        tilvarEditor->setZoom (percent);
        const auto picture = snapshot (juce::String (percent) + ".png");
        const auto where = ::testing::Message() << percent << " %";

        ASSERT_EQ (picture.getBounds(), Rect (0, 0, editorWidth * percent / 100, editorHeight * percent / 100)) << where;
        // Whole: the editor's own background reaches every corner of the window.
        for (const auto corner : { juce::Point<int> { 2, 2 }, juce::Point<int> { picture.getWidth() - 3, 2 },
                                   juce::Point<int> { 2, picture.getHeight() - 3 },
                                   juce::Point<int> { picture.getWidth() - 3, picture.getHeight() - 3 } })
            EXPECT_EQ (picture.getPixelAt (corner.x, corner.y), background) << where << " at " << corner.toString();

        const auto difference = qeltest::differenceOf (qeltest::scaledDownByArea (picture, editorWidth, editorHeight), atHundred);
        EXPECT_LT (difference.meanLevels, qeltest::PictureDifference::sameDrawingMeanLevels) << where << ": " << difference;
        EXPECT_LT (difference.shareFar, qeltest::PictureDifference::sameDrawingShareFar) << where << ": " << difference;
    }

    folder.deleteRecursively();
}
} // namespace
