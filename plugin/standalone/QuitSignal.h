// SIGTERM as a request to quit: a session manager or `kill` ends the app the
// way closing its window does, with its state saved.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qel::standalone
{
class QuitSignal : private juce::Timer
{
public:
    // Calls `onQuit` on the message thread, once, after SIGTERM arrives.
    explicit QuitSignal (std::function<void()> onQuit);
    ~QuitSignal() override;

private:
    void timerCallback() override;

    std::function<void()> onQuit;

    JUCE_DECLARE_NON_COPYABLE (QuitSignal)
};
} // namespace qel::standalone
