// The level record the audio thread publishes once per block and the level
// meter polls: plain atomics, so neither side ever waits for the other.
#pragma once

#include <atomic>

namespace qel
{
struct MeterLevels
{
    std::atomic<float> spareLevel { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> spareAmount { 0.0f };
};
} // namespace qel
