// The preset selector's list, menus and actions.
#include "plugin/editor/PresetSelector.h"

#include "plugin/presets/PresetName.h"
#include "plugin/Presets.h"

namespace
{
// Factory presets fill list indices 0 to N-1 (item IDs 1 to N); the user's presets follow them.
int numFactoryPresets()
{
    return (int) Presets::getFactoryPresets().size();
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

// A folder under the home folder as people write it, ~/...
juce::String shortPath (const juce::File& folder)
{
    // A folder "Presets" directly under the home folder shows as ~/Presets; one outside home shows
    // its full path.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName();
}
} // namespace

PresetSelector::PresetSelector (TilvarProcessor& processor, PresetNamePanel& namePanel, PresetFolder presetFolder)
    : proc (processor), panel (namePanel), folder (std::move (presetFolder))
{
    // The list is built before onChange is set, and built with dontSendNotification, so filling it
    // never loads anything.
    readFolder();

    // Chosen from the list, or given an ID by a host-like caller.
    onChange = [this]
    {
        // ID 0 means the text matches no item, as when the name is marked; action IDs are negative
        // and never list items.
        if (const auto id = getSelectedId(); id > 0)
            load (id);
    };
}

void PresetSelector::readFolder()
{
    // With 4 factory presets and 2 of the user's, the items get IDs 1 to 4 and then 5 and 6.
    userNames = folder.names();

    clear (juce::dontSendNotification);
    int id = 1;
    for (const auto& preset : Presets::getFactoryPresets())
        addItem (preset.name, id++);
    for (const auto& name : userNames)
        addItem (name, id++);

    // clear() emptied the text, so the remembered state is reset to force refresh() to write it
    // again.
    shownRecord = -1;
    refresh();
}

void PresetSelector::refresh()
{
    const auto record = proc.loadedPreset.numRecords();
    const auto modified = proc.loadedPreset.isModified (proc.apvts);

    // Does nothing while neither the loaded preset's record count nor its modified state differs
    // from what was last shown.
    if (record == shownRecord && modified == shownModified)
        return;

    shownRecord = record;
    shownModified = modified;
    const auto name = proc.loadedPreset.name();
    // Unmarked, the name selects its item; marked, it stands alone, so that
    // choosing the preset again loads it again.
    setText (modified ? name + modifiedMark : name, juce::dontSendNotification);
}

juce::PopupMenu PresetSelector::makeMenu (bool withPresets) const
{
    juce::PopupMenu menu;
    const auto loaded = proc.loadedPreset.name();
    const auto isUsers = userPresetIsLoaded();

    if (withPresets)
    {
        for (int i = 0; i < getNumItems(); ++i)
        {
            // The separator falls just before the first of the user's presets; the ticked item is
            // the one whose text equals the loaded name.
            if (i == numFactoryPresets())
                menu.addSeparator();
            menu.addItem (getItemId (i), getItemText (i), true, getItemText (i) == loaded);
        }

        if (userNames.isEmpty())
        {
            menu.addSeparator();
            menu.addItem (juce::PopupMenu::Item ("No presets of yours yet in " + shortPath (folder.location()))
                              .setEnabled (false));
        }

        menu.addSeparator();
    }

    menu.addItem (previous, "Previous preset");
    menu.addItem (next, "Next preset");
    menu.addSeparator();
    // For a factory preset, Save ends in saveCurrent(), which asks for a new name instead of
    // overwriting.
    menu.addItem (save, isUsers ? "Save " + quoted (loaded) : juce::String ("Save..."));
    menu.addItem (saveAs, "Save As...");
    // Rename and Delete are enabled only while one of the folder's presets is loaded.
    menu.addItem (rename, "Rename...", isUsers);
    menu.addItem (remove, "Delete...", isUsers);
    return menu;
}

void PresetSelector::choose (int itemId)
{
    switch (itemId)
    {
        case previous: step (-1); break;
        case next: step (1); break;
        case save: saveCurrent(); break;
        case saveAs: askForNewName ("Save the sound as a new preset called:", proc.loadedPreset.name()); break;
        case rename: askForRename(); break;
        case remove: askToDelete(); break;
        default:
            // The same preset again when marked: its text matches no item, so this is a change.
            if (itemId > 0)
                setSelectedId (itemId, juce::sendNotificationSync);
            break;
    }
}

void PresetSelector::showPopup()
{
    showMenu (true);
}

void PresetSelector::mouseDown (const juce::MouseEvent& event)
{
    // A right-click gives the actions alone; any other click goes to ComboBox, whose popup leads
    // to showPopup() and the full menu.
    if (event.mods.isPopupMenu() && isEnabled())
        showMenu (false);
    else
        juce::ComboBox::mouseDown (event);
}

void PresetSelector::showMenu (bool withPresets)
{
    // Reread first, so the menu lists the folder as it is at this moment.
    readFolder();
    auto menu = makeMenu (withPresets);
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [safeThis = juce::Component::SafePointer<PresetSelector> (this)] (int result)
                        {
                            // The selector may be deleted while the menu is open; a result of 0
                            // means the menu was dismissed.
                            if (safeThis == nullptr)
                                return;
                            safeThis->hidePopup();
                            if (result != 0)
                                safeThis->choose (result);
                        });
}

void PresetSelector::load (int itemId)
{
    // Item ID 1 is factory program 0; with 4 factory presets, ID 6 is the user's preset at index
    // 1.
    const auto index = itemId - 1;

    if (index < numFactoryPresets())
    {
        proc.setCurrentProgram (index);
    }
    else if (juce::isPositiveAndBelow (index - numFactoryPresets(), userNames.size()))
    {
        juce::String error;
        // A file that fails to load leaves the loaded preset unchanged and shows why in the strip.
        if (const auto preset = folder.load (userNames[index - numFactoryPresets()], error))
            proc.loadUserPreset (*preset);
        else
            panel.showNotice (error);
    }

    // Shows what is loaded now, which a refused file left as it was.
    shownRecord = -1;
    refresh();
}

void PresetSelector::step (int delta)
{
    // Reread first, so the step lands on an item ID valid for the folder as it is now.
    readFolder();
    const auto numPresets = getNumItems();
    const auto loaded = proc.loadedPreset.name();

    // If two items share the loaded name, the last one wins.
    auto index = -1;
    for (int i = 0; i < numPresets; ++i)
        if (getItemText (i) == loaded)
            index = i;

    // From a preset no longer listed, the first step goes to either end.
    const auto target = index < 0 ? (delta > 0 ? 0 : numPresets - 1) : (index + delta + numPresets) % numPresets;
    load (getItemId (target));
}

PresetFile::Preset PresetSelector::currentValuesAs (const juce::String& name) const
{
    // One value per row of the parameter table, in table order.
    PresetFile::Preset preset { name };
    for (size_t i = 0; i < preset.values.size(); ++i)
        preset.values[i] = proc.apvts.getRawParameterValue (Params::table[i].id)->load();
    return preset;
}

bool PresetSelector::userPresetIsLoaded() const
{
    return userNames.contains (proc.loadedPreset.name());
}

void PresetSelector::askForNewName (const juce::String& prompt, const juce::String& initial)
{
    panel.askForName (prompt, initial, "Save",
                      [this] (const juce::String& typed)
                      {
                          // A refusal is returned so the strip stays open with the typed name.
                          const auto preset = currentValuesAs (PresetName::tidy (typed));
                          if (auto refusal = folder.saveAsNew (preset); refusal.isNotEmpty())
                              return refusal;
                          // Recording the saved values leaves the name unmarked until a knob
                          // moves.
                          proc.loadedPreset.record (preset.name, proc.apvts);
                          readFolder();
                          return juce::String();
                      });
}

void PresetSelector::saveCurrent()
{
    // Reread so the check below sees whether the preset still exists in the folder.
    readFolder();
    if (! userPresetIsLoaded())
    {
        askForNewName ("A factory preset stays as it is. Save the sound as a new preset called:", juce::String());
        return;
    }

    const auto preset = currentValuesAs (proc.loadedPreset.name());
    // Overwrites the loaded preset's file; a refusal appears as a notice and nothing is recorded.
    if (const auto refusal = folder.replace (preset); refusal.isNotEmpty())
    {
        panel.showNotice (refusal);
        return;
    }

    proc.loadedPreset.record (preset.name, proc.apvts);
    refresh();
}

void PresetSelector::askForRename()
{
    // The name is captured when asking; if another preset is loaded while the strip is open, only
    // the file is renamed.
    const auto from = proc.loadedPreset.name();
    panel.askForName ("Rename " + quoted (from) + " to:", from, "Rename",
                      [this, from] (const juce::String& typed)
                      {
                          const auto to = PresetName::tidy (typed);
                          if (auto refusal = folder.rename (from, to); refusal.isNotEmpty())
                              return refusal;
                          // Still the preset loaded, under its new name; the
                          // values it holds are the file's, not the knobs'.
                          if (proc.loadedPreset.name() == from)
                              proc.loadedPreset.rename (to);
                          readFolder();
                          return juce::String();
                      });
}

void PresetSelector::askToDelete()
{
    // Deleting leaves the loaded values and name alone; with the file gone, Save asks for a new
    // name.
    const auto name = proc.loadedPreset.name();
    panel.askToConfirm ("Delete the preset " + quoted (name) + " from the preset folder?", "Delete",
                        [this, name] (const juce::String&)
                        {
                            if (auto refusal = folder.remove (name); refusal.isNotEmpty())
                                return refusal;
                            readFolder();
                            return juce::String();
                        });
}
