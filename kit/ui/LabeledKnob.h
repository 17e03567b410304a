// A rotary knob with an editable value box below and a caption above, bound
// to one parameter by the attachment its owner creates.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qel::ui
{
class LabeledKnob : public juce::Component
{
public:
    explicit LabeledKnob (const juce::String& caption);
    ~LabeledKnob() override;

    // Re-styles the caption from the current theme.
    void lookAndFeelChanged() override;
    void resized() override;

    juce::Slider slider;
    juce::Label label;
    // Declared last so it detaches before the slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
} // namespace qel::ui
