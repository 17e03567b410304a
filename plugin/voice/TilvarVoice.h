// One note: four engines blended along the tilvar axis by a per-voice LFO,
// a resonant low-pass and an ADSR, added into channels 0 and 1.
#pragma once

#include "plugin/voice/EngineBlend.h"
#include "plugin/voice/EnginePipeline.h"
#include "plugin/voice/SvfLowpass.h"
#include "plugin/voice/VoiceLanes.h"
#include "plugin/voice/VoiceParams.h"
#include "plugin/voice/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
    void loadLanes (VoiceRowEngines& rows, VoiceLanes& lanes, int lane) noexcept;
    void renderSources (VoiceRowEngines& rows, VoiceLanes& lanes, int lane, int n) noexcept;
    void storeLanes (const VoiceRowEngines& rows, int lane) noexcept;
    void endSpan() noexcept;

    // Renders and ends a started span without lanes, as a voice sounding
    // alone runs fastest: its envelope's steps hide in the filter's wait.
    void renderSpanAlone (float* left, float* right, int numSamples) noexcept;

private:
    // n blend positions from the LFO, which moves on by n samples, into the
    // engines' lane.
    template <typename Engines>
    void blendPositions (Engines& target, int lane, int n) noexcept;

    juce::ADSR::Parameters envelopeParameters() const noexcept;

    // What startSpan read for the span's blend.
    struct SpanSettings
    {
        double lfoIncrement;
        float tilvar, motionDepth;
    };

    VoiceParams* params;
    // The voice's engines, which hold its phases between spans; kept with
    // the voice, as their spans take some 70 KB, more than an audio thread's
    // stack should be asked for.
    LoneVoiceEngines engines;
    SvfLowpass filter;
    juce::ADSR adsr;
    SpanSettings span {};
    float velocityGain = 1.0f;
    double frequency = 440.0;
    double lfoPhase = 0.0;
    bool renderedOutput = false;
};
