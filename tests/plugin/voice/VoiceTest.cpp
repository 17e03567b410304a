// The voice: note pitch and velocity, sameness with the reference voice in
// every blend region, channels and the end of a note.
#include "plugin/voice/TilvarVoice.h"
#include "support/ReferenceVoice.h"
#include "support/VoicePatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The rate every rig prepares at unless given another, and the rate the last test gives its
// synthesiser.
constexpr double sampleRate = 48000.0;

// A voice wired to its own parameter values, prepared and ready for notes.
struct VoiceRig : qeltest::VoicePatch
{
    // prepare runs in the constructor, so a rig can take startNote at once; the equivalence test
    // passes 44.1 kHz here for one case.
    explicit VoiceRig (double playbackRate = sampleRate) { voice.prepare (playbackRate); }

    // The note is started with the rig's own sound, and 8192 is the centre of the pitch wheel's 0
    // to 16383 range.
    void start (int note, float velocity = 1.0f) { voice.startNote (note, velocity, &sound, 8192); }

    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        // The buffer is cleared before the voice renders, so a voice that writes nothing leaves
        // zeros, which the idle and channel tests rely on.
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        voice.renderNextBlock (buffer, 0, numSamples);
        return buffer;
    }

    TilvarSound sound;
    // The base class is constructed before any member, so params already exists when the voice is
    // built from it.
    TilvarVoice voice { params };
};

TEST (VoiceTest, NotesPlayAtEqualTemperedPitch)
{
    // Each expected value is 440 * 2^((note - 69) / 12); note 60 gives 440 * 2^(-9/12) = 261.6256.
    // The tolerance is relative, one part in 1e9.
    const std::pair<int, double> cases[] { { 69, 440.0 }, { 60, 261.6255653005986 }, { 0, 8.175798915643707 }, { 127, 12543.853951415975 } };
    for (const auto& [note, hz] : cases)
        EXPECT_NEAR (Voicing::noteFrequency (note), hz, hz * 1e-9) << "note " << note;
}

TEST (VoiceTest, PitchWheelAndControllersChangeNothing)
{
    VoiceRig plain, moved;
    plain.start (69);
    moved.start (69);
    // The wheel at its lowest position and controller 1 at its highest must leave every sample of
    // channel 0 bit for bit as the untouched voice renders it.
    moved.voice.pitchWheelMoved (0);
    moved.voice.controllerMoved (1, 127);
    const auto a = plain.render (2000);
    const auto b = moved.render (2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

TEST (VoiceTest, VelocityMapsToAQuarterToFullGain)
{
    // Gain is 0.25 + 0.75 * velocity. The lowest MIDI velocity, 1/127, gives 0.25 + 0.75/127,
    // about 0.2559, and velocity 0 still gives a quarter.
    const std::pair<float, float> cases[] { { 1.0f, 1.0f }, { 1.0f / 127.0f, 0.25f + 0.75f / 127.0f }, { 0.0f, 0.25f } };
    for (const auto& [velocity, gain] : cases)
        EXPECT_FLOAT_EQ (Voicing::velocityGain (velocity), gain) << "velocity " << velocity;
}

TEST (VoiceTest, PlaysOnlyItsOwnSound)
{
    // This sound accepts every note and channel, so only its type can make the voice refuse it.
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    VoiceRig rig;
    OtherSound other;
    TilvarSound own;
    EXPECT_TRUE (rig.voice.canPlaySound (&own));
    EXPECT_FALSE (rig.voice.canPlaySound (&other));
    EXPECT_FALSE (rig.voice.canPlaySound (nullptr));
}

TEST (VoiceTest, TheSameNoteAlwaysSoundsTheSame)
{
    VoiceRig first, second;
    first.start (57, 0.7f);
    second.start (57, 0.7f);
    const auto a = first.render (2000);
    const auto b = second.render (2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

struct EquivalenceCase
{
    const char* what;
    float tilvar, motion, rate;
    std::vector<int> blocks; // render call lengths, repeated until the end
    double sampleRate = 48000.0;
    // Cases that do not name these three values keep the parameter table's defaults.
    float reso = qeltest::tableDefault (Params::ID::reso), attack = qeltest::tableDefault (Params::ID::attack),
          sustain = qeltest::tableDefault (Params::ID::sustain);
};

// The fast voice renders span by span with vectorised sines and skips the
// engines a span does not hear; it must sound as the reference does,
// sample for sample, wherever the blend stands.
TEST (VoiceTest, MatchesTheReferenceVoiceInEveryBlendRegion)
{
    // Blend points 0, 1/3, 2/3 and 1 are where the cases name a single engine.
    constexpr float third = 1.0f / 3.0f;
    const EquivalenceCase cases[] {
        { "VA alone", 0.0f, 0.0f, 0.3f, { 512 } },
        { "FM alone", third, 0.0f, 0.3f, { 256 } },
        { "WT alone", 2.0f * third, 0.0f, 0.3f, { 480 } },
        { "ADD alone", 1.0f, 0.0f, 0.3f, { 1024 } },
        { "VA to FM", 0.2f, 0.0f, 0.3f, { 37 } },
        { "FM to WT", 0.5f, 0.0f, 0.3f, { 1, 127, 129, 300 } },
        { "WT to ADD", 0.85f, 0.0f, 0.3f, { 200, 3 } },
        { "default patch, motion on", qeltest::tableDefault (Params::ID::tilvar), qeltest::tableDefault (Params::ID::motion),
          qeltest::tableDefault (Params::ID::rate), { 512 } },
        { "motion across every segment", 0.5f, 1.0f, 8.0f, { 333, 64 } },
        { "motion below the axis", 0.05f, 1.0f, 8.0f, { 129 } },
        { "motion above the axis", 0.95f, 1.0f, 8.0f, { 96 } },
        { "odd blocks at 44.1 kHz", 0.6f, 0.5f, 2.0f, { 37 }, 44100.0 },
        { "full sustain after a short attack", 0.4f, 0.2f, 1.0f, { 250 }, 48000.0, 0.15f, 0.001f, 1.0f },
        { "high resonance", 0.3f, 0.3f, 0.3f, { 77 }, 48000.0, 0.9f },
    };
    // 12000 samples is 0.25 s at 48 kHz. The note-off falls at 8000, leaving 4000 samples of
    // release to compare.
    constexpr int numSamples = 12000;
    constexpr int noteOffAt = 8000;
    constexpr float tolerance = 1.0e-6f;

    for (const auto& c : cases)
    {
        VoiceRig fast (c.sampleRate);
        fast.tilvar = c.tilvar;
        fast.motion = c.motion;
        fast.rate = c.rate;
        fast.reso = c.reso;
        fast.attack = c.attack;
        fast.sustain = c.sustain;
        // The reference is built after the fields are set, from the same params, so both voices
        // read one patch.
        qeltest::ReferenceVoice reference (fast.params, c.sampleRate);

        juce::AudioBuffer<float> fastOut (2, numSamples), referenceOut (2, numSamples);
        fastOut.clear();
        referenceOut.clear();
        fast.start (45, 0.9f);
        reference.startNote (45, 0.9f);

        bool released = false;
        // Call lengths cycle through c.blocks, and the last call is cut to what remains. For {
        // 200, 3 }, 59 pairs cover 11977 samples, so the final call renders 23 samples.
        for (int start = 0, call = 0; start < numSamples; ++call)
        {
            // std::exchange makes the release happen once, at the first call starting at or after
            // 8000. With blocks of 37 samples that is 8029, and it is the same sample for both
            // voices.
            if (start >= noteOffAt && ! std::exchange (released, true))
            {
                fast.voice.stopNote (0.0f, true);
                reference.releaseNote();
            }
            const auto length = std::min (c.blocks[(size_t) call % c.blocks.size()], numSamples - start);
            fast.voice.renderNextBlock (fastOut, start, length);
            reference.render (referenceOut, start, length);
            start += length;
        }

        for (int i = 0; i < numSamples; ++i)
            ASSERT_NEAR (fastOut.getSample (0, i), referenceOut.getSample (0, i), tolerance) << c.what << ", sample " << i;
        // This keeps two silent renders from passing the comparison.
        EXPECT_GT (referenceOut.getMagnitude (0, 0, numSamples), 0.01f) << c.what;
    }
}

TEST (VoiceTest, WritesChannelsZeroAndOneOnly)
{
    for (int channels : { 1, 2, 4 })
    {
        VoiceRig rig;
        rig.start (60);
        const auto out = rig.render (512, channels);
        EXPECT_GT (out.getMagnitude (0, 0, 512), 0.0f) << channels << " channels";
        if (channels > 1)
        {
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (1, i), out.getSample (0, i));
        }
        // Channels beyond the first two must stay at the zeros that render cleared them to.
        for (int c = 2; c < channels; ++c)
            EXPECT_EQ (out.getMagnitude (c, 0, 512), 0.0f) << "channel " << c;
    }
}

TEST (VoiceTest, AnIdleVoiceAddsNothingAndItsNextNoteStartsFresh)
{
    VoiceRig idle, fresh;
    EXPECT_EQ (idle.render (256).getMagnitude (0, 256), 0.0f);
    // takeRenderedOutput reports whether anything was rendered since it was last asked, and a
    // second call returns false.
    EXPECT_FALSE (idle.voice.takeRenderedOutput());

    // A voice that has rendered silence must start its note exactly as an unused one does.
    idle.start (60);
    fresh.start (60);
    const auto a = idle.render (1000);
    const auto b = fresh.render (1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
    EXPECT_TRUE (idle.voice.takeRenderedOutput());
    EXPECT_FALSE (idle.voice.takeRenderedOutput());
}

TEST (VoiceTest, ReleaseAtZeroSustainEndsAtTheNextRenderCall)
{
    qeltest::VoicePatch settings;
    settings.sustain = 0.0f;
    juce::Synthesiser synth; // the voice needs an owner to clear its note
    // addVoice hands the voice to the synthesiser, which deletes it; the raw pointer is kept only
    // to query its state.
    auto* voice = new TilvarVoice (settings.params);
    synth.addVoice (voice);
    synth.addSound (new TilvarSound());
    synth.setCurrentPlaybackSampleRate (sampleRate);
    voice->prepare (sampleRate);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    synth.renderNextBlock (buffer, midi, 0, 256);
    EXPECT_TRUE (voice->isVoiceActive());

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    // With sustain 0, a note-off at the start of the block must free the voice before this
    // 256-sample call returns.
    synth.renderNextBlock (buffer, midi, 0, 256);
    EXPECT_FALSE (voice->isVoiceActive());
}
} // namespace
