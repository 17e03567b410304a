// The voice's low-pass: coefficients, unity gain at DC and the resonant peak.
#include "plugin/voice/SvfLowpass.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

TEST (SvfLowpassTest, CoefficientsFollowCutoffAndResonance)
{
    struct Case
    {
        double rate;
        float cutoff, reso;
        double expectedG;
        float expectedK;
    };
    const Case cases[] {
        { 44100.0, 20000.0f, 0.0f, std::tan (juce::MathConstants<double>::pi * 20000.0 / 44100.0), 2.0f },
        { 44100.0, 30000.0f, 0.15f, std::tan (juce::MathConstants<double>::pi * 21609.0 / 44100.0), 1.0f / 1.04f },
        { 32000.0, 20000.0f, 1.0f, std::tan (juce::MathConstants<double>::pi * 15680.0 / 32000.0), 1.0f / 24.5f },
        { 48000.0, 5.0f, 1.0f, std::tan (juce::MathConstants<double>::pi * 20.0 / 48000.0), 1.0f / 24.5f },
    };
    for (const auto& c : cases)
    {
        SvfLowpass filter;
        filter.sampleRate = c.rate;
        filter.setCoefficients (c.cutoff, c.reso);
        EXPECT_NEAR (filter.g, c.expectedG, c.expectedG * 1e-6) << c.cutoff << " Hz at " << c.rate;
        EXPECT_FLOAT_EQ (filter.k, c.expectedK);
    }

    SvfLowpass filter;
    filter.setCoefficients (20000.0f, 0.0f);
    EXPECT_NEAR (filter.g, 6.80, 0.01);
}

TEST (SvfLowpassTest, PassesDcAndPeaksAtQTimesTheInputAtCutoff)
{
    SvfLowpass dc;
    dc.sampleRate = sampleRate;
    dc.setCoefficients (1000.0f, 0.5f);
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = dc.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-5f);

    for (const auto& [reso, q] : { std::pair { 0.0f, 0.5f }, { 0.15f, 1.04f }, { 1.0f, 24.5f } })
    {
        SvfLowpass filter;
        filter.sampleRate = sampleRate;
        filter.setCoefficients (1000.0f, reso);
        float peak = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const auto out = filter.process ((float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));
            if (i > 48000)
                peak = std::max (peak, std::abs (out));
        }
        EXPECT_NEAR (peak, q, q * 0.02f) << "reso " << reso;
    }
}
} // namespace
