// Several phases of one oscillator bank stepped together, so that their
// additions overlap instead of each waiting on its own.
#pragma once

#include "kit/syn/Phase.h"

namespace qel::syn
{
// One of the phases: *phase moves on by n steps, and out, where set,
// receives the n phases it starts each step from.
struct GroupedPhase
{
    double* phase;
    double increment;
    double* out;
};

// Three vectors of four: as many as the AVX2 form keeps in registers.
inline constexpr int maxGroupedPhases = 12;

// Advances up to maxGroupedPhases phases by n steps, all together: four to a
// vector where the processor has AVX2, else one by one, the slow phases then
// in closed form. Each lands on the phases stepping it one sample at a time
// visits.
void advanceGroup (const GroupedPhase* phases, int count, int n) noexcept;
} // namespace qel::syn
