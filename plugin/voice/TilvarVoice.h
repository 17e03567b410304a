// One note: four engines blended along the tilvar axis by a per-voice LFO,
// a resonant low-pass and an ADSR, added into channels 0 and 1.
#pragma once

#include "kit/syn/PolyBlepOsc.h"
#include "kit/syn/WavetableSet.h"
#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/EngineLanes.h"
#include "plugin/voice/SvfLowpass.h"
#include "plugin/voice/VoiceLanes.h"
#include "plugin/voice/VoiceParams.h"
#include "plugin/voice/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

struct TilvarSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class TilvarVoice : public juce::SynthesiserVoice
{
public:
    explicit TilvarVoice (VoiceParams& voiceParams);

    void prepare (double sampleRate);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Whether a render call added output since the last call; clears the
    // flag. The processor uses it to know when a block stayed silent.
    bool takeRenderedOutput() noexcept;

    // A span in steps, for rendering beside other voices in lanes as
    // renderNextBlock renders alone: startSpan says whether the note sounds
    // (doing nothing if not); loadLanes puts the voice's filter and engines
    // into its lanes; renderSources writes the blend positions of its next
    // chunk and its envelope there, chunk by chunk, while the engine lanes
    // advance its phases, and run its filter in place; storeLanes takes the
    // phases back; endSpan ends a note whose envelope has ended.
    bool startSpan() noexcept;
    void loadLanes (EngineLanes& engines, VoiceLanes& lanes, int lane) noexcept;
    void renderSources (EngineLanes& engines, VoiceLanes& lanes, int lane, int n) noexcept;
    void storeLanes (const EngineLanes& engines, int lane) noexcept;
    void endSpan() noexcept;

    // Renders and ends a started span without lanes, as a voice sounding
    // alone runs fastest: its envelope's steps hide in the filter's wait.
    void renderSpanAlone (float* left, float* right, int numSamples) noexcept;

    // renderSources gives at most this many samples a call.
    static constexpr int chunkSize = VoiceLanes::chunkSize;
    // A voice alone renders in chunks of up to this many samples: each
    // chunk's own work (its LFO's range, the start and end of every engine
    // pass, the filter's start) falls on the one voice, where voices in
    // lanes share it.
    static constexpr int aloneChunkSize = 2 * chunkSize;

private:
    // Per render call: the phase increments that stay fixed within it.
    struct EngineIncrements
    {
        double fmCarrier, fmModulator, lfo;
        double partials[Voicing::numPartials];
    };

    // Writes the oscillators' increments and returns the voice's own.
    EngineIncrements setIncrements (float rate) noexcept;

    // Each engine phase with its increment, in the engine lanes' order.
    struct EnginePhase
    {
        double* phase;
        double increment;
    };
    std::array<EnginePhase, EngineLanes::numPhases> enginePhases() noexcept;

    // n <= aloneChunkSize blend positions from the LFO, which moves on by n
    // samples; returns their range.
    EngineBlend::Range blendPositions (float* positions, int n) noexcept;

    // n <= aloneChunkSize blended engine samples; advances the LFO and every
    // engine by n samples.
    void renderEngineChunk (float* out, int n) noexcept;
    juce::ADSR::Parameters envelopeParameters() const noexcept;

    // renderEngineChunk's spans: kept with the voice, as they take some
    // 70 KB, more than an audio thread's stack should be asked for.
    struct EngineScratch
    {
        double arguments[aloneChunkSize], sines[Voicing::numPartials * aloneChunkSize];
        double spans[EngineLanes::numPhases][aloneChunkSize];
        float saws[2][aloneChunkSize];
        float engines[EngineBlend::numEngines][aloneChunkSize];
    };

    // What startSpan read for the span's engines.
    struct SpanSettings
    {
        EngineIncrements increments;
        float tilvar, motionDepth;
    };

    VoiceParams* params;
    qel::syn::PolyBlepOsc osc1, osc2;
    qel::syn::WavetableOsc wtOsc;
    SvfLowpass filter;
    juce::ADSR adsr;
    SpanSettings span {};
    double fmPhase[2] {};                      // carrier, modulator
    double addPhase[Voicing::numPartials] {}; // partials 1 to 4
    float velocityGain = 1.0f;
    double frequency = 440.0;
    double lfoPhase = 0.0;
    bool renderedOutput = false;
    EngineScratch scratch;
};
