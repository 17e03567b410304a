// Reading back from the X server what a window shows, children included: a
// hosted plug-in's editor lives in an X window of its own, embedded in the
// host's, where no JUCE snapshot of the host's components reaches.
#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay;

namespace qel::snapshot
{
class WindowReader
{
public:
    // Readies Xlib for a host whose plug-ins talk to X from threads of their
    // own, installs the host's error handler and asks the server to keep every
    // top-level window's contents off screen as well, so that a window can be
    // read back whole even where other windows cover it. Create it before
    // anything else touches X.
    WindowReader();
    ~WindowReader();

    // Empty when the reader is ready, else why not.
    juce::String problem() const;

    // Windows are named by a JUCE peer's native handle.
    bool isOnScreen (void* nativeHandle) const;

    // Paints a window that is on screen, children included, in blankColour and
    // asks every window in it to draw itself again. A window appears holding a
    // copy of the screen where it opens; once blanked, that copy cannot pass
    // for its own drawing.
    void blank (void* nativeHandle) const;

    // The pixels of a window that is on screen, or an invalid image with the
    // reason in `error`.
    juce::Image read (void* nativeHandle, juce::String& error) const;

    // Presses and releases the left button at a point of a window that is on
    // screen, through the XTest extension, as a person's mouse would.
    bool click (void* nativeHandle, juce::Point<int> position, juce::String& error) const;

    // Presses and releases a key, named as X names it ("Down", "Return"),
    // through the XTest extension; it goes where the X focus is.
    bool pressKey (const char* keyName, juce::String& error) const;

    // What the screen shows of a window and of every pop-up window (a menu,
    // say) open over the screen, as one picture of the area they cover.
    juce::Image readWithPopups (void* nativeHandle, juce::String& error) const;

    // Full red and blue, a colour no editor here draws.
    static inline const juce::Colour blankColour { 0xffff00ff };

private:
    _XDisplay* display = nullptr;
    bool hasComposite = false;

    JUCE_DECLARE_NON_COPYABLE (WindowReader)
};
} // namespace qel::snapshot
