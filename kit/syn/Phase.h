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

// Moves a phase on by n samples without computing any output, landing on
// exactly the phase n single steps would give.
inline void skipPhase (double& phase, double increment, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        phase = advancedPhase (phase, increment);
}

// The phases after each of n steps: out[i] is the phase after step i + 1.
inline void stepPhases (double& phase, double increment, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = phase = advancedPhase (phase, increment);
}
} // namespace qel::syn
