// Builds the wavetable bank by additive synthesis, one level at a time.
#include "kit/syn/WavetableSet.h"

#include <array>

namespace qel::syn
{

namespace
{
// Written out so every build rounds it the same way.
constexpr double twoPi = 6.283185307179586;

// Harmonic k's amplitude in the given shape; 0 for a harmonic the shape lacks.
double harmonicAmplitude (int shape, int k) noexcept
{
    const bool odd = (k % 2) == 1;

    switch (shape)
    {
        case WavetableSet::sine:
            return k == 1 ? 1.0 : 0.0;
        case WavetableSet::triangle:
            return odd ? (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / ((double) k * k) : 0.0;
        case WavetableSet::saw:
            return 1.0 / k;
        case WavetableSet::square:
            return odd ? 1.0 / k : 0.0;
        default:
            return 0.0;
    }
}
} // namespace

WavetableSet::WavetableSet()
    : samples ((size_t) (numShapes * numLevels * tableSize), 0.0f)
{
    // sin(n * k * 2π / 2048) is the sine of a whole multiple of 2π / 2048, so
    // one period of steps serves every harmonic, indexed by (n * k) mod 2048.
    // The step is scaled by a power of two, so k = 1 reads exactly the sines
    // of n * 2π / 2048.
    constexpr double step = twoPi * (1.0 / tableSize);
    std::array<double, tableSize> sineOfStep;
    for (int m = 0; m < tableSize; ++m)
        sineOfStep[(size_t) m] = std::sin (m * step);

    for (int shape = 0; shape < numShapes; ++shape)
    {
        // Each product is rounded to float and summed in float, harmonic by
        // harmonic in rising order; the tables are defined by that float sum.
        // A level's harmonics start with all of the next level's, in the same
        // order, so one running sum built from the bare fundamental upwards
        // passes through every level's exact float sum on the way.
        std::array<float, tableSize> runningSum {};

        for (int level = numLevels - 1; level >= 0; --level)
        {
            const int harmonics = maxHarmonics >> level;

            for (int k = harmonics / 2 + 1; k <= harmonics; ++k)
            {
                const double amplitude = harmonicAmplitude (shape, k);
                if (amplitude == 0.0)
                    continue;

                for (int n = 0; n < tableSize; ++n)
                    runningSum[(size_t) n] += (float) (amplitude * sineOfStep[(size_t) ((n * k) & indexMask)]);
            }

            double peak = 0.0;
            for (float value : runningSum)
                peak = std::max (peak, std::abs ((double) value));

            // A silent sum is already in place: the samples start at zero.
            float* out = samples.data() + (shape * numLevels + level) * tableSize;
            if (peak > 0.0)
                for (int n = 0; n < tableSize; ++n)
                    out[n] = (float) ((double) runningSum[(size_t) n] / peak);
        }
    }
}

} // namespace qel::syn
