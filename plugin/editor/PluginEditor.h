// The plug-in's editor window: header with brand, meter and preset selector,
// a grid of captioned controls, and an on-screen keyboard.
#pragma once

#include "kit/ui/KeysToHost.h"
#include "kit/ui/MeterComponent.h"
#include "kit/ui/QelLookAndFeel.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

class TilvarEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // One control of the grid, made for each row of the parameter table in
    // turn; its place follows from its row's index.
    struct Cell
    {
        juce::String paramId;
        juce::String caption;
        bool isChoice = false;
    };

    explicit TilvarEditor (TilvarProcessor& p);
    ~TilvarEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One timer period: follows the host's program in the selector. Nothing
    // else needs the timer: every child repaints itself when what it shows changes.
    void tick();

    // A LabeledCombo filled with the parameter's choices, or a LabeledKnob,
    // bound to paramId in state.
    static std::unique_ptr<juce::Component> makeControl (const Cell& cell, juce::AudioProcessorValueTreeState& state);

    // What the editor paints itself, for a window `width` wide: background,
    // glow and header texts. paint() copies it from a picture drawn once.
    static void paintBackdrop (juce::Graphics& g, int width);

private:
    void timerCallback() override;

    // Declaration order is destruction order in reverse: lnf dies before the
    // controls, so the destructor removes it from the editor first.
    std::vector<std::unique_ptr<juce::Component>> controls;
    TilvarProcessor& proc;
    qel::ui::QelLookAndFeel lnf;
    juce::ComboBox presetBox;
    qel::ui::MeterComponent meter;
    juce::MidiKeyboardComponent keyboard;
    // Background, glow and header texts at the current size and display scale.
    juce::Image backdrop;
    // In a plug-in host only; the standalone app keeps JUCE's focus, so the
    // computer keys play the on-screen keyboard once it is clicked.
    std::unique_ptr<qel::ui::KeysToHost> keysToHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TilvarEditor)
};
