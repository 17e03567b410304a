// The strip over the editor's header where a preset's name is typed, a
// deletion confirmed or a refusal read: drawn inside the editor, so it needs
// no window or dialog of the system's. Hidden while it has nothing to ask.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetNamePanel : public juce::Component
{
public:
    // Told what was typed (nothing, when there is no field); returns one line
    // saying why it was refused, which the panel shows and stays open for,
    // or empty, and the panel closes.
    using Accept = std::function<juce::String (const juce::String& typed)>;

    PresetNamePanel();

    // A field holding `initial`, all of it selected, and `acceptText`'s button.
    void askForName (const juce::String& prompt, const juce::String& initial, const juce::String& acceptText,
                     Accept onAccept);

    void askToConfirm (const juce::String& question, const juce::String& acceptText, Accept onAccept);

    // One line and an OK button.
    void showNotice (const juce::String& line);

    void close();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label message;
    juce::TextEditor field;
    juce::TextButton acceptButton;
    juce::TextButton cancelButton { "Cancel" };

private:
    void open (const juce::String& line, const juce::String& acceptText, bool withField, bool withCancel);
    void accept();

    Accept onAccept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNamePanel)
};
