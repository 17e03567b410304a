// Phase accumulation shared by every oscillator: cycles in [0, 1), advanced
// by an increment and wrapped by subtracting 1 once. The span forms land on
// exactly the phases that stepping one sample at a time visits.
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

// out[j] = phase advanced j times, for j < n; returns phase advanced n times.
double phasesFrom (double phase, double increment, double* out, int n) noexcept;

// phase advanced n times, without visiting the phases in between.
double phaseAfter (double phase, double increment, int n) noexcept;

// n successive samples of an oscillator's next(): its phases span by span
// first, then its valuesAt() from them, so that the sample computations do
// not wait on one another.
template <typename Oscillator>
void processFromPhases (Oscillator& osc, float* out, int n) noexcept
{
    constexpr int span = 64;
    double phases[span];
    for (int start = 0; start < n; start += span)
    {
        const int count = n - start < span ? n - start : span;
        osc.phase = phasesFrom (osc.phase, osc.increment, phases, count);
        osc.valuesAt (phases, out + start, count);
    }
}
} // namespace qel::syn
