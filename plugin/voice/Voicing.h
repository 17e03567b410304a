// The voice's design constants and the note-start values drawn from them,
// shared by the voice, its reference in the tests and the benchmarks.
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace Voicing
{
// 2π to twelve significant digits, not the full double: the engines were
// voiced with this value and the golden renders hold its phase drift.
inline constexpr double twoPi = 6.28318530718;

inline constexpr double osc1Detune = 0.9967;
inline constexpr double osc2Detune = 1.0033;
inline constexpr double fmModulatorRatio = 2.0;
inline constexpr double fmIndex = 3.0;
inline constexpr int numPartials = 4;
inline constexpr float partialGains[numPartials] { 0.6f, 0.35f, 0.25f, 0.15f };
inline constexpr float wavetableStartPosition = 1.98f;
// The LFO swings the blend by up to this much of "motion", in tilvar units.
inline constexpr float motionSwing = 0.4f;
inline constexpr float voiceLevel = 0.8f;

inline constexpr float velocityRange = 0.75f;
inline constexpr float velocityFloor = 0.25f;
inline constexpr juce::int64 phaseSeedPerNote = 3571;

inline double noteFrequency (int midiNoteNumber) noexcept
{
    return 440.0 * std::exp2 ((midiNoteNumber - 69) / 12.0);
}

inline float velocityGain (float velocity) noexcept
{
    return velocity * velocityRange + velocityFloor;
}

// Where a note's free-running oscillators start, in cycles.
struct StartPhases
{
    double osc1, osc2, wavetable;
    double partials[numPartials];
};

// The same note always starts with the same phases, whichever voice plays it.
inline StartPhases startPhases (int midiNoteNumber) noexcept
{
    juce::Random random ((juce::int64) midiNoteNumber * phaseSeedPerNote);
    StartPhases phases {};
    phases.osc1 = random.nextDouble();
    phases.osc2 = random.nextDouble();
    phases.wavetable = random.nextDouble();
    for (auto& phase : phases.partials)
        phase = random.nextDouble();
    return phases;
}
} // namespace Voicing
