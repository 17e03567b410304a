// A captioned selector for a choice parameter, the sibling of the labeled knob.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class LabeledCombo : public juce::Component
{
public:
    explicit LabeledCombo (const juce::String& caption);
    ~LabeledCombo() override;

    void resized() override;

    juce::Label label;
    juce::ComboBox box;
    // Declared last so it detaches before the box goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledCombo)
};
