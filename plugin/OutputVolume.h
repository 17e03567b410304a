// The output volume once its ramp has settled, and the peak it leaves for
// the meter, in one vectorised pass.
#pragma once

namespace OutputVolume
{
// Multiplies n samples by gain in place and returns the largest magnitude
// among the products.
float applyAndPeak (float* samples, float gain, int n) noexcept;
} // namespace OutputVolume
