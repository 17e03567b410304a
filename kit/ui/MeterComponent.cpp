// Meter polling, ballistics and painting.
#include "kit/ui/MeterComponent.h"

#include "kit/ExactlyEqual.h"
#include "kit/ui/Theme.h"

#include <cmath>

namespace qel::ui
{
namespace
{
constexpr int pollingPeriodMs = 33; // about thirty reads a second
constexpr int captionHeight = 15;
constexpr float trackInset = 2.0f;
constexpr float cornerSize = 3.0f;
constexpr float floorDecibels = -60.0f;
constexpr float fullScaleAmount = 18.0f;
// Closes a fifth of the gap to a lower target each tick: a fall with a time
// constant of about 148 ms at the polling period.
constexpr float fallPerTick = 0.2f;
// About -4.8 dB in the decibel modes.
constexpr float dangerLevel = 0.92f;

float decibelProportion (float value) noexcept
{
    if (value <= 0.0f)
        return 0.0f;

    return (juce::jmax (20.0f * std::log10 (value), floorDecibels) - floorDecibels) / -floorDecibels;
}

juce::Colour barColour (int mode, float level, const Theme& theme) noexcept
{
    if (mode == MeterComponent::amountMode)
        return theme.accentDeep;
    if (level > dangerLevel)
        return theme.danger;
    return mode == MeterComponent::levelMode ? theme.teal : theme.accent;
}
} // namespace

MeterGeometry meterGeometry (int width, int height, float level) noexcept
{
    const auto c = juce::jmin (height, captionHeight);
    const auto a = height - c;
    const auto innerWidth = (float) juce::jmax (width - 4, 0);
    const auto innerHeight = (float) juce::jmax (a - 4, 0);
    const auto bottom = innerHeight + trackInset;
    const auto top = bottom - level * innerHeight;

    MeterGeometry meter;
    meter.caption = { 0.0f, (float) a, (float) width, (float) c };
    meter.track = { trackInset, trackInset, innerWidth, innerHeight };
    meter.bar = { trackInset, top, innerWidth, juce::jmax (bottom - top, 0.0f) };
    return meter;
}

MeterComponent::MeterComponent (const std::atomic<float>& levelSource, int meterMode, const juce::String& meterCaption)
    : source (&levelSource), mode (meterMode), caption (meterCaption)
{
    startTimer (pollingPeriodMs);
}

MeterComponent::~MeterComponent()
{
    stopTimer();
}

float MeterComponent::readTarget() const noexcept
{
    const auto value = source->load (std::memory_order_relaxed);
    return mode == amountMode ? value / fullScaleAmount : decibelProportion (value);
}

void MeterComponent::tick()
{
    const auto raw = readTarget();
    const auto target = raw < 0.0f ? 0.0f : juce::jmin (raw, 1.0f);
    const auto previous = level;

    if (level < target)
        level = target;
    else
        level += (target - level) * fallPerTick;

    // Bar and colour follow from the level alone: a meter that stands still,
    // as it does in silence, costs its host no painting.
    if (! exactlyEqual (level, previous))
        repaint();
}

void MeterComponent::timerCallback()
{
    tick();
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto& theme = mutableTheme();
    const auto meter = meterGeometry (getWidth(), getHeight(), level);

    g.setColour (theme.textDim);
    g.setFont (monoFont (theme.smallSize));
    g.drawText (caption, meter.caption, juce::Justification::centred, true);

    g.setColour (theme.track);
    g.fillRoundedRectangle (meter.track, cornerSize);

    g.setColour (barColour (mode, level, theme));
    g.fillRoundedRectangle (meter.bar, cornerSize);
}
} // namespace qel::ui
