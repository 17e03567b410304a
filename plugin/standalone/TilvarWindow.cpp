// The Options menu: JUCE's items under JUCE's IDs, which its handler takes,
// then the zoom's, whose IDs are percentages and cannot collide with them.
#include "plugin/standalone/TilvarWindow.h"

#include "plugin/editor/PluginEditor.h"

namespace qel::standalone
{
namespace
{
// The IDs JUCE's handleMenuResult() acts on.
enum JuceOption
{
    audioSettings = 1,
    saveState,
    loadState,
    resetState
};
} // namespace

juce::PopupMenu TilvarWindow::optionsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    if (auto* editor = dynamic_cast<TilvarEditor*> (getAudioProcessor()->getActiveEditor()))
    {
        juce::PopupMenu zoom;
        qel::zoom::addItems (zoom, editor->getZoom());
        menu.addSeparator();
        menu.addSubMenu ("Zoom", zoom);
    }

    return menu;
}

void TilvarWindow::chooseOption (int itemId)
{
    if (qel::zoom::isOffered (itemId))
    {
        if (auto* editor = dynamic_cast<TilvarEditor*> (getAudioProcessor()->getActiveEditor()))
            editor->setZoom (itemId);

        // The window has grown around the editor by now; X shows its new part
        // unpainted until it is asked for.
        repaint();
    }
    else if (itemId != 0)
    {
        handleMenuResult (itemId);
    }
}

void TilvarWindow::buttonClicked (juce::Button* button)
{
    optionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                                 [window = juce::Component::SafePointer<TilvarWindow> (this)] (int itemId)
                                 {
                                     if (window != nullptr)
                                         window->chooseOption (itemId);
                                 });
}
} // namespace qel::standalone
