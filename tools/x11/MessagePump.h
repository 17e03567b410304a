// Delivers messages from the system queue one at a time through JUCE's own
// pump, for code that drives the message loop itself (the snapshot commands,
// the interface tests): JUCE has no dispatch loop that returns after a while.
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
inline bool dispatchNextMessage (bool returnIfNoPendingMessages)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#else
    return juce::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#endif
}

// True if a message was delivered, false if none was waiting.
inline bool dispatchPendingMessage()
{
    return dispatchNextMessage (true);
}

// Sleeps until a message arrives, as a host's loop does, and delivers it.
inline void waitForAndDispatchMessage()
{
    dispatchNextMessage (false);
}
} // namespace qel
