// The plug-in's editor window: header with brand, meter and preset selector,
// a grid of captioned controls, and an on-screen keyboard, drawn at the
// user's zoom times the host's scale.
#pragma once

#include "kit/ui/KeysToHost.h"
#include "kit/ui/MeterComponent.h"
#include "kit/ui/QelLookAndFeel.h"
#include "plugin/editor/PresetNamePanel.h"
#include "plugin/editor/PresetSelector.h"
#include "plugin/editor/Zoom.h"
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

    // A right-click (or the platform's menu click) on the background offers the zoom.
    void mouseDown (const juce::MouseEvent& event) override;

    // The layout stays 720 x 400 units; a zoom draws each unit larger and asks
    // the host for a window to match, and the host's scale (JUCE's wrappers
    // give it through setScaleFactor) multiplies it. Choosing one keeps it for
    // every new editor.
    int getZoom() const noexcept { return zoomPercent; }
    void setZoom (int percent);
    juce::PopupMenu zoomMenu() const;

    // One timer period: shows the loaded preset in the selector, a host's
    // program change included, and marks it when the values move. Nothing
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
    void applyZoom (int percent);
    float zoomScale() const noexcept;
    // The editor's bounds in layout units, whatever the zoom.
    juce::Rectangle<int> layoutBounds() const;

    // Declaration order is destruction order in reverse: lnf dies before the
    // controls, so the destructor removes it from the editor first.
    std::vector<std::unique_ptr<juce::Component>> controls;
    TilvarProcessor& proc;
    qel::ui::QelLookAndFeel lnf;
    // Declared before the selector, which asks its names and shows its refusals in it.
    PresetNamePanel presetPanel;
    PresetSelector presetBox;
    qel::ui::MeterComponent meter;
    juce::MidiKeyboardComponent keyboard;
    // Background, glow and header texts at the current size and display scale.
    juce::Image backdrop;
    int zoomPercent = qel::zoom::defaultPercent;
    // In a plug-in host only; the standalone app keeps JUCE's focus, so the
    // computer keys play the on-screen keyboard once it is clicked.
    std::unique_ptr<qel::ui::KeysToHost> keysToHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TilvarEditor)
};
