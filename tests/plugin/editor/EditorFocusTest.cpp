// Who gets the computer keys with the editor on screen. In a plug-in host a
// click anywhere leaves them with the host's window, and a value box holds
// them only while it is edited; in the standalone app a click on the
// keyboard lets the keys play it.
#include "EditorFixture.h"

// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
// Xlib's event type would stand in for juce::KeyPress below.
#undef KeyPress

namespace
{
using qeltest::EditorTest;

// Another program's window that has the X input focus, as a host's window
// has it when the user clicks into the plug-in's editor.
class HostWindowStandIn
{
public:
    HostWindowStandIn()
    {
        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 1000, 900, 20, 20, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        takeFocus();
    }

    ~HostWindowStandIn()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void takeFocus()
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    bool hasFocus() const
    {
        Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused == window;
    }

private:
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;
};

// A click as JUCE's X11 window receives one: the pointer comes in, the
// window comes to the front and takes the X focus, the button goes down and
// up. Clicks a second apart make no double click; held longer than JUCE's
// 300 ms a press would count as a drag.
void clickAt (juce::Component& editor, juce::Point<float> position)
{
    static auto now = juce::Time::currentTimeMillis();
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto send = [&] (juce::ModifierKeys buttons)
    {
        now += buttons.isAnyMouseButtonDown() ? 1000 : 50;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        qeltest::pumpMessages();
    };

    send ({});
    peer->toFront (true);
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});

}

juce::Point<float> centreOf (juce::Component& editor, juce::Component& child)
{
    return editor.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
}

juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// The component of the editor's window that has JUCE's keyboard focus, if any.
juce::Component* focusIn (juce::Component& editor)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && focused->getPeer() == editor.getPeer() ? focused : nullptr;
}

class EditorFocusTest : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (open());
        showOnScreen();
        host.takeFocus();
    }

    HostWindowStandIn host;
};

TEST_F (EditorFocusTest, ClicksAnywhereLeaveTheKeysWithTheHost)
{
    struct Case
    {
        const char* what;
        juce::Point<float> where;
        bool opensAMenu;
    };
    const auto key = keyboard->getRectangleForKey (48);
    const Case cases[] {
        { "the background", { 360.0f, 8.0f }, false },
        { "a knob", centreOf (*editor, knobs[3]->slider), false },
        { "a knob's caption", centreOf (*editor, knobs[5]->label), false },
        { "the preset selector", centreOf (*editor, *presets), true },
        { "a key", editor->getLocalPoint (keyboard, key.getCentre().withY (key.getBottom() - 4.0f)), false },
        { "the meter", centreOf (*editor, *meter), false },
    };

    const auto windows = juce::ComponentPeer::getNumPeers();
    for (const auto& c : cases)
    {
        host.takeFocus();
        ASSERT_NO_FATAL_FAILURE (clickAt (*editor, c.where));
        EXPECT_EQ (focusIn (*editor), nullptr) << c.what << " took JUCE's keyboard focus";
        EXPECT_TRUE (host.hasFocus()) << c.what << " kept the X input focus from the host";
        // A menu in a window of its own would take the X focus when clicked.
        EXPECT_EQ (juce::ComponentPeer::getNumPeers(), windows) << c.what;
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.opensAMenu) << c.what;
        qeltest::pumpMessages();
        EXPECT_TRUE (host.hasFocus()) << "after " << c.what << "'s menu closed";
    }
}

TEST_F (EditorFocusTest, AValueBoxHoldsTheKeysWhileEditedAndGivesThemBackWhenEditingEnds)
{
    struct Case
    {
        const char* ending;
        bool byClickElsewhere;
        int key;
        float cutoff; // what the typed "2000" leaves
    };
    const Case cases[] {
        { "Return", false, juce::KeyPress::returnKey, 2000.0f },
        { "Escape", false, juce::KeyPress::escapeKey, 1200.0f },
        { "a click elsewhere", true, 0, 2000.0f },
    };

    auto& cutoff = knobs[3]->slider;
    auto* box = valueBoxOf (cutoff);
    ASSERT_NE (box, nullptr);
    auto* peer = editor->getPeer();

    for (const auto& c : cases)
    {
        cutoff.setValue (1200.0, juce::sendNotificationSync);
        host.takeFocus();
        ASSERT_NO_FATAL_FAILURE (clickAt (*editor, centreOf (*editor, *box)));
        auto* field = box->getCurrentTextEditor();
        ASSERT_NE (field, nullptr) << c.ending;
        EXPECT_EQ (focusIn (*editor), field) << c.ending;
        EXPECT_FALSE (host.hasFocus()) << c.ending << ": the host kept the keys while a value is typed";

        for (const auto digit : juce::String ("2000"))
            peer->handleKeyPress (juce::KeyPress (digit, {}, digit));
        EXPECT_EQ (field->getText(), "2000") << c.ending;

        if (c.byClickElsewhere)
            ASSERT_NO_FATAL_FAILURE (clickAt (*editor, { 360.0f, 8.0f }));
        else
            peer->handleKeyPress (juce::KeyPress (c.key));
        qeltest::pumpMessages();

        EXPECT_FALSE (box->isBeingEdited()) << c.ending;
        EXPECT_NEAR (qeltest::valueOf (processor, "cutoff"), c.cutoff, 1e-3f) << c.ending;
        EXPECT_EQ (focusIn (*editor), nullptr) << c.ending;
        EXPECT_TRUE (host.hasFocus()) << "after " << c.ending;
    }
}

// The standalone app has no host to leave the keys to.
TEST (StandaloneEditorFocusTest, AClickOnTheKeyboardLetsTheComputerKeysPlayIt)
{
    // As JUCE's standalone app makes its processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TilvarProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    auto editor = qeltest::openEditor (processor);
    qel::x11::ignoreXErrors();
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*> (editor->getChildComponent (qeltest::numParameters + 2));
    ASSERT_NE (keyboard, nullptr);
    const auto key = keyboard->getRectangleForKey (48);
    ASSERT_NO_FATAL_FAILURE (clickAt (*editor, editor->getLocalPoint (keyboard, key.getCentre().withY (key.getBottom() - 4.0f))));
    EXPECT_TRUE (keyboard->hasKeyboardFocus (false));
    EXPECT_TRUE (keyboard->keyPressed (juce::KeyPress ('a'))) << "'a' is no longer mapped to a key";
}
} // namespace
