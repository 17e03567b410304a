// A small vertical bar meter with a caption underneath, polling a value that
// the audio thread publishes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace qel::ui
{
struct MeterGeometry
{
    juce::Rectangle<float> caption;
    juce::Rectangle<float> track;
    juce::Rectangle<float> bar;
};

// The caption strip at the bottom, the track above it and the bar growing up
// from the track's bottom to level (0 to 1) of its height.
MeterGeometry meterGeometry (int width, int height, float level) noexcept;

class MeterComponent : public juce::Component, private juce::Timer
{
public:
    // How a mode shows its value: a level (1 is 0 dB) over 60 dB in teal or
    // in the accent colour, or an amount linearly (18 is full scale). Any
    // other mode value shows a level in the accent colour.
    static constexpr int levelMode = 0;
    static constexpr int peakMode = 1;
    static constexpr int amountMode = 2;

    // source is not owned and must outlive the meter.
    MeterComponent (const std::atomic<float>& source, int mode, const juce::String& caption);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;

    // One polling period: reads the value, moves the bar, repaints if it moved.
    void tick();

    float getLevel() const noexcept { return level; }

private:
    void timerCallback() override;
    float readTarget() const noexcept;

    const std::atomic<float>* source;
    int mode;
    juce::String caption;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
} // namespace qel::ui
