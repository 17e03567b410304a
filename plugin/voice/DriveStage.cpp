// Implementation of the antiderivative anti-aliased drive.
#include "plugin/voice/DriveStage.h"

#include "kit/ExactlyEqual.h"
#include "kit/syn/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{
constexpr double ln2 = 0.69314718055994530942;
constexpr double nearlyEqual = 1e-6;

// The functions below work on a batch of values, each step of their
// polynomials over the whole batch before the next step. A vector's chain of
// steps is long next to its work, so the chains of several vectors side by
// side in the program keep the processor busy, where one vector after
// another leaves it waiting. Each value still takes the very operations, in
// the same order, of a batch of one.

// exp(x) in place, for x in [-60, 0]: x = k ln 2 + r with |r| <= ln 2 / 2, a
// Taylor series for exp(r) (first omitted term below 2e-16 relative) and 2^k
// built straight into the exponent bits. Branch free, so batches vectorise.
template <std::size_t N>
[[gnu::always_inline]] inline void expNonPositive (double* x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 0.6931471803691238;
    constexpr double ln2Low = 1.9082149292705877e-10;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
    constexpr double exponentShift = 4503599627371519.0; // 2^52 + 1023
    // 1/12! down to 1/0!, highest power first.
    constexpr double taylor[] = { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0,
                                  1.0 / 5040.0,      1.0 / 720.0,       1.0 / 120.0,      1.0 / 24.0,     1.0 / 6.0,
                                  0.5,               1.0,               1.0 };

    double k[N], r[N], p[N];
    for (std::size_t j = 0; j < N; ++j)
    {
        const double clamped = x[j] < -60.0 ? -60.0 : x[j];
        k[j] = (clamped * log2e + roundingShift) - roundingShift;
        r[j] = (clamped - k[j] * ln2High) - k[j] * ln2Low;
        p[j] = taylor[0];
    }
    for (std::size_t c = 1; c < std::size (taylor); ++c)
        for (std::size_t j = 0; j < N; ++j)
            p[j] = p[j] * r[j] + taylor[c];

    for (std::size_t j = 0; j < N; ++j)
    {
        // The low bits of k + 2^52 + 1023 are the biased exponent of 2^k.
        std::uint64_t bits;
        const double biased = k[j] + exponentShift;
        std::memcpy (&bits, &biased, sizeof bits);
        bits <<= 52;
        double scale;
        std::memcpy (&scale, &bits, sizeof scale);
        x[j] = p[j] * scale;
    }
}

// log(1 + t) in place, for t in [0, 1], as 2 atanh(s): s = t / (2 + t) below
// sqrt(2) - 1, and ln 2 + 2 atanh((t - 1) / (t + 3)) above, so |s| <= 0.172
// and the odd series to s^23 is exact to double precision.
template <std::size_t N>
[[gnu::always_inline]] inline void log1pUnit (double* t) noexcept
{
    constexpr double splitPoint = 0.41421356237309503;
    // 1/23 down to 1/3, highest power first.
    constexpr double series[] = { 1.0 / 23.0, 1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0,
                                  1.0 / 11.0, 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0 };

    double s[N], s2[N], p[N];
    for (std::size_t j = 0; j < N; ++j)
    {
        const bool upper = t[j] > splitPoint;
        // The operands are chosen before the division, so that a vector of t
        // divides once rather than both ways.
        s[j] = (upper ? t[j] - 1.0 : t[j]) / (upper ? t[j] + 3.0 : 2.0 + t[j]);
        s2[j] = s[j] * s[j];
        p[j] = series[0];
    }
    for (std::size_t c = 1; c < std::size (series); ++c)
        for (std::size_t j = 0; j < N; ++j)
            p[j] = p[j] * s2[j] + series[c];

    for (std::size_t j = 0; j < N; ++j)
    {
        const double atanhTwice = 2.0 * (s[j] + s[j] * s2[j] * p[j]);
        t[j] = t[j] > splitPoint ? ln2 + atanhTwice : atanhTwice;
    }
}

template <std::size_t N>
[[gnu::always_inline]] inline void logCoshOf (const double* u, double* out) noexcept
{
    double a[N], t[N];
    for (std::size_t j = 0; j < N; ++j)
    {
        a[j] = std::abs (u[j]);
        t[j] = -2.0 * a[j];
    }
    expNonPositive<N> (t);
    log1pUnit<N> (t);
    for (std::size_t j = 0; j < N; ++j)
        out[j] = a[j] + t[j] - ln2;
}

inline bool nearlyEqualInputs (double previous, double u) noexcept
{
    return std::abs (u - previous) < nearlyEqual;
}

// The log(cosh) of count values, count at least N, N at a time. The last
// batch ends at the last value and may overlap the one before: a value
// taken twice comes out the same.
template <std::size_t N>
[[gnu::always_inline]] inline void logCoshes (const double* u, double* out, int count) noexcept
{
    for (int first = 0;; first += (int) N)
    {
        const auto start = std::min (first, count - (int) N);
        logCoshOf<N> (u + start, out + start);
        if (start + (int) N == count)
            return;
    }
}

// The antiderivative's difference quotient of every sample of a span, from
// inputs[0] (the history) to inputs[n]: first each input's log(cosh) into
// integrals[1..n], Batch values at a time, then each quotient, which needs
// only its own sample and the one before, into quotients[0..n-1]. Where the
// inputs are nearly equal the quotient is left for the caller, and the
// divisor is 1 so that nothing divides by zero. One body for the builds
// below, inlined into each so that it vectorises for that build's
// instruction set.
template <std::size_t Batch>
[[gnu::always_inline]] inline void quotientsLoop (const double* inputs, double* integrals, double* quotients,
                                                   int n) noexcept
{
    // A span shorter than a batch, as hosts running at low latency give,
    // takes its values a vector at a time.
    if (n >= (int) Batch)
        logCoshes<Batch> (inputs + 1, integrals + 1, n);
    else
        for (int i = 1; i <= n; ++i)
            logCoshOf<1> (inputs + i, integrals + i);

    for (int i = 0; i < n; ++i)
    {
        const double delta = inputs[i + 1] - inputs[i];
        quotients[i] = (integrals[i + 1] - integrals[i]) / (nearlyEqualInputs (inputs[i], inputs[i + 1]) ? 1.0 : delta);
    }
}

// A span's shaping but for its nearly equal neighbours, one body for the
// builds below, inlined into each so that its loops vectorise for that
// build's instruction set: each input from its sample, pre-gain and the
// bias; every quotient; each sample shaped from its quotient; and a flag for
// each sample whose inputs are nearly equal, which the caller shapes again
// from their midpoint. Batch is what measured fastest for the build: the
// more registers and the wider they are, the more values a batch keeps in
// them.
template <std::size_t Batch>
[[gnu::always_inline]] inline void shapeSpanLoop (float* samples, const DriveStage::SpanGains& gains, double bias,
                                                   double tanhBias, DriveStage::SpanWork& work, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        work.inputs[i + 1] = (double) samples[i] * (double) gains.preGain[i] + bias;
    quotientsLoop<Batch> (work.inputs, work.integrals, work.quotients, n);
    for (int i = 0; i < n; ++i)
    {
        samples[i] = (float) (work.quotients[i] - tanhBias) * gains.normalise[i];
        work.nearlyEqual[i] = nearlyEqualInputs (work.inputs[i], work.inputs[i + 1]);
    }
}

void plainShapeSpan (float* samples, const DriveStage::SpanGains& gains, double bias, double tanhBias,
                     DriveStage::SpanWork& work, int n) noexcept
{
    shapeSpanLoop<32> (samples, gains, bias, tanhBias, work, n);
}

// The build flags never fuse multiply-adds, so these builds give the plain
// build's results, only faster.
QEL_AVX2_FMA_BUILD void wideShapeSpan (float* samples, const DriveStage::SpanGains& gains, double bias,
                                       double tanhBias, DriveStage::SpanWork& work, int n) noexcept
{
    shapeSpanLoop<32> (samples, gains, bias, tanhBias, work, n);
}

QEL_AVX512_BUILD void widestShapeSpan (float* samples, const DriveStage::SpanGains& gains, double bias,
                                       double tanhBias, DriveStage::SpanWork& work, int n) noexcept
{
    shapeSpanLoop<64> (samples, gains, bias, tanhBias, work, n);
}
} // namespace

double DriveStage::logCosh (double u) noexcept
{
    double result;
    logCoshOf<1> (&u, &result);
    return result;
}

void DriveStage::settle() noexcept
{
    for (int slot = 0; slot < 2; ++slot)
    {
        adaaPrevInput[slot] = bias;
        adaaPrevIntegral[slot] = logCosh (bias);
    }
}

bool DriveStage::isSettled() const noexcept
{
    return qel::exactlyEqual (adaaPrevInput[0], bias) && qel::exactlyEqual (adaaPrevInput[1], bias);
}

void DriveStage::skipSilence (juce::SmoothedValue<float>& preGain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && preGain.isSmoothing(); ++i)
        preGain.getNextValue();
}

void DriveStage::fillGains (juce::SmoothedValue<float>& preGain, SpanGains& gains, int n) noexcept
{
    // 1 / tanh(g) only changes while the pre-gain ramps.
    const auto normaliseFor = [this] (float g)
    {
        if (! qel::exactlyEqual (g, lastPreGain))
        {
            lastPreGain = g;
            lastNormalise = (float) (1.0 / std::tanh ((double) g));
        }
        return lastNormalise;
    };

    if (! preGain.isSmoothing())
    {
        const auto g = preGain.getTargetValue();
        std::fill_n (gains.preGain, n, g);
        std::fill_n (gains.normalise, n, normaliseFor (g));
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto g = preGain.getNextValue();
        gains.preGain[i] = g;
        gains.normalise[i] = normaliseFor (g);
    }
}

// Nearly equal inputs would divide rounding noise by rounding noise: their
// midpoint's tanh is the quotient's limit. Settled silence sits exactly at
// the bias, whose tanh is known.
double DriveStage::midpointShape (double previous, double u, double tanhBias) const noexcept
{
    const auto middle = (previous + u) * 0.5;
    return qel::exactlyEqual (middle, bias) ? tanhBias : std::tanh (middle);
}

double DriveStage::shape (double u, double integral, int slot, double tanhBias) noexcept
{
    const auto previous = adaaPrevInput[slot];
    const auto shaped = nearlyEqualInputs (previous, u) ? midpointShape (previous, u, tanhBias)
                                                        : (integral - adaaPrevIntegral[slot]) / (u - previous);
    adaaPrevInput[slot] = u;
    adaaPrevIntegral[slot] = integral;
    return shaped;
}

// One channel with a slot of its own, a whole span at once: the history
// leads the span's inputs, so the vectorised kernel shapes every sample from
// its quotient, and only the nearly equal inputs take their midpoint's tanh
// after, found eight flags to a word.
void DriveStage::shapeChannel (float* samples, const SpanGains& gains, int n, int slot, double tanhBias) noexcept
{
    SpanWork work;
    work.inputs[0] = adaaPrevInput[slot];
    work.integrals[0] = adaaPrevIntegral[slot];
    qel::syn::forVectorPath (plainShapeSpan, wideShapeSpan, widestShapeSpan) (samples, gains, bias, tanhBias, work, n);

    constexpr int flagsPerWord = (int) sizeof (std::uint64_t);
    std::fill (work.nearlyEqual + n, work.nearlyEqual + (n + flagsPerWord - 1) / flagsPerWord * flagsPerWord, 0);
    for (int start = 0; start < n; start += flagsPerWord)
    {
        std::uint64_t flags;
        std::memcpy (&flags, work.nearlyEqual + start, sizeof flags);
        if (flags == 0)
            continue;
        for (int i = start; i < std::min (start + flagsPerWord, n); ++i)
            if (work.nearlyEqual[i] != 0)
                samples[i] = (float) (midpointShape (work.inputs[i], work.inputs[i + 1], tanhBias) - tanhBias)
                           * gains.normalise[i];
    }

    adaaPrevInput[slot] = work.inputs[n];
    adaaPrevIntegral[slot] = work.integrals[n];
}

// More than two channels share the second slot frame by frame, in channel order.
void DriveStage::shapeFrames (float* const* channels, int numChannels, const SpanGains& gains, int start, int n,
                              double tanhBias) noexcept
{
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            auto& x = channels[c][start + i];
            const auto u = (double) x * (double) gains.preGain[i] + bias;
            x = (float) (shape (u, logCosh (u), c < 1 ? 0 : 1, tanhBias) - tanhBias) * gains.normalise[i];
        }
}

void DriveStage::process (juce::AudioBuffer<float>& buffer, juce::SmoothedValue<float>& preGain) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto tanhBias = std::tanh (bias);
    auto* const* channels = buffer.getArrayOfWritePointers();
    SpanGains gains;

    for (int start = 0; start < numSamples; start += span)
    {
        const auto n = std::min (span, numSamples - start);
        fillGains (preGain, gains, n);

        if (numChannels > 2)
        {
            shapeFrames (channels, numChannels, gains, start, n, tanhBias);
            continue;
        }

        if (numChannels == 0)
            continue;

        // A stereo pair carrying the same signal through the same history
        // shapes the same way: shape one channel and copy it.
        const bool twin = numChannels == 2 && qel::exactlyEqual (adaaPrevInput[0], adaaPrevInput[1])
                       && qel::exactlyEqual (adaaPrevIntegral[0], adaaPrevIntegral[1])
                       && std::memcmp (channels[0] + start, channels[1] + start, sizeof (float) * (size_t) n) == 0;

        shapeChannel (channels[0] + start, gains, n, 0, tanhBias);

        if (twin)
        {
            std::memcpy (channels[1] + start, channels[0] + start, sizeof (float) * (size_t) n);
            adaaPrevInput[1] = adaaPrevInput[0];
            adaaPrevIntegral[1] = adaaPrevIntegral[0];
        }
        else if (numChannels == 2)
        {
            shapeChannel (channels[1] + start, gains, n, 1, tanhBias);
        }
    }
}
