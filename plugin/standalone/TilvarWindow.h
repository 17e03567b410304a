// JUCE's standalone window with the editor's zoom in its Options menu.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace qel::standalone
{
class TilvarWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    // JUCE's Options menu, and a Zoom submenu after it.
    juce::PopupMenu optionsMenu() const;

    // Runs what the Options menu's item `itemId` stands for.
    void chooseOption (int itemId);

private:
    // The Options button's click: JUCE's own handler builds a menu without the zoom.
    void buttonClicked (juce::Button* button) override;
};
} // namespace qel::standalone
