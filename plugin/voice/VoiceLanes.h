// The voices after their engines, rendered side by side: the low-pass, the
// envelope and the gains of up to eight voices in SIMD lanes, one voice a
// lane, then added into the output voice after voice.
#pragma once

#include "plugin/voice/EnginePipeline.h"
#include "plugin/voice/SvfLowpass.h"
#include "plugin/voice/Voicing.h"

struct VoiceLanes
{
    // The engines' rows, which feed the lanes as they are.
    static constexpr int maxLanes = VoiceRowEngines::lanes;
    static constexpr int chunkSize = VoiceRowEngines::maxRows;

    // One voice's output sample from its blended engine sample and its
    // envelope, over a float for one voice or over a vector of lanes: the
    // lanes round exactly as the voice alone does.
    template <typename Value>
    [[gnu::always_inline]] static Value voiceSample (const Value& blended, const Value& envelope,
                                                     const Value& velocityGain, SvfLowpassCore<Value>& filter) noexcept
    {
        return voiceOutput (filter.step (blended), envelope, velocityGain);
    }

    // A voice's output sample from its low-pass output and its envelope.
    template <typename Value>
    [[gnu::always_inline]] static Value voiceOutput (const Value& lowpassed, const Value& envelope,
                                                     const Value& velocityGain) noexcept
    {
        return ((lowpassed * envelope) * velocityGain) * Voicing::voiceLevel;
    }

    // Leaves a lane no voice fills silent, whatever its inputs hold.
    void clearLane (int lane) noexcept;

    // Runs n <= chunkSize samples of lanes 0 to count - 1 and adds them into
    // left and right (either may be null), lane after lane, so each output
    // sample is summed in the same order as by the voices one by one.
    void process (float* left, float* right, int n) noexcept;

    // Sample-major: lane l of sample j at [j][l].
    alignas (32) float blended[chunkSize][maxLanes] {};
    alignas (32) float envelope[chunkSize][maxLanes] {};

    // Per lane: from sample heldFrom on, the envelope holds heldLevel, and
    // envelope[][] is not written there.
    alignas (32) int heldFrom[maxLanes] {};
    alignas (32) float heldLevel[maxLanes] {};

    // Per lane: its voice's filter, which the lanes run and leave in its
    // new state (none in a lane no voice fills), and the note's velocity gain.
    SvfLowpassCore<float>* filters[maxLanes] {};
    alignas (32) float velocityGain[maxLanes] {};
    int count = 0;
};
