// Phase accumulation shared by every oscillator: cycles in [0, 1), advanced
// by an increment and wrapped by subtracting 1 once.
#pragma once

namespace qel::syn
{
// Subtracting 0 leaves any value as it is, so this selects the wrap without
// a branch: a phase that wraps every few dozen samples would mispredict.
inline double advancedPhase (double phase, double increment) noexcept
{
    const double advanced = phase + increment;
    return advanced - (advanced >= 1.0 ? 1.0 : 0.0);
}
} // namespace qel::syn
