// The golden cases and their stored renders (interleaved little-endian
// float32, one line of description beside each).
#include "support/Golden.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace qeltest
{
// The table is a function-local static, built on the first call and then returned by reference on
// every call.
const std::vector<GoldenCase>& goldenCases()
{
    // Each row gives name, description, rate, block size, length, starting parameters and events
    // (sample, note, velocity, parameter id, value); velocity 0 means note-off, so the default
    // note ends at 7200, 0.15 s at 48 kHz. A parameter event takes effect at the start of the
    // block that holds it, so chord-motion's cutoff change at 6000 lands at 5760 with blocks of
    // 480.
    static const std::vector<GoldenCase> cases {
        { "default-note", "One note (60, velocity 100) on the default patch, released at 0.15 s; 48 kHz, block 512.",
          48000.0, 512, 12000, {}, { { 0, 60, 100.0f / 127.0f, nullptr, 0 }, { 7200, 60, 0.0f, nullptr, 0 } } },
        { "va-engine", "Detuned saw pair alone (tilvar 0, motion 0), note 45; 48 kHz, block 256.",
          48000.0, 256, 12000, { { "tilvar", 0.0f }, { "motion", 0.0f } }, { { 0, 45, 1.0f, nullptr, 0 } } },
        { "fm-engine", "FM pair (tilvar 0.3333, motion 0), note 57; 48 kHz, block 256.",
          48000.0, 256, 12000, { { "tilvar", 0.3333f }, { "motion", 0.0f } }, { { 0, 57, 1.0f, nullptr, 0 } } },
        { "wt-engine", "Wavetable reader (tilvar 0.6667, motion 0), note 50; 48 kHz, block 256.",
          48000.0, 256, 12000, { { "tilvar", 0.6667f }, { "motion", 0.0f } }, { { 0, 50, 1.0f, nullptr, 0 } } },
        { "add-engine", "Additive bank alone (tilvar 1, motion 0), note 62; 48 kHz, block 256.",
          48000.0, 256, 12000, { { "tilvar", 1.0f }, { "motion", 0.0f } }, { { 0, 62, 1.0f, nullptr, 0 } } },
        { "high-resonance", "Resonance 1 at cutoff 800 Hz, note 36; 48 kHz, block 512.",
          48000.0, 512, 12000, { { "reso", 1.0f }, { "cutoff", 800.0f } }, { { 0, 36, 1.0f, nullptr, 0 } } },
        { "full-drive", "Drive 1 on a fifth (48, 55); 48 kHz, block 512.",
          48000.0, 512, 12000, { { "drive", 1.0f } }, { { 0, 48, 1.0f, nullptr, 0 }, { 0, 55, 1.0f, nullptr, 0 } } },
        { "chord-motion", "Four-note chord, motion 1 at 8 Hz, cutoff stepping to 1.5 kHz at 0.125 s; 48 kHz, block 480.",
          48000.0, 480, 12000, { { "motion", 1.0f }, { "rate", 8.0f } },
          { { 0, 60, 0.9f, nullptr, 0 }, { 0, 64, 0.8f, nullptr, 0 }, { 0, 67, 0.7f, nullptr, 0 },
            { 0, 71, 0.6f, nullptr, 0 }, { 6000, 0, 0.0f, "cutoff", 1500.0f } } },
        { "stolen-voice", "Nine staggered notes: the ninth steals a voice; 48 kHz, block 128.",
          48000.0, 128, 12000, { { "release", 2.0f } },
          { { 0, 40, 1.0f, nullptr, 0 }, { 500, 42, 1.0f, nullptr, 0 }, { 1000, 44, 1.0f, nullptr, 0 },
            { 1500, 46, 1.0f, nullptr, 0 }, { 2000, 48, 1.0f, nullptr, 0 }, { 2500, 50, 1.0f, nullptr, 0 },
            { 3000, 52, 1.0f, nullptr, 0 }, { 3500, 54, 1.0f, nullptr, 0 }, { 4000, 56, 1.0f, nullptr, 0 } } },
        { "odd-block-44k", "Note 72 with a short release at 44.1 kHz in blocks of 37 samples.",
          44100.0, 37, 11025, { { "release", 0.05f }, { "tilvar", 0.5f } },
          { { 0, 72, 1.0f, nullptr, 0 }, { 4000, 72, 0.0f, nullptr, 0 } } },
    };
    return cases;
}

juce::File goldenFile (const GoldenCase& c)
{
    // QEL_GOLDEN_DIR comes from the build; a case named va-engine is stored as va-engine.f32.
    return juce::File (QEL_GOLDEN_DIR).getChildFile (juce::String (c.name) + ".f32");
}

juce::AudioBuffer<float> loadGolden (const GoldenCase& c)
{
    juce::MemoryBlock data;
    // A missing file, or one whose size is not a whole number of 8-byte stereo frames, yields an
    // empty buffer. describeDifference then reports it as a 0 x 0 stored render.
    if (! goldenFile (c).loadFileAsData (data) || data.getSize() % (2 * sizeof (float)) != 0)
        return {};

    // Each frame holds a left and a right float, so 12000 frames are 96000 bytes.
    const auto numFrames = (int) (data.getSize() / (2 * sizeof (float)));
    juce::AudioBuffer<float> render (2, numFrames);
    juce::MemoryInputStream input (data, false);
    // The samples are interleaved, so each frame is read left then right; JUCE's readFloat reads
    // little-endian.
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            render.setSample (ch, i, input.readFloat());
    return render;
}

void saveGolden (const GoldenCase& c, const juce::AudioBuffer<float>& render)
{
    juce::MemoryOutputStream output;
    // Only channels 0 and 1 are written, in the same interleaved little-endian order that
    // loadGolden reads back.
    for (int i = 0; i < render.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            output.writeFloat (render.getSample (ch, i));

    goldenFile (c).replaceWithData (output.getData(), output.getDataSize());
    // A .txt file with the case's description is written beside the render.
    goldenFile (c).withFileExtension ("txt").replaceWithText (juce::String (c.description) + "\n");
}

std::string describeDifference (const juce::AudioBuffer<float>& render, const juce::AudioBuffer<float>& stored)
{
    // A shape mismatch is reported alone, for example "rendered 2 x 12000 samples, stored 0 x 0"
    // when no file was found.
    if (render.getNumChannels() != stored.getNumChannels() || render.getNumSamples() != stored.getNumSamples())
        return "rendered " + std::to_string (render.getNumChannels()) + " x " + std::to_string (render.getNumSamples())
               + " samples, stored " + std::to_string (stored.getNumChannels()) + " x "
               + std::to_string (stored.getNumSamples());

    const auto bits = [] (float x)
    {
        std::uint32_t word;
        std::memcpy (&word, &x, sizeof word);
        return word;
    };
    // Exactly the same floats, or, where a tolerance is allowed, within it.
    const auto same = [&] (float a, float b)
    {
        // Equal bit patterns also match two identical NaNs, which a subtraction would not; with a
        // tolerance of 0, +0 and -0 still match through the second test.
        return bits (a) == bits (b) || std::abs (a - b) <= goldenTolerance;
    };

    int numDiffering = 0;
    std::ostringstream first;
    for (int i = 0; i < render.getNumSamples(); ++i)
        for (int ch = 0; ch < render.getNumChannels(); ++ch)
            if (! same (render.getSample (ch, i), stored.getSample (ch, i)) && numDiffering++ == 0)
                first << std::setprecision (9) << "channel " << ch << ", sample " << i << ": rendered "
                      << render.getSample (ch, i) << ", stored " << stored.getSample (ch, i);

    // An empty string means the renders match; nine significant digits are enough to show any
    // float exactly.
    return numDiffering == 0 ? std::string() : std::to_string (numDiffering) + " samples differ; the first at " + first.str();
}
} // namespace qeltest
