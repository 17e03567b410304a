// The envelope a span at a time against juce::ADSR stepped sample by sample:
// the same samples, and the envelope left where stepping leaves it, through
// every stage, after a note-off and a change of parameters, and where a rate
// is too small to move the level.
#include "plugin/voice/EnvelopeSpan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
// Comparing bit patterns tells +0 from -0 and catches NaN, which float equality cannot; memcpy
// reads the bits without breaking aliasing rules.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

TEST (EnvelopeSpanTest, SpansGiveTheSamplesOfSteppingOneByOne)
{
    struct Case
    {
        const char* name;
        juce::ADSR::Parameters parameters;
    };
    const Case cases[] {
        { "attack, decay, sustain", { 0.003f, 0.004f, 0.6f, 0.005f } },
        { "full sustain skips the decay", { 0.003f, 0.004f, 1.0f, 0.005f } },
        { "no sustain", { 0.003f, 0.004f, 0.0f, 0.005f } },
        { "no attack, no release", { 0.0f, 0.004f, 0.6f, 0.0f } },
        { "rates too small to move the level", { 0.003f, 1.0e7f, 0.5f, 1.0e7f } },
    };
    // Applied again before every span from sample 1100 on, while the envelope is releasing.
    const juce::ADSR::Parameters shortRelease { 0.003f, 0.004f, 0.6f, 0.002f };
    // The span lengths cycle, so the note-off and the parameter change fall at varying offsets
    // within a span.
    constexpr int spanLengths[] { 1, 2, 3, 256, 37 };
    constexpr int noteOffFrom = 700, changeFrom = 1100, length = 1600;
    // Samples are written every third float; the NaN fill makes any slot that render should have
    // written but didn't fail the bit comparison.
    constexpr int stride = 3;

    for (const auto& c : cases)
    {
        juce::ADSR spanned, stepped;
        for (auto* adsr : { &spanned, &stepped })
        {
            adsr->setSampleRate (48000.0);
            adsr->setParameters (c.parameters);
            adsr->noteOn();
        }

        bool noteIsOn = true;
        for (int start = 0, span = 0; start < length; ++span)
        {
            const int n = spanLengths[(size_t) span % std::size (spanLengths)];
            // The note-off comes at the first span starting at or after sample 700, not exactly at
            // 700.
            if (noteIsOn && start >= noteOffFrom)
            {
                spanned.noteOff();
                stepped.noteOff();
                noteIsOn = false;
            }
            if (start >= changeFrom)
            {
                spanned.setParameters (shortRelease);
                stepped.setParameters (shortRelease);
            }

            std::vector<float> out ((size_t) (n * stride), std::numeric_limits<float>::quiet_NaN());
            // From held.from on, the span is not written and every sample equals held.level.
            const auto held = EnvelopeSpan::render (spanned, out.data(), stride, n);
            ASSERT_LE (held.from, n) << c.name;
            for (int j = 0; j < n; ++j)
            {
                const auto expected = stepped.getNextSample();
                const auto sample = j < held.from ? out[(size_t) (j * stride)] : held.level;
                ASSERT_EQ (bitsOf (sample), bitsOf (expected))
                    << c.name << ": sample " << start + j << " is " << sample << ", not " << expected;
            }
            start += n;
        }
        // After the last span both envelopes must also agree on whether they are still active.
        EXPECT_EQ (spanned.isActive(), stepped.isActive()) << c.name;
    }
}
} // namespace
