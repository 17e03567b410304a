// Leaves the computer keyboard with the host that shows an editor: only a
// text field being edited holds the keys, and only while it is edited.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel::ui
{
// Neither a click nor a focus search lands on root or anything in it now,
// text fields excepted: those take the focus only when editing starts.
void keepOffKeyboardFocus (juce::Component& root);

// Watches an editor in a plug-in host. JUCE's X11 window takes the X input
// focus on every button press, whatever its components want, and JUCE's
// plug-in wrappers pass no key they leave unused on to the host: a click
// anywhere in the editor would leave every key with a window that drops it.
// So the window that held the focus when the pointer came in gets it back
// after each click, and whenever editing ends, unless a component of the
// editor's window has JUCE's keyboard focus (only a text field being edited
// takes it, see keepOffKeyboardFocus); while a menu of the editor's is open,
// it goes back when the menu closes.
class KeysToHost : private juce::MouseListener, private juce::FocusChangeListener, private juce::Timer
{
public:
    // editor must outlive this; its children are made to keep off the focus.
    explicit KeysToHost (juce::Component& editor);
    ~KeysToHost() override;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void timerCallback() override;

    void giveBackUnlessTyping();

    // How often to look whether an open menu has closed: soon enough that the
    // host has its keys back before a person reaches for them.
    static constexpr int menuPollMilliseconds = 50;

    juce::Component& editor;
    // An X11 Window id, kept as a plain integer so that no Xlib header leaks here.
    unsigned long hostFocus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeysToHost)
};
} // namespace qel::ui
