// The shared bank of band-limited single-cycle tables (four shapes, nine
// harmonic levels each) and WavetableOsc, the per-voice reader that picks a
// level from its pitch and crossfades between neighbouring shapes.
#pragma once

#include "kit/syn/Phase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel::syn
{

class WavetableSet
{
public:
    static constexpr int numShapes = 4;
    static constexpr int numLevels = 9;
    static constexpr int tableSize = 2048;
    static constexpr int indexMask = tableSize - 1;

    // Level 0 holds this many harmonics; each further level holds half as many.
    static constexpr int maxHarmonics = 256;

    // Keeps the level choice finite for a stopped or backwards-running phase.
    static constexpr double minIncrement = 0.000001;

    enum Shape
    {
        sine,
        triangle,
        saw,
        square
    };

    // The process-wide set, built on the first call. The build allocates, so
    // the first call belongs outside the audio callback where possible.
    static const WavetableSet& instance()
    {
        static const WavetableSet set;
        return set;
    }

    // Builds a fresh set; owners should share instance() instead. Public so
    // the build can be measured on its own.
    WavetableSet();

    // The first of tableSize samples; shape and level are not range-checked.
    const float* table (int shape, int level) const noexcept
    {
        return samples.data() + (shape * numLevels + level) * tableSize;
    }

    // The richest level whose harmonics all stay below Nyquist at this
    // increment; level numLevels - 1 (the bare sine) when none does.
    static int levelFor (double increment) noexcept
    {
        const double harmonicsBelowNyquist = 0.5 / std::max (increment, minIncrement);

        int level = 0;
        for (int harmonics = maxHarmonics; level < numLevels - 1 && harmonicsBelowNyquist < harmonics; harmonics >>= 1)
            ++level;

        return level;
    }

private:
    // Shape-major, then level, then sample.
    std::vector<float> samples;
};

struct WavetableOsc
{
    double sampleRate = 44100.0;
    double phase = 0.0;
    double increment = 0.0;

    // 0 to 3: the whole part picks the first shape, the fraction fades
    // towards the next one.
    float position = 2.0f;

    // The crossfaded sample at the current phase; the phase moves on afterwards.
    float next() noexcept
    {
        float sample;
        valuesAt (&phase, &sample, 1);
        phase = advancedPhase (phase, increment);
        return sample;
    }

    // n successive samples of next().
    void process (float* out, int n) noexcept { processFromPhases (*this, out, n); }

    // The two tables a position and an increment read, and how far between
    // them: the level and the tables depend only on those, so they are
    // chosen once for many phases.
    struct Reader
    {
        const float* first;
        const float* second;
        float mix;

        float valueAt (double phase) const noexcept
        {
            const double x = phase * WavetableSet::tableSize;
            const int whole = (int) x;
            const int i0 = whole & WavetableSet::indexMask;
            const int i1 = (whole + 1) & WavetableSet::indexMask;
            // The phase is never negative, so the whole part is the floor.
            const float fraction = (float) (x - (double) whole);

            const float firstValue = first[i0] + (first[i1] - first[i0]) * fraction;
            const float secondValue = second[i0] + (second[i1] - second[i0]) * fraction;

            return firstValue * (1.0f - mix) + secondValue * mix;
        }
    };

    Reader reader() const noexcept
    {
        const WavetableSet& set = WavetableSet::instance();
        const int level = WavetableSet::levelFor (increment);
        const int firstShape = (int) position;
        const int secondShape = std::min (firstShape, 2) + 1;
        return { set.table (firstShape, level), set.table (secondShape, level), position - (float) firstShape };
    }

    // The crossfaded samples at n phases.
    void valuesAt (const double* phases, float* out, int n) const noexcept
    {
        const auto tables = reader();
        for (int i = 0; i < n; ++i)
            out[i] = tables.valueAt (phases[i]);
    }
};

} // namespace qel::syn
