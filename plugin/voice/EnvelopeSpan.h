// The envelope's samples a span at a time. juce::ADSR moves its level by a
// fixed rate in each stage, so once it gives the same sample twice in a row it
// keeps giving it until the next note or parameter change: it holds its
// sustain level, it has gone idle, or its rate is too small to move the
// level. From there on the span's samples are that level, and the envelope
// is already where stepping it through them would leave it.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace EnvelopeSpan
{
// Compares bits, not values: a held level repeats exactly.
inline bool sameSample (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Where in a span the envelope holds its level: from sample `from` on
// (n if it never does within the span) every sample is `level`.
struct Held
{
    int from;
    float level;
};

// Takes the envelope through its next n > 0 samples, writing out[j * stride]
// for those before the level it holds.
inline Held render (juce::ADSR& adsr, float* out, int stride, int n) noexcept
{
    auto last = adsr.getNextSample();
    out[0] = last;
    for (int j = 1; j < n; ++j)
    {
        const auto e = adsr.getNextSample();
        if (sameSample (e, last))
            return { j, e };
        out[j * stride] = e;
        last = e;
    }
    return { n, last };
}
} // namespace EnvelopeSpan
