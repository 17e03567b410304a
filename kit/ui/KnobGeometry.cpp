// Knob geometry: a 6-pixel margin, arcs whose outer edge touches the radius,
// and a body set in far enough to leave a thin gap inside the glow.
#include "kit/ui/KnobGeometry.h"

namespace qel::ui
{
namespace
{
constexpr float margin = 6.0f;
constexpr float bodyInsetInThicknesses = 1.7f;
constexpr float pointerHalfWidthInThicknesses = 0.32f;
constexpr float pointerTipInBodyRadii = 0.88f;
constexpr float pointerLengthOfTip = 0.55f;
} // namespace

KnobGeometry knobGeometry (int x, int y, int width, int height, float thicknessRatio) noexcept
{
    const auto w = (float) juce::jmax (width - 12, 0);
    const auto h = (float) juce::jmax (height - 12, 0);

    KnobGeometry knob;
    knob.radius = juce::jmin (w, h) * 0.5f;
    knob.centre = { (float) x + margin + w * 0.5f, (float) y + margin + h * 0.5f };
    knob.thickness = thicknessRatio * knob.radius;
    knob.arcRadius = knob.radius - knob.thickness * 0.5f;
    knob.bodyRadius = knob.radius - bodyInsetInThicknesses * knob.thickness;

    const auto halfWidth = pointerHalfWidthInThicknesses * knob.thickness;
    const auto tip = pointerTipInBodyRadii * knob.bodyRadius;
    knob.pointer = { -halfWidth, -tip, 2.0f * halfWidth, pointerLengthOfTip * tip };
    return knob;
}
} // namespace qel::ui
