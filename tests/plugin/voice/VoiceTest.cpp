// The voice: note pitch and velocity, engines and blend, envelope, channels.
#include "support/ProcessorFixture.h"

#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/TilvarVoice.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.28318530718;

// A voice wired to its own parameter values, prepared and ready for notes.
struct VoiceRig
{
    VoiceRig()
    {
        std::atomic<float>* pointers[] { &tilvar, &motion, &rate, &cutoff, &reso, &attack, &decay, &sustain, &release };
        params = { pointers[0], pointers[1], pointers[2], pointers[3], pointers[4],
                   pointers[5], pointers[6], pointers[7], pointers[8] };
        voice.prepare (sampleRate);
    }

    void start (int note, float velocity = 1.0f) { voice.startNote (note, velocity, &sound, 8192); }

    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        voice.renderNextBlock (buffer, 0, numSamples);
        return buffer;
    }

    std::atomic<float> tilvar { 0.2f }, motion { 0.3f }, rate { 0.3f }, cutoff { 9000.0f }, reso { 0.15f },
        attack { 0.03f }, decay { 0.4f }, sustain { 0.8f }, release { 0.5f };
    VoiceParams params;
    TilvarSound sound;
    TilvarVoice voice { params };
};

TEST (VoiceTest, NotesPlayAtEqualTemperedPitch)
{
    const std::pair<int, double> cases[] { { 69, 440.0 }, { 60, 261.6255653005986 }, { 0, 8.175798915643707 }, { 127, 12543.853951415975 } };
    for (const auto& [note, hz] : cases)
    {
        VoiceRig rig;
        rig.start (note);
        EXPECT_NEAR (rig.voice.frequency, hz, hz * 1e-9) << "note " << note;
    }

    VoiceRig rig;
    rig.start (69);
    rig.voice.pitchWheelMoved (0);
    rig.voice.controllerMoved (1, 127);
    EXPECT_EQ (rig.voice.frequency, 440.0);
}

TEST (VoiceTest, VelocityMapsToAQuarterToFullGain)
{
    const std::pair<float, float> cases[] { { 1.0f, 1.0f }, { 1.0f / 127.0f, 0.25f + 0.75f / 127.0f }, { 0.0f, 0.25f } };
    for (const auto& [velocity, gain] : cases)
    {
        VoiceRig rig;
        rig.start (60, velocity);
        EXPECT_FLOAT_EQ (rig.voice.velocityGain, gain) << "velocity " << velocity;
    }
}

TEST (VoiceTest, PlaysOnlyItsOwnSound)
{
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

// Runs a voice's engines at fixed parameters and compares with an expectation
// built sample by sample from copies of the voice's own oscillators and phases.
template <typename Expected>
void expectEngineOutput (float tilvar, float motion, float tolerance, Expected expected)
{
    VoiceRig rig;
    rig.start (45);
    const auto increments = rig.voice.setIncrements (rig.rate);
    auto reference = rig.voice;

    std::vector<float> actual (4000);
    rig.voice.renderEngines (increments, tilvar, TilvarVoice::motionSwing * motion, actual.data(), 1000);
    rig.voice.renderEngines (increments, tilvar, TilvarVoice::motionSwing * motion, actual.data() + 1000, 3000);

    for (int i = 0; i < 4000; ++i)
        ASSERT_NEAR (actual[(size_t) i], expected (reference, increments), tolerance) << "sample " << i << " tilvar " << tilvar;
}

void advance (double& phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

float fmSample (TilvarVoice& v, const TilvarVoice::EngineIncrements& inc)
{
    advance (v.fmPhase[0], inc.fmCarrier);
    advance (v.fmPhase[1], inc.fmModulator);
    return (float) std::sin (twoPi * v.fmPhase[0] + 3.0 * std::sin (twoPi * v.fmPhase[1]));
}

float additiveSample (TilvarVoice& v, const TilvarVoice::EngineIncrements& inc)
{
    const float gains[] { 0.6f, 0.35f, 0.25f, 0.15f };
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        advance (v.addPhase[k], inc.partials[k]);
        sum += gains[k] * (float) std::sin (twoPi * v.addPhase[k]);
    }
    return sum;
}

TEST (VoiceTest, TilvarZeroIsTheDetunedSawPairAlone)
{
    expectEngineOutput (0.0f, 0.0f, 0.0f, [] (TilvarVoice& v, const auto&) { return (v.osc1.next() + v.osc2.next()) * 0.5f; });
}

TEST (VoiceTest, TilvarOneIsTheAdditiveBankAlone)
{
    expectEngineOutput (1.0f, 0.0f, 1e-6f, [] (TilvarVoice& v, const auto& inc) { return additiveSample (v, inc); });
}

TEST (VoiceTest, TilvarHalfAveragesFmAndWavetable)
{
    expectEngineOutput (0.5f, 0.0f, 1e-6f, [] (TilvarVoice& v, const auto& inc)
    {
        const auto fm = fmSample (v, inc);
        const auto wt = v.wtOsc.next();
        return 0.5f * fm + 0.5f * wt;
    });
}

TEST (VoiceTest, BlendPositionsCrossfadeNeighbouringEngines)
{
    struct Case
    {
        float m, position;
        float expected; // with engines VA 1, FM 10, WT 100, ADD 1000
    };
    const Case cases[] {
        { -0.2f, 0.0f, 1.0f },     { 0.0f, 0.0f, 1.0f },      { 0.25f, 0.75f, 7.75f },
        { 0.5f, 1.5f, 55.0f },     { 0.75f, 2.25f, 325.0f },  { 1.0f, 3.0f, 1000.0f },
        { 1.4f, 3.0f, 1000.0f },
    };
    const float engines[] { 1.0f, 10.0f, 100.0f, 1000.0f };
    for (const auto& c : cases)
    {
        const auto p = EngineBlend::position (c.m);
        EXPECT_FLOAT_EQ (p, c.position) << "m " << c.m;
        EXPECT_NEAR (EngineBlend::mix (p, engines), c.expected, 1e-3f) << "m " << c.m;
    }
}

TEST (VoiceTest, MotionSwingsTheBlendAroundTilvar)
{
    // Motion 1 at tilvar 1: the LFO's negative half pulls the blend down to 1.8.
    VoiceRig rig;
    rig.start (45);
    rig.rate = 8.0f;
    const auto increments = rig.voice.setIncrements (rig.rate);
    auto lowest = 3.0f;
    for (int i = 0; i < (int) (sampleRate / 8.0); ++i)
    {
        float sample;
        rig.voice.renderEngines (increments, 1.0f, TilvarVoice::motionSwing, &sample, 1);
        const auto m = (float) std::sin (twoPi * rig.voice.lfoPhase) * TilvarVoice::motionSwing + 1.0f;
        lowest = std::min (lowest, EngineBlend::position (m));
    }
    EXPECT_NEAR (lowest, 1.8f, 1e-3f);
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
        for (int c = 2; c < channels; ++c)
            EXPECT_EQ (out.getMagnitude (c, 0, 512), 0.0f) << "channel " << c;
    }
}

TEST (VoiceTest, AnIdleVoiceAddsNothingAndKeepsItsState)
{
    VoiceRig rig;
    const auto phaseBefore = rig.voice.osc1.phase;
    const auto out = rig.render (256);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (rig.voice.osc1.phase, phaseBefore);
}

TEST (VoiceTest, ReleaseAtZeroSustainEndsAtTheNextRenderCall)
{
    VoiceRig rig;
    rig.sustain = 0.0f;
    juce::Synthesiser synth; // the voice needs an owner to clear its note
    auto* voice = new TilvarVoice (rig.params);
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
    synth.renderNextBlock (buffer, midi, 0, 256);
    EXPECT_FALSE (voice->isVoiceActive());
}

TEST (VoiceTest, FullSustainHoldsTheEnvelopeAtOneAfterTheAttack)
{
    VoiceRig rig;
    rig.sustain = 1.0f;
    rig.attack = 0.001f;
    rig.start (60);
    rig.render (480);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (rig.voice.adsr.getNextSample(), 1.0f) << "sample " << i;
}

TEST (VoiceFilterTest, CoefficientsFollowCutoffAndResonance)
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

TEST (VoiceFilterTest, PassesDcAndPeaksAtQTimesTheInputAtCutoff)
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
