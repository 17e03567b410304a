// The voice's low-pass: coefficients, unity gain at DC, the resonant peak, and
// spans that give the very floats of sample-by-sample processing.
#include "plugin/voice/SvfLowpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

namespace
{
// The rate used wherever a test does not set its own.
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
    // Worked clamps: 30000 Hz at 44100 becomes 0.49 × 44100 = 21609 Hz, 20000 Hz at 32000 becomes
    // 15680 Hz, and 5 Hz is raised to 20 Hz; k is 1/Q, giving 2 at reso 0, 1/1.04 at 0.15 and
    // 1/24.5 at 1.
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
    // No rate is set, and tan(π·20000/44100) is about 6.80, so an unconfigured filter computes its
    // coefficients as if at 44100 Hz.
    filter.setCoefficients (20000.0f, 0.0f);
    EXPECT_NEAR (filter.g, 6.80, 0.01);
}

// A filter set again and again, as a voice sets it every block, holds the
// coefficients a fresh filter would take whichever one setting changed.
TEST (SvfLowpassTest, CoefficientsFollowEveryChangeOfCutoffResonanceOrRate)
{
    struct Settings
    {
        double rate;
        float cutoff, reso;
    };
    // Neighbouring entries repeat the settings or change just one of rate, cutoff or resonance.
    const Settings sequence[] {
        { 48000.0, 1000.0f, 0.2f }, { 48000.0, 1000.0f, 0.2f }, { 96000.0, 1000.0f, 0.2f },
        { 96000.0, 2500.0f, 0.2f }, { 96000.0, 2500.0f, 0.9f }, { 44100.0, 2500.0f, 0.9f },
    };
    SvfLowpass reused;
    for (const auto& settings : sequence)
    {
        reused.sampleRate = settings.rate;
        reused.setCoefficients (settings.cutoff, settings.reso);
        SvfLowpass fresh;
        fresh.sampleRate = settings.rate;
        fresh.setCoefficients (settings.cutoff, settings.reso);
        // Exact equality catches any derived coefficient left stale after a change.
        for (const auto& [name, value, expected] : { std::tuple { "g", reused.g, fresh.g }, { "k", reused.k, fresh.k },
                                                     { "a1", reused.a1, fresh.a1 }, { "a2", reused.a2, fresh.a2 },
                                                     { "a3", reused.a3, fresh.a3 } })
            EXPECT_EQ (value, expected) << name << " at " << settings.cutoff << " Hz, reso " << settings.reso << ", "
                                        << settings.rate << " Hz";
    }
}

TEST (SvfLowpassTest, PassesDcAndPeaksAtQTimesTheInputAtCutoff)
{
    // After one second of constant 1.0 at 48 kHz, the output must have settled to unity.
    SvfLowpass dc;
    dc.sampleRate = sampleRate;
    dc.setCoefficients (1000.0f, 0.5f);
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = dc.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-5f);

    // Each resonance is paired with its Q, and a sine at the cutoff should peak at Q times its
    // amplitude of 1.
    for (const auto& [reso, q] : { std::pair { 0.0f, 0.5f }, { 0.15f, 1.04f }, { 1.0f, 24.5f } })
    {
        SvfLowpass filter;
        filter.sampleRate = sampleRate;
        filter.setCoefficients (1000.0f, reso);
        float peak = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const auto out = filter.process ((float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));
            // Only the second second is measured, once the start-up transient, longest at Q 24.5,
            // has died away.
            if (i > 48000)
                peak = std::max (peak, std::abs (out));
        }
        EXPECT_NEAR (peak, q, q * 0.02f) << "reso " << reso;
    }
}

// Spans give the very floats of sample-by-sample processing: from a note's
// cleared state, with loud resonance, at the lowest cutoff, and through a
// decay into silence whose states pass far below the smallest normal float,
// with denormals kept and flushed to zero.
TEST (SvfLowpassTest, SpansGiveTheFloatsOfSampleBySample)
{
    struct Case
    {
        const char* name;
        float cutoff, reso;
        int soundingSamples;
        bool flushDenormals;
    };
    const Case cases[] {
        { "resonant", 2000.0f, 0.9f, 24000, false },
        { "lowest cutoff", 20.0f, 1.0f, 24000, false },
        { "decay into silence", 1000.0f, 0.0f, 2000, false },
        { "decay into silence, denormals flushed", 1000.0f, 0.0f, 2000, true },
    };
    // In the decay cases only the first 2000 samples sound, leaving 22000 zeros for the states to
    // decay through.
    constexpr int numSamples = 24000;

    for (const auto& c : cases)
        for (const int spanLength : { 1, 63, 64, 65, 256 })
        {
            // Flushing lasts until the optional is destroyed at the end of this iteration, so it
            // covers both filters.
            std::optional<juce::ScopedNoDenormals> flush;
            if (c.flushDenormals)
                flush.emplace();

            std::vector<float> input ((size_t) numSamples, 0.0f), expected (input.size()), actual (input.size());
            for (int i = 0; i < c.soundingSamples; ++i)
                input[(size_t) i] = 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate);

            SvfLowpass bySample, bySpan;
            for (auto* filter : { &bySample, &bySpan })
            {
                filter->sampleRate = sampleRate;
                filter->setCoefficients (c.cutoff, c.reso);
            }
            for (size_t i = 0; i < input.size(); ++i)
                expected[i] = bySample.process (input[i]);
            // The lengths sit around 64, and the last span of each run is cut short at numSamples.
            for (int start = 0; start < numSamples; start += spanLength)
                bySpan.processSpan (input.data() + start, actual.data() + start, std::min (spanLength, numSamples - start));

            EXPECT_EQ (std::memcmp (expected.data(), actual.data(), expected.size() * sizeof (float)), 0)
                << c.name << ", spans of " << spanLength;
            // The states are compared bit for bit after the run, so a denormal left on one side
            // and flushed on the other would show.
            EXPECT_EQ (std::memcmp (&bySample.s1, &bySpan.s1, sizeof (float)), 0) << c.name;
            EXPECT_EQ (std::memcmp (&bySample.s2, &bySpan.s2, sizeof (float)), 0) << c.name;
        }
}
} // namespace
