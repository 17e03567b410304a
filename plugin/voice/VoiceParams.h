// Raw parameter values the voices read: lock-free pointers into the
// parameter state, filled once when the processor is built.
#pragma once

#include <atomic>

struct VoiceParams
{
    std::atomic<float>* tilvar = nullptr;
    std::atomic<float>* motion = nullptr;
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* cutoff = nullptr;
    std::atomic<float>* reso = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* sustain = nullptr;
    std::atomic<float>* release = nullptr;
};
