// Where the parts of a rotary knob go inside the rectangle a slider hands to
// its look-and-feel; pure arithmetic, so the drawing code stays a list of strokes.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qel::ui
{
struct KnobGeometry
{
    juce::Point<float> centre;
    float radius = 0.0f;     // outer edge of the arcs
    float thickness = 0.0f;  // width of the track and value arcs
    float arcRadius = 0.0f;  // centre line of the arcs
    float bodyRadius = 0.0f; // the raised round body inside the arcs
    juce::Rectangle<float> pointer; // relative to the centre, pointing up, before rotation
};

// thicknessRatio is the arc thickness as a fraction of the radius.
KnobGeometry knobGeometry (int x, int y, int width, int height, float thicknessRatio) noexcept;
} // namespace qel::ui
