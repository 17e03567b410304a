// X11 read-back: top-level windows redirected through the Composite extension,
// their pixmaps read with XGetImage and converted through the visual's masks.
#include "tools/snapshot/WindowReader.h"

#include "tools/x11/XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/extensions/Xcomposite.h>

namespace qel::snapshot
{
namespace
{
// One colour channel of an X pixel, scaled to 8 bits.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask means the visual has no such channel; returning here also keeps the loop below
    // from running forever.
    if (mask == 0)
        return 0;

    // The shift is the number of zero bits below the mask: 16 for a mask of 0xFF0000.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;

    // Scales a field of any width to 0–255. For a 5-bit field (mask 0xF800, shift 11, maximum 31),
    // 31 gives 255 and 16 gives 16 × 255 / 31 = 131.
    return (juce::uint8) (((pixel & mask) >> shift) * 255u / (mask >> shift));
}

Window toWindow (void* nativeHandle)
{
    // JUCE's native handle for a peer on X11 is the X window id, carried in a pointer.
    return (Window) (juce::pointer_sized_uint) nativeHandle;
}

// Every window in the tree gets an Expose event for all of itself, which is
// how X asks a client to draw.
void exposeTree (Display& display, Window window)
{
    // A width and height of zero reach the window's edges, and True makes the server send Expose
    // events for the cleared area.
    XClearArea (&display, window, 0, 0, 0, 0, True);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    // A window that cannot be queried has its children skipped.
    if (XQueryTree (&display, window, &root, &parent, &children, &numChildren) == 0)
        return;

    for (unsigned int i = 0; i < numChildren; ++i)
        exposeTree (display, children[i]);

    // The list of children is allocated by Xlib and must be freed with XFree.
    if (children != nullptr)
        XFree (children);
}

juce::Image toImage (XImage& pixels, const Visual& visual)
{
    // The image is not cleared because every pixel is written below.
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            // XGetPixel handles the image's byte order and bits per pixel.
            const auto pixel = XGetPixel (&pixels, x, y);
            bitmap.setPixelColour (x, y, juce::Colour (channel (pixel, visual.red_mask),
                                                       channel (pixel, visual.green_mask),
                                                       channel (pixel, visual.blue_mask)));
        }
    }

    return image;
}
} // namespace

WindowReader::WindowReader()
{
    // XInitThreads must be the first Xlib call so that this connection can be used from more than
    // one thread.
    XInitThreads();

    // A virtual display that several snapshots share can refuse a connection
    // for a moment while it is busy; a few short retries ride that out.
    constexpr int connectAttempts = 20;
    // At most 20 attempts, with 100 ms between them, or about 1.9 s of waiting in all.
    for (int attempt = 0; attempt < connectAttempts && display == nullptr; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (100);
        display = XOpenDisplay (nullptr);
    }

    if (display == nullptr)
        return;

    x11::ignoreXErrors();

    int eventBase = 0, errorBase = 0;
    // problem() reports a missing extension; the editor tools check it before reading any window.
    hasComposite = XCompositeQueryExtension (display, &eventBase, &errorBase) != 0;

    // Automatic redirection still shows every window on screen as before; it
    // ends when this connection closes.
    if (hasComposite)
        XCompositeRedirectSubwindows (display, DefaultRootWindow (display), CompositeRedirectAutomatic);
}

WindowReader::~WindowReader()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

juce::String WindowReader::problem() const
{
    if (display == nullptr)
        return "no X display; run it under one, e.g. xvfb-run -a -s \"-screen 0 1280x1024x24\" tilvar-snapshot";

    if (! hasComposite)
        return "the X server has no Composite extension to read windows back with; give Xvfb a 24-bit screen";

    return {};
}

bool WindowReader::isOnScreen (void* nativeHandle) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, toWindow (nativeHandle), &attributes) != 0
        && attributes.map_state == IsViewable;
}

void WindowReader::blank (void* nativeHandle) const
{
    const auto window = toWindow (nativeHandle);
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return;

    // blankColour in any true-colour visual.
    XGCValues values;
    // Full red and full blue with no green; the fill covers the window and, through
    // IncludeInferiors, every child window in it.
    values.foreground = attributes.visual->red_mask | attributes.visual->blue_mask;
    values.subwindow_mode = IncludeInferiors;
    auto* context = XCreateGC (display, window, GCForeground | GCSubwindowMode, &values);
    XFillRectangle (display, window, context, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height);
    XFreeGC (display, context);

    // Each window then gets Expose events and repaints, and the capture waits until no blank pixel
    // is left.
    exposeTree (*display, window);
    // XSync waits until the server has done the fill, so the first poll cannot see an image from
    // before the fill.
    XSync (display, False);
}

juce::Image WindowReader::read (void* nativeHandle, juce::String& error) const
{
    const auto window = toWindow (nativeHandle);
    XWindowAttributes attributes;

    // A window that is not viewable has no contents to read.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
    {
        error = "the editor's window is not on screen";
        return {};
    }

    // channel() needs the separate colour masks that only true-colour and direct-colour visuals
    // have.
    if (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)
    {
        error = "the X screen has no true-colour visual; give Xvfb a 24-bit screen";
        return {};
    }

    // The redirected window's pixmap holds its own contents even where other windows cover it. It
    // is freed right after XGetImage, which returns a copy held by the client.
    const auto pixmap = XCompositeNameWindowPixmap (display, window);
    auto* pixels = XGetImage (display, pixmap, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);
    XFreePixmap (display, pixmap);

    if (pixels == nullptr)
    {
        error = "cannot read the editor's window back from the X server";
        return {};
    }

    auto image = toImage (*pixels, *attributes.visual);
    XDestroyImage (pixels);
    return image;
}

bool WindowReader::click (void* nativeHandle, juce::Point<int> position, juce::String& error) const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) == 0)
    {
        error = "the X server has no XTest extension to click with";
        return false;
    }

    int x = 0, y = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the click position is translated out of the
    // editor's window; the screen -1 means the current screen.
    XTranslateCoordinates (display, toWindow (nativeHandle), DefaultRootWindow (display), position.x, position.y, &x, &y,
                           &child);
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    // XSync makes the server take the press and release before the caller runs the message loop.
    XSync (display, False);
    return true;
}

bool WindowReader::pressKey (const char* keyName, juce::String& error) const
{
    // A name that X does not know gives keycode 0, which is reported as an error.
    const auto keyCode = XKeysymToKeycode (display, XStringToKeysym (keyName));
    if (keyCode == 0)
        error = juce::String ("the X display has no key ") + keyName;
    else
    {
        XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
        XTestFakeKeyEvent (display, keyCode, False, CurrentTime);
        XSync (display, False);
    }
    return keyCode != 0;
}

juce::Image WindowReader::readWithPopups (void* nativeHandle, juce::String& error) const
{
    // Reads the screen itself rather than a window's pixmap, so pop-up windows above the editor
    // are in the picture.
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, toWindow (nativeHandle), &attributes) == 0 || attributes.map_state != IsViewable)
    {
        error = "the editor's window is not on screen";
        return {};
    }

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, toWindow (nativeHandle), root, 0, 0, &x, &y, &child);
    // Starts as the editor's rectangle in root coordinates.
    juce::Rectangle<int> area (x, y, attributes.width, attributes.height);

    // Pop-ups place themselves, unmanaged by any window manager.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    if (XQueryTree (display, root, &rootReturn, &parent, &children, &numChildren) != 0)
    {
        for (unsigned int i = 0; i < numChildren; ++i)
        {
            XWindowAttributes popup;
            // Each viewable override-redirect child of the root is added, whether or not the
            // editor opened it.
            if (XGetWindowAttributes (display, children[i], &popup) != 0 && popup.map_state == IsViewable
                && popup.override_redirect != False)
                area = area.getUnion ({ popup.x, popup.y, popup.width, popup.height });
        }

        if (children != nullptr)
            XFree (children);
    }

    XWindowAttributes screen;
    XGetWindowAttributes (display, root, &screen);
    // Clipped to the screen so the read stays inside the root window; a menu that runs past the
    // right edge is cut there.
    area = area.getIntersection ({ 0, 0, screen.width, screen.height });

    // The root's contents show whatever is on top at each point, unlike the covered parts that
    // read() returns.
    auto* pixels = XGetImage (display, root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (pixels == nullptr)
    {
        error = "cannot read the screen back from the X server";
        return {};
    }

    auto image = toImage (*pixels, *screen.visual);
    XDestroyImage (pixels);
    return image;
}
} // namespace qel::snapshot
