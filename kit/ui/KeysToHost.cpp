// Keyboard focus left to the host: component flags, and the X input focus
// handed back through JUCE's own X connection.
// JUCE shows its X11 window system to code that asks for it before any JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "kit/ui/KeysToHost.h"

namespace qel::ui
{
namespace
{
bool isTextField (juce::Component& component)
{
    return dynamic_cast<juce::TextEditor*> (&component) != nullptr;
}

// The window that has the X input focus now (or PointerRoot), and whether it
// is the peer's own window or one inside it.
struct XFocus
{
    ::Window window = 0;
    bool insidePeer = false;
};

XFocus xFocusNow (juce::ComponentPeer& peer)
{
    auto* x = juce::XWindowSystem::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XFocus focus;
    int revertTo = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (x->getDisplay(), &focus.window, &revertTo);
    focus.insidePeer = x->isFocused ((::Window) peer.getNativeHandle());
    return focus;
}
} // namespace

void keepOffKeyboardFocus (juce::Component& root)
{
    if (! isTextField (root))
    {
        root.setWantsKeyboardFocus (false);
        root.setMouseClickGrabsKeyboardFocus (false);
    }

    for (auto* child : root.getChildren())
        keepOffKeyboardFocus (*child);
}

KeysToHost::KeysToHost (juce::Component& editorToWatch) : editor (editorToWatch)
{
    keepOffKeyboardFocus (editor);
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeysToHost::~KeysToHost()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
}

void KeysToHost::mouseEnter (const juce::MouseEvent&)
{
    // Children made since (a slider remakes its value box for a new
    // look-and-feel) keep off the focus as well before they can be clicked.
    keepOffKeyboardFocus (editor);

    // The last moment before a click in which the host surely still has the
    // focus it means to keep.
    if (auto* peer = editor.getPeer())
        if (const auto focus = xFocusNow (*peer); ! focus.insidePeer && focus.window != None)
            hostFocus = focus.window;
}

void KeysToHost::mouseDown (const juce::MouseEvent&)
{
    giveBackUnlessTyping();
}

void KeysToHost::globalFocusChanged (juce::Component*)
{
    giveBackUnlessTyping();
}

void KeysToHost::timerCallback()
{
    giveBackUnlessTyping();
}

void KeysToHost::giveBackUnlessTyping()
{
    auto* peer = editor.getPeer();
    if (peer == nullptr || hostFocus == 0)
        return;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && focused->getPeer() == peer)
        return;

    // A menu drawn in the editor closes the moment no JUCE window has the X
    // focus, so taking it away in the middle of a click on an item would
    // close the menu before the click chose the item. The focus goes back
    // once the menu has closed.
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal->getPeer() == peer)
    {
        startTimer (menuPollMilliseconds);
        return;
    }

    stopTimer();

    if (! xFocusNow (*peer).insidePeer)
        return;

    auto* x = juce::XWindowSystem::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSetInputFocus (x->getDisplay(), (::Window) hostFocus, RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xFlush (x->getDisplay());
}
} // namespace qel::ui
