// Implementation of the antiderivative anti-aliased drive.
#include "plugin/DriveStage.h"

#include <cmath>

namespace
{
constexpr double ln2 = 0.69314718055994530942;
constexpr double nearlyEqual = 1e-6;
} // namespace

// The antiderivative of tanh, log(cosh u), written as |u| + log1p(exp(-2|u|)) - ln2 so that exp
// never overflows for large |u|. For u = 0 it gives 0 + ln2 - ln2 = 0.
double DriveStage::logCosh (double u) noexcept
{
    const auto a = std::abs (u);
    return a + std::log1p (std::exp (-2.0 * a)) - ln2;
}

// Both slots start at u = bias, the value a zero sample maps to, so the first difference quotient
// starts from silence and not from a jump.
void DriveStage::settle() noexcept
{
    for (int slot = 0; slot < 2; ++slot)
    {
        adaaPrevInput[slot] = bias;
        adaaPrevIntegral[slot] = logCosh (bias);
    }
}

void DriveStage::process (juce::AudioBuffer<float>& buffer, juce::SmoothedValue<float>& preGain) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto tanhBias = std::tanh (bias);
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = preGain.getNextValue();
        const auto normalise = (float) (1.0 / std::tanh ((double) g));

        for (int c = 0; c < numChannels; ++c)
        {
            const auto slot = c < 1 ? 0 : 1;
            const auto u = (double) channels[c][i] * (double) g + bias;
            const auto integral = logCosh (u);
            const auto delta = u - adaaPrevInput[slot];

            // As successive inputs meet, the quotient divides by nearly zero, so tanh at their
            // midpoint, the value it tends to, is used instead.
            const auto shaped = std::abs (delta) < nearlyEqual
                                    ? std::tanh ((adaaPrevInput[slot] + u) * 0.5)
                                    : (integral - adaaPrevIntegral[slot]) / delta;

            // At steady zero input u stays at bias and shaped is tanh(bias), so subtracting
            // tanhBias keeps silence at exactly 0.
            channels[c][i] = (float) (shaped - tanhBias) * normalise;
            adaaPrevInput[slot] = u;
            adaaPrevIntegral[slot] = integral;
        }
    }
}
