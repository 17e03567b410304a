// The editor on screen: opened, blanked, pumped until it has painted itself
// and its timers have run, read back.
#include "tools/snapshot/EditorCapture.h"

#include "tools/x11/MessagePump.h"

namespace qel::snapshot
{
namespace
{
constexpr double pollMilliseconds = 50.0;
// Generous for a loaded machine; an editor paints within a few tens of milliseconds.
constexpr double timeoutMilliseconds = 10000.0;
// After the first paint: a dozen polls of the meter and several editor repaints.
constexpr double settleMilliseconds = 500.0;

// The plug-in's own timers and repaints reach it through the host's message
// loop once its view is attached, so the loop must run, not just wait.
void pumpMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! qel::dispatchPendingMessage())
            juce::Thread::sleep (1);
}

// Runs the message loop until `done` holds; false if it does not within the timeout.
template <typename Condition>
bool pumpMessagesUntil (Condition&& done)
{
    for (double waited = 0.0; waited < timeoutMilliseconds; waited += pollMilliseconds)
    {
        if (done())
            return true;

        pumpMessagesFor (pollMilliseconds);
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

juce::Image captureEditor (juce::AudioPluginInstance& plugin, const WindowReader& reader, juce::String& error)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return {};
    }

    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* peer = editor->getPeer();

    if (peer == nullptr || ! pumpMessagesUntil ([&] { return reader.isOnScreen (peer->getNativeHandle()); }))
    {
        error = "the editor's window did not appear on the X display";
        return {};
    }

    reader.blank (peer->getNativeHandle());

    juce::String readError;
    const auto painted = pumpMessagesUntil ([&]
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

    pumpMessagesFor (settleMilliseconds);
    return reader.read (peer->getNativeHandle(), error);
}
} // namespace qel::snapshot
