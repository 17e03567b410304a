// The editor's preset selector: the four factory presets, then the user's
// presets from the preset folder in name order, and the actions on them
// (previous, next, save, save as, rename, delete) in its menu and in the
// context menu of a right click. Names are typed into the editor's naming
// strip; refusals are shown there too.
#pragma once

#include "plugin/editor/PresetNamePanel.h"
#include "plugin/presets/PresetFolder.h"
#include "plugin/PluginProcessor.h"

class PresetSelector : public juce::ComboBox
{
public:
    // After the loaded preset's name while the values differ from it.
    static constexpr const char* modifiedMark = " *";

    // The menu's items for actions; presets take the IDs from 1 in list order.
    enum Action
    {
        previous = -1,
        next = -2,
        save = -3,
        saveAs = -4,
        rename = -5,
        remove = -6
    };

    PresetSelector (TilvarProcessor& processor, PresetNamePanel& panel, PresetFolder folder = PresetFolder());

    // Shows the loaded preset's name, marked when the values moved since.
    // The editor's timer calls it; it only repaints on a change.
    void refresh();

    // Reads the folder again: the list is always the folder's as it opens.
    void readFolder();

    // The presets and then the actions, or the actions alone.
    juce::PopupMenu makeMenu (bool withPresets) const;

    // What choosing a menu item with this ID does.
    void choose (int itemId);

    void showPopup() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void load (int itemId);
    void step (int delta);
    void askForNewName (const juce::String& prompt, const juce::String& initial);
    void saveCurrent();
    void askForRename();
    void askToDelete();
    void showMenu (bool withPresets);

    // Whether the loaded preset is one of the folder's.
    bool userPresetIsLoaded() const;
    PresetFile::Preset currentValuesAs (const juce::String& name) const;

    TilvarProcessor& proc;
    PresetNamePanel& panel;
    PresetFolder folder;
    juce::StringArray userNames;
    int shownRecord = -1;
    bool shownModified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
