// A small vertical bar meter with a caption underneath, polling a level
// record that the audio thread publishes.
#pragma once

#include "kit/MeterLevels.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    // Which field a mode shows: spareAmount linearly (18 is full scale), the
    // others over 60 dB. Any other mode value shows outputPeak.
    static constexpr int spareLevelMode = 0;
    static constexpr int outputPeakMode = 1;
    static constexpr int spareAmountMode = 2;

    // source is not owned and must outlive the meter.
    MeterComponent (const MeterLevels& source, int mode, const juce::String& caption);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;

    // One polling period: reads the record, moves the bar, repaints if it moved.
    void tick();

    float getLevel() const noexcept { return level; }

private:
    void timerCallback() override;
    float readTarget() const noexcept;

    const MeterLevels* source;
    int mode;
    juce::String caption;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
} // namespace qel::ui
