// Phase accumulation shared by every oscillator: cycles in [0, 1), advanced
// by an increment and wrapped by subtracting 1 once.
#pragma once

namespace qel::syn
{
inline double advancedPhase (double phase, double increment) noexcept
{
    const double advanced = phase + increment;
    return advanced >= 1.0 ? advanced - 1.0 : advanced;
}
} // namespace qel::syn
