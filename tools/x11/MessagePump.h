// Delivers one pending message from the system queue through JUCE's own pump,
// for code that drives the message loop itself (the snapshot command, the
// interface tests): JUCE has no dispatch loop that returns after a while.
#pragma once

#include <juce_events/juce_events.h>

// JUCE's plug-in clients declare the pump the same way; JUCE 8 moved it into juce::detail.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace qel
{
// True if a message was delivered, false if none was waiting.
inline bool dispatchPendingMessage()
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::dispatchNextMessageOnSystemQueue (true);
#endif
}
} // namespace qel
