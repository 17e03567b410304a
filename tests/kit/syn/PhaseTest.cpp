// The span forms of the phase accumulator against stepping one sample at a
// time: they must land on the very same doubles.
#include "kit/syn/Phase.h"
#include "kit/syn/PhaseGroup.h"
#include "kit/syn/PhaseRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

using qel::syn::advancedPhase;

namespace
{
// Increments across the keyboard and the LFO's rates at 44.1 and 48 kHz, one
// halfway between two grid points of the binades above it (the rounding tie
// that makes the first step differ from the later ones), a stopped phase,
// one past a whole cycle, as the top partial of the top note gets, a
// quarter, whose sums land on 1 exactly, and a falling one.
const double increments[] {
    0.3 / 48000.0,          20.0 / 44100.0,  8.1757989156 / 48000.0, 130.8127826503 / 48000.0,
    4 * 261.6255653006 / 44100.0, 440.0 * 1.0033 / 48000.0, 4186.0090448 / 48000.0, 4 * 12543.853951416 / 44100.0,
    std::ldexp (2049.0, -19),     0.0,
    0.25,                         -440.0 / 48000.0,
};

// Phases at and around the powers of two the runs stop at, and just short of
// the wrap.
const double startPhases[] { 0.0, 1.0e-17, 0.123456789, 0.25, std::nextafter (0.5, 0.0), 0.5, 0.75, std::nextafter (1.0, 0.0) };

const int lengths[] { 1, 2, 37, 128, 4000 };

std::vector<double> steppedOneByOne (double phase, double increment, int n)
{
    std::vector<double> phases ((size_t) n + 1);
    for (auto& p : phases)
    {
        p = phase;
        phase = advancedPhase (phase, increment);
    }
    return phases;
}

TEST (PhaseTest, SpanFormsLandOnTheStepByStepPhases)
{
    for (double increment : increments)
        for (double start : startPhases)
            for (int n : lengths)
            {
                const auto expected = steppedOneByOne (start, increment, n);
                std::vector<double> visited ((size_t) n);
                const auto end = qel::syn::phasesFrom (start, increment, visited.data(), n);

                for (int j = 0; j < n; ++j)
                    ASSERT_EQ (visited[(size_t) j], expected[(size_t) j])
                        << "increment " << increment << ", start " << start << ", step " << j;
                ASSERT_EQ (end, expected[(size_t) n]) << "increment " << increment << ", start " << start << ", n " << n;
                ASSERT_EQ (qel::syn::phaseAfter (start, increment, n), expected[(size_t) n])
                    << "increment " << increment << ", start " << start << ", n " << n;
            }
}

// Groups of every size, their phases visited or skipped, slow or fast, over a
// long note in spans of uneven length.
TEST (PhaseTest, GroupedPhasesAdvanceAsIfSteppedOneByOne)
{
    constexpr int spanLengths[] { 97, 128, 3 };
    constexpr int numSpans = 60;

    for (int numPhases = 1; numPhases <= qel::syn::maxGroupedPhases; ++numPhases)
    {
        std::vector<double> phase ((size_t) numPhases), expected ((size_t) numPhases);
        std::vector<std::vector<double>> out ((size_t) numPhases, std::vector<double> (128));
        std::vector<qel::syn::GroupedPhase> grouped ((size_t) numPhases);
        for (size_t k = 0; k < grouped.size(); ++k)
        {
            phase[k] = expected[k] = startPhases[k % std::size (startPhases)];
            const auto increment = increments[(k + (size_t) numPhases) % std::size (increments)];
            grouped[k] = { &phase[k], increment, k % 3 == 1 ? nullptr : out[k].data() };
        }

        for (int span = 0; span < numSpans; ++span)
        {
            const int n = spanLengths[(size_t) span % std::size (spanLengths)];
            qel::syn::advanceGroup (grouped.data(), numPhases, n);
            for (size_t k = 0; k < grouped.size(); ++k)
            {
                const auto stepped = steppedOneByOne (expected[k], grouped[k].increment, n);
                if (grouped[k].out != nullptr)
                {
                    for (int j = 0; j < n; ++j)
                        ASSERT_EQ (out[k][(size_t) j], stepped[(size_t) j])
                            << numPhases << " phases, phase " << k << ", span " << span << ", step " << j;
                }
                expected[k] = stepped[(size_t) n];
                ASSERT_EQ (phase[k], expected[k]) << numPhases << " phases, phase " << k << ", span " << span;
            }
        }
    }
}

// A falling phase wraps only from 1 or more, where its first sum can still
// reach 1 and its fourth no longer does.
TEST (PhaseTest, FallingGroupedPhasesFromPastTheWrapAdvanceAsIfSteppedOneByOne)
{
    constexpr double start = 1.02, increment = -440.0 / 48000.0;
    constexpr int n = 37;

    for (int numPhases = 1; numPhases <= qel::syn::maxGroupedPhases; ++numPhases)
    {
        std::vector<double> phase ((size_t) numPhases, start);
        std::vector<std::vector<double>> out ((size_t) numPhases, std::vector<double> (n));
        std::vector<qel::syn::GroupedPhase> grouped ((size_t) numPhases);
        for (size_t k = 0; k < grouped.size(); ++k)
            grouped[k] = { &phase[k], increment, out[k].data() };

        qel::syn::advanceGroup (grouped.data(), numPhases, n);
        const auto stepped = steppedOneByOne (start, increment, n);
        for (size_t k = 0; k < grouped.size(); ++k)
        {
            ASSERT_EQ (out[k], std::vector<double> (stepped.begin(), stepped.end() - 1)) << numPhases << " phases";
            ASSERT_EQ (phase[k], stepped.back()) << numPhases << " phases";
        }
    }
}

// The same double to the bit: a phase of -0 would read the same in a
// comparison but not in a sine.
std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// Rows of every count, some stored and some only moved on, each lane with a
// start and an increment of its own, over spans of uneven length: with every
// increment below a whole cycle, and with some at or past one.
template <int numLanes>
void expectRowsAdvanceAsIfSteppedOneByOne()
{
    constexpr auto lanes = (size_t) numLanes;
    constexpr int spanLengths[] { 97, 300, 3, 1 };
    constexpr int numSpans = 40;

    std::vector<double> belowOne;
    std::copy_if (std::begin (increments), std::end (increments), std::back_inserter (belowOne),
                  [] (double increment) { return increment < 1.0; });
    const std::vector<double> all (std::begin (increments), std::end (increments));
    const std::vector<double>* pools[] { &belowOne, &all };

    for (const auto* pool : pools)
        for (int numRows = 1; numRows <= qel::syn::maxPhaseRows; ++numRows)
        {
            const auto rowCount = (size_t) numRows;
            std::vector<double> phase (rowCount * lanes), increment (rowCount * lanes), expected;
            for (size_t i = 0; i < phase.size(); ++i)
            {
                phase[i] = startPhases[i % std::size (startPhases)];
                increment[i] = (*pool)[(i + rowCount) % pool->size()];
            }
            expected = phase;

            std::vector<std::vector<double>> out (rowCount, std::vector<double> (300 * lanes));
            std::vector<qel::syn::PhaseRow> rows (rowCount);
            for (size_t k = 0; k < rowCount; ++k)
                rows[k] = { &phase[k * lanes], &increment[k * lanes], k % 3 == 1 ? nullptr : out[k].data() };

            for (int span = 0; span < numSpans; ++span)
            {
                const int n = spanLengths[(size_t) span % std::size (spanLengths)];
                qel::syn::advanceRows<numLanes> (rows.data(), numRows, n);
                for (size_t i = 0; i < phase.size(); ++i)
                {
                    const auto k = i / lanes, lane = i % lanes;
                    const auto stepped = steppedOneByOne (expected[i], increment[i], n);
                    if (rows[k].out != nullptr)
                    {
                        for (int j = 0; j < n; ++j)
                            ASSERT_EQ (bitsOf (out[k][(size_t) j * lanes + lane]), bitsOf (stepped[(size_t) j]))
                                << numLanes << " lanes, " << numRows << " rows, row " << k << ", lane " << lane
                                << ", span " << span << ", step " << j;
                    }
                    expected[i] = stepped[(size_t) n];
                    ASSERT_EQ (bitsOf (phase[i]), bitsOf (expected[i]))
                        << numLanes << " lanes, " << numRows << " rows, row " << k << ", lane " << lane << ", span "
                        << span;
                }
            }
        }
}

// Each row width the kit builds.
TEST (PhaseTest, RowsAdvanceAsIfSteppedOneByOne)
{
    expectRowsAdvanceAsIfSteppedOneByOne<4>();
    expectRowsAdvanceAsIfSteppedOneByOne<8>();
}
} // namespace
