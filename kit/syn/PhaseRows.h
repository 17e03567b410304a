// The same phase of several voices side by side, one voice a lane, stepped as
// one row: a wrap is a masked subtraction in its lane rather than a
// mispredicted branch, and the voices' chains of additions overlap.
#pragma once

#include "kit/syn/Phase.h"

namespace qel::syn
{
// One phase of every lane: *phase and *increment hold a value for each of
// the caller's lanes, and out, where set, receives the n rows of phases each
// step starts from, sample after sample (the phase of lane l before step j at
// out[j * lanes + l]).
struct PhaseRow
{
    double* phase;
    const double* increment;
    double* out;
};

// As many rows as the phases stepped together hold.
inline constexpr int maxPhaseRows = 12;

// Advances up to maxPhaseRows rows of `lanes` lanes by n steps, every row and
// lane in the same loop; each lands on the phases stepping it one sample at a
// time visits. Built for rows of 4 and of 8 lanes.
template <int lanes>
void advanceRows (const PhaseRow* rows, int count, int n) noexcept;
} // namespace qel::syn
