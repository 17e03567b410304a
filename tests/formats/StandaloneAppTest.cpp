// The standalone app as a user starts it, on a display with no sound card:
// it shows the editor, says that no audio device opened, ends cleanly on
// SIGTERM and on its window's close button, its saved state comes back on the
// next start, and a zoom chosen in its Options menu opens the next start.
#include "tools/host/PluginSession.h"
#include "tools/snapshot/WindowReader.h"

// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>

namespace
{
constexpr int startTimeoutMs = 20000;
constexpr int quitTimeoutMs = 10000;
constexpr int editorWidth = 720;
constexpr int editorHeight = 400;
// Solid fills come out exact, give or take a level.
constexpr int pixelTolerance = 3;
const juce::Colour editorBackground (0xff0c0c0e);

struct XDisplayDeleter
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

// The process that made a window, from the property JUCE sets on its windows; 0 if none.
pid_t windowProcess (Display& display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;

    if (XGetWindowProperty (&display, window, XInternAtom (&display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &numItems, &bytesAfter, &data) == Success
        && data != nullptr)
    {
        if (format == 32 && numItems == 1)
            pid = (pid_t) *reinterpret_cast<unsigned long*> (data);
        XFree (data);
    }

    return pid;
}

// The app's top-level window that holds the editor, or 0. Other tests may
// have editors on the same display meanwhile, so the process decides.
Window findWindow (Display& display, pid_t app)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    Window found = 0;

    if (app <= 0 || XQueryTree (&display, DefaultRootWindow (&display), &root, &parent, &children, &numChildren) == 0)
        return 0;

    for (unsigned int i = 0; i < numChildren && found == 0; ++i)
    {
        XWindowAttributes attributes {};

        if (windowProcess (display, children[i]) == app && XGetWindowAttributes (&display, children[i], &attributes) != 0
            && attributes.width >= editorWidth && attributes.height >= editorHeight)
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

// Asks a window to close as a window manager's close button does.
void sendCloseRequest (Display& display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (&display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (&display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (&display, window, False, NoEventMask, &event);
    XFlush (&display);
}

// A click of the left button at a point of a window, as the mouse makes it.
void clickAt (Display& display, Window window, juce::Point<int> position)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (&display, window, DefaultRootWindow (&display), position.x, position.y, &x, &y, &child);
    XTestFakeMotionEvent (&display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (&display, 1, True, CurrentTime);
    XTestFakeButtonEvent (&display, 1, False, CurrentTime);
    XFlush (&display);
}

// Keys pressed and released in turn, as the keyboard sends them, with a pause
// after each for a menu to follow.
void pressKeys (Display& display, std::initializer_list<KeySym> keys)
{
    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (&display, key);
        XTestFakeKeyEvent (&display, code, True, CurrentTime);
        XTestFakeKeyEvent (&display, code, False, CurrentTime);
        XFlush (&display);
        juce::Thread::sleep (300);
    }
}

juce::Rectangle<int> windowSize (Display& display, Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (&display, window, &attributes);
    return { attributes.width, attributes.height };
}

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

int largestDifference (const juce::Image& a, juce::Point<int> offsetInA, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            largest = juce::jmax (largest, distance (a.getPixelAt (x + offsetInA.x, y + offsetInA.y), b.getPixelAt (x, y)));
    return largest;
}

// How far `area` of the editor, as a host shows it, is from the same area in
// the window's picture. JUCE puts its options bar above the editor and a
// border of a pixel or two around it, so the best of those placings counts.
int differenceFromEditor (const juce::Image& window, const juce::Image& editor, juce::Rectangle<int> area)
{
    constexpr int border = 2;
    const auto editorPart = editor.getClippedImage (area);
    int best = 255;
    for (int dy = 0; dy <= border; ++dy)
        for (int dx = 0; dx <= border; ++dx)
            if (window.getWidth() >= editor.getWidth() + dx && window.getHeight() >= editor.getHeight() + dy)
                best = juce::jmin (best, largestDifference (window, area.getPosition() + juce::Point<int> { dx, window.getHeight() - editor.getHeight() - dy },
                                                            editorPart));
    return best;
}

// One run of the app with its settings under `configHome`, its stderr in a file.
class AppRun
{
public:
    AppRun (const juce::File& configHome, const juce::File& folder)
        : errors (folder.getChildFile ("stderr.txt")), pidFile (folder.getChildFile ("pid.txt"))
    {
        pidFile.deleteFile();
        const auto script = "echo $$ > '" + pidFile.getFullPathName() + "'; XDG_CONFIG_HOME='" + configHome.getFullPathName()
                          + "' exec '" + QEL_STANDALONE_APP + "' 2> '" + errors.getFullPathName() + "'";
        started = process.start (juce::StringArray { "/bin/sh", "-c", script }, 0);
    }

    ~AppRun()
    {
        if (process.isRunning())
            process.kill();
    }

    bool isStarted() const { return started; }

    // The shell script writes its id, then becomes the app.
    pid_t pid() const { return (pid_t) pidFile.loadFileAsString().trim().getIntValue(); }

    void terminate() const { ::kill (pid(), SIGTERM); }

    // The exit code, or -1 if the app is still running after the timeout.
    int waitForExit()
    {
        return process.waitForProcessToFinish (quitTimeoutMs) ? (int) process.getExitCode() : -1;
    }

    juce::String errorOutput() const { return errors.loadFileAsString(); }

private:
    juce::ChildProcess process;
    juce::File errors, pidFile;
    bool started = false;
};

class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("standalone-test", "");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (reader.problem().isEmpty()) << reader.problem();
        display.reset (XOpenDisplay (nullptr));
        ASSERT_NE (display, nullptr);

        // A window manager creates these; JUCE only looks them up, so on a
        // bare X server it would never recognise a close request.
        XInternAtom (display.get(), "WM_PROTOCOLS", False);
        XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
        XSync (display.get(), False);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Waits for the app's window and reads it back once its editor has painted.
    juce::Image waitForWindow (const AppRun& app, Window& window)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
        juce::Image image;

        while (juce::Time::getMillisecondCounter() < end)
        {
            window = findWindow (*display, app.pid());
            juce::String error;

            if (window != 0 && reader.isOnScreen ((void*) (juce::pointer_sized_uint) window))
                image = reader.read ((void*) (juce::pointer_sized_uint) window, error);

            // Past the first paint the editor's background fills its bottom-left corner.
            if (image.isValid() && distance (image.getPixelAt (3, image.getHeight() - 4), editorBackground) <= pixelTolerance)
            {
                juce::Thread::sleep (500); // a few meter polls and repaints
                return reader.read ((void*) (juce::pointer_sized_uint) window, error);
            }

            juce::Thread::sleep (100);
        }

        return {};
    }

    // The editor as a host shows it, from the snapshot command, to compare with.
    juce::Image hostedEditor (const juce::String& preset)
    {
        const auto file = folder.getChildFile ("hosted.png");
        juce::ChildProcess snapshot;
        EXPECT_TRUE (snapshot.start (juce::StringArray { QEL_SNAPSHOT_COMMAND, "--preset", preset, "--out", file.getFullPathName() }, 0));
        EXPECT_TRUE (snapshot.waitForProcessToFinish (startTimeoutMs));
        return juce::ImageFileFormat::loadFrom (file);
    }

    juce::File settingsFile() const { return folder.getChildFile ("config/qel-tilvar/qel-tilvar.settings"); }

    juce::File folder;
    const qel::snapshot::WindowReader reader;
    std::unique_ptr<Display, XDisplayDeleter> display;
};

TEST_F (StandaloneApp, ShowsTheEditorSaysNoDeviceOpenedAndQuitsOnSigterm)
{
    AppRun app (folder.getChildFile ("config"), folder);
    ASSERT_TRUE (app.isStarted());

    Window window = 0;
    const auto image = waitForWindow (app, window);
    ASSERT_TRUE (image.isValid()) << "no painted window of the app\n" << app.errorOutput();

    const auto reference = hostedEditor ("VA Start");
    ASSERT_TRUE (reference.isValid());
    EXPECT_LE (differenceFromEditor (image, reference, reference.getBounds()), pixelTolerance);

    EXPECT_TRUE (app.errorOutput().contains ("qel-tilvar: no audio device could be opened")) << app.errorOutput();

    app.terminate();
    EXPECT_EQ (app.waitForExit(), 0) << app.errorOutput();
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("filterState")) << "no state saved on SIGTERM";
}

TEST_F (StandaloneApp, ReloadsItsSavedStateAndSavesItAgainOnClose)
{
    // A state with another preset chosen, as a host saves it.
    juce::String error;
    auto session = qel::host::PluginSession::open (juce::File (QEL_VST3_BUNDLE_PATH), error);
    ASSERT_NE (session, nullptr) << error;
    session->selectProgram (session->findProgram ("Organ End"));
    const auto organEnd = session->componentState().toBase64Encoding();
    session.reset();

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (settingsFile(), options);
    settings.setValue ("filterState", organEnd);
    ASSERT_TRUE (settings.save());

    AppRun app (folder.getChildFile ("config"), folder);
    ASSERT_TRUE (app.isStarted());

    Window window = 0;
    const auto image = waitForWindow (app, window);
    ASSERT_TRUE (image.isValid()) << app.errorOutput();
    // The knobs show the saved values; the preset selector is no part of the state.
    const juce::Rectangle<int> knobs { 18, 80, 602, 180 };
    EXPECT_LE (differenceFromEditor (image, hostedEditor ("Organ End"), knobs), pixelTolerance)
        << "the window does not show the saved state's values";

    sendCloseRequest (*display, window);
    EXPECT_EQ (app.waitForExit(), 0) << app.errorOutput();

    juce::PropertiesFile saved (settingsFile(), options);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    const auto tilvar = tree.getChildWithProperty ("id", "tilvar");
    ASSERT_TRUE (tilvar.isValid()) << "the saved state holds no parameters";
    EXPECT_NEAR ((double) tilvar.getProperty ("value"), 0.95, 1.0e-6) << "the saved state lost Organ End's TILVAR";
    EXPECT_TRUE (saved.containsKey ("audioSetup")) << "the device choice was not saved";
}
TEST_F (StandaloneApp, ZoomsFromItsOptionsMenuAndOpensAtThatZoomNextTime)
{
    constexpr int zoomedWidth = editorWidth * 3 / 2;
    constexpr int zoomedHeight = editorHeight * 3 / 2;
    const auto configHome = folder.getChildFile ("config");
    // JUCE's title bar puts the Options button at its left.
    const juce::Point<int> optionsButton { 30, 12 };

    {
        AppRun app (configHome, folder);
        ASSERT_TRUE (app.isStarted());
        Window window = 0;
        ASSERT_TRUE (waitForWindow (app, window).isValid()) << app.errorOutput();
        ASSERT_LT (windowSize (*display, window).getWidth(), zoomedWidth);

        // Options, then up to its last item, Zoom, into its submenu, and down to 150 %.
        clickAt (*display, window, optionsButton);
        juce::Thread::sleep (1000);
        pressKeys (*display, { XK_Up, XK_Right, XK_Down, XK_Down, XK_Return });

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
        while (windowSize (*display, window).getWidth() < zoomedWidth && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (100);

        const auto size = windowSize (*display, window);
        EXPECT_GE (size.getWidth(), zoomedWidth);
        EXPECT_GE (size.getHeight(), zoomedHeight);

        // Whole: the grown window shows the editor's background in its bottom corners.
        juce::Thread::sleep (500);
        juce::String error;
        const auto image = reader.read ((void*) (juce::pointer_sized_uint) window, error);
        ASSERT_TRUE (image.isValid()) << error;
        for (const auto x : { 3, image.getWidth() - 4 })
            EXPECT_LE (distance (image.getPixelAt (x, image.getHeight() - 4), editorBackground), pixelTolerance) << "x " << x;

        app.terminate();
        EXPECT_EQ (app.waitForExit(), 0) << app.errorOutput();
    }

    AppRun next (configHome, folder);
    ASSERT_TRUE (next.isStarted());
    Window window = 0;
    ASSERT_TRUE (waitForWindow (next, window).isValid()) << next.errorOutput();
    EXPECT_GE (windowSize (*display, window).getWidth(), zoomedWidth);
    EXPECT_GE (windowSize (*display, window).getHeight(), zoomedHeight);
    next.terminate();
    EXPECT_EQ (next.waitForExit(), 0) << next.errorOutput();
}
} // namespace
