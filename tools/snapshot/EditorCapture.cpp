// The editor on screen: opened, blanked, run until it has painted itself and
// its timers have run, read back.
#include "tools/snapshot/EditorCapture.h"

#include "tools/x11/MessagePump.h"

namespace qel::snapshot
{
namespace
{
constexpr double pollMilliseconds = 50.0;
// Generous for a loaded machine; an editor paints within a few tens of milliseconds.
constexpr double timeoutMilliseconds = 10000.0;
// After the first paint: a dozen polls of the meter and several editor timer periods.
constexpr double settleMilliseconds = 500.0;

// Runs the message loop until `done` holds; false if it does not within the timeout.
template <typename Condition>
bool runMessageLoopUntil (Condition&& done)
{
    for (double waited = 0.0; waited < timeoutMilliseconds; waited += pollMilliseconds)
    {
        if (done())
            return true;

        runMessageLoopFor (pollMilliseconds);
    }

    return done();
}

bool isFullyPainted (const juce::Image& image)
{
    if (! image.isValid())
        return false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == WindowReader::blankColour)
                return false;

    return true;
}
} // namespace

void runMessageLoopFor (double milliseconds)
{
    // A timer of the host's own ends the wait, so the loop can block between
    // messages: a polling loop would add its own cost to what an editor costs.
    auto finished = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (juce::roundToInt (milliseconds), [finished] { *finished = true; });

    while (! *finished)
        qel::waitForAndDispatchMessage();
}

OpenEditor showEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale, juce::String& error)
{
    OpenEditor editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return {};
    }

    // JUCE's hosts hand this to a VST3 view through IPlugViewContentScaleSupport
    // and to an LV2 UI as its ui:scaleFactor, and size their window from what
    // the plug-in then asks for.
    editor->setScaleFactor (scale);

    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* peer = editor->getPeer();

    if (peer == nullptr || ! runMessageLoopUntil ([&] { return reader.isOnScreen (peer->getNativeHandle()); }))
    {
        error = "the editor's window did not appear on the X display";
        return {};
    }

    reader.blank (peer->getNativeHandle());

    juce::String readError;
    const auto painted = runMessageLoopUntil ([&]
    {
        readError.clear();
        return isFullyPainted (reader.read (peer->getNativeHandle(), readError));
    });

    if (! painted)
    {
        error = readError.isNotEmpty() ? readError : "the editor did not paint all of its window within "
                                                 + juce::String (juce::roundToInt (timeoutMilliseconds / 1000.0)) + " s";
        return {};
    }

    return editor;
}

juce::Image captureEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale, juce::String& error)
{
    const auto editor = showEditor (plugin, reader, scale, error);

    if (editor == nullptr)
        return {};

    runMessageLoopFor (settleMilliseconds);
    return reader.read (editor->getPeer()->getNativeHandle(), error);
}

juce::Image captureEditorAfterClick (juce::AudioPluginInstance& plugin, const WindowReader& reader, float scale,
                                     juce::Point<int> position, juce::String& error)
{
    const auto editor = showEditor (plugin, reader, scale, error);

    if (editor == nullptr)
        return {};

    runMessageLoopFor (settleMilliseconds);

    if (! reader.click (editor->getPeer()->getNativeHandle(), position, error))
        return {};

    runMessageLoopFor (settleMilliseconds);
    return reader.readWithPopups (editor->getPeer()->getNativeHandle(), error);
}
} // namespace qel::snapshot
