// The output drive: a biased tanh with first-order antiderivative
// anti-aliasing, normalised by the pre-gain and with the bias offset removed.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct DriveStage
{
    // The bias is the float 0.3 widened to double, as the stage was voiced.
    static constexpr double voicedBias = (double) 0.3f;

    // log(cosh(u)) without overflow for any finite u, in the form
    // |u| + log1p(exp(-2|u|)) - log 2, from polynomials that vectorise.
    static double logCosh (double u) noexcept;

    // Starts the history settled on silence, so a silent input gives exactly 0
    // from the first sample.
    void settle() noexcept;

    // True while the history rests on silence: a silent block then shapes to
    // exactly 0 and leaves the history as it is.
    bool isSettled() const noexcept;

    // Shapes channels in place; preGain advances once per sample frame and
    // every channel of a frame shares that value.
    void process (juce::AudioBuffer<float>& buffer, juce::SmoothedValue<float>& preGain) noexcept;

    // What process() does to a silent block while settled, without the
    // per-sample work: the pre-gain ramp moves on, the samples stay 0.
    static void skipSilence (juce::SmoothedValue<float>& preGain, int numSamples) noexcept;

    // Previous shaped input and its log(cosh), one slot for channel 0 and one
    // shared by channel 1 and any further channel.
    double adaaPrevInput[2] {};
    double adaaPrevIntegral[2] {};

    // Read at run time, never folded into a constant: tanh(bias) must come
    // from the same library tanh as the per-sample path, or settled silence
    // would leave a residue of one ulp instead of exactly 0.
    double bias = voicedBias;

    static constexpr int span = 256;

    // Per-frame pre-gains and normalisations for up to one span.
    struct SpanGains
    {
        float preGain[span];
        float normalise[span];
    };

    // A channel's span in doubles: the history and its inputs, their
    // log(cosh), the difference quotients, and which neighbours are nearly
    // equal (whole words of flags).
    struct SpanWork
    {
        double inputs[span + 1];
        double integrals[span + 1];
        double quotients[span];
        unsigned char nearlyEqual[span];
    };

private:
    void fillGains (juce::SmoothedValue<float>& preGain, SpanGains& gains, int n) noexcept;
    void shapeChannel (float* samples, const SpanGains& gains, int n, int slot, double tanhBias) noexcept;
    void shapeFrames (float* const* channels, int numChannels, const SpanGains& gains, int start, int n,
                      double tanhBias) noexcept;
    double shape (double u, double integral, int slot, double tanhBias) noexcept;
    double midpointShape (double previous, double u, double tanhBias) const noexcept;

    float lastPreGain = 0.0f, lastNormalise = 0.0f;
};
