// The level record the audio thread publishes once per block and the
// editor's meter polls: plain atomics, so neither side ever waits for the
// other. Only outputPeak is written; the spare fields keep the record's
// layout as hosts and tools have known it.
#pragma once

#include <atomic>

struct MeterLevels
{
    std::atomic<float> spareLevel { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> spareAmount { 0.0f };
};
