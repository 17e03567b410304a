// qel-tilvar: the instrument as an app of its own, in JUCE's standalone window
// with its audio and MIDI settings. Device choice and the instrument's state
// are kept in the user's config folder between runs.
#include "plugin/editor/UserSettings.h"
#include "plugin/standalone/QuitSignal.h"
#include "plugin/standalone/TilvarWindow.h"

#include <iostream>

namespace
{
const juce::String noDeviceMessage ("no audio device could be opened; choose one under Options > Audio/MIDI Settings");

class TilvarApp : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    TilvarApp() { settings.setStorageParameters (qel::settings::fileOptions ("qel-tilvar")); }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<qel::standalone::TilvarWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.getUserSettings(), false);
        window->setVisible (true);
        quitSignal = std::make_unique<qel::standalone::QuitSignal> ([this] { systemRequestedQuit(); });

        if (! hasAudioDevice())
            std::cerr << "qel-tilvar: " << noDeviceMessage << std::endl;

        showDeviceNotice();
        window->getDeviceManager().addChangeListener (this);
    }

    void shutdown() override
    {
        quitSignal.reset();
        window->getDeviceManager().removeChangeListener (this);
        saveState();
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        saveState();
        quit();
    }

private:
    bool hasAudioDevice() const { return window->getDeviceManager().getCurrentAudioDevice() != nullptr; }

    // In the title rather than a dialog: the app stays usable, and closing it
    // is never blocked by a notice.
    void showDeviceNotice()
    {
        window->setName (hasAudioDevice() ? getApplicationName() : getApplicationName() + " - " + noDeviceMessage);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { showDeviceNotice(); }

    void saveState()
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<qel::standalone::TilvarWindow> window;
    std::unique_ptr<qel::standalone::QuitSignal> quitSignal;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TilvarApp();
}
