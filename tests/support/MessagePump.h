// Delivers the message thread's queued messages on demand, for tests that
// play the message thread themselves.
#pragma once

#include "tools/x11/MessagePump.h"

namespace qeltest
{
// Delivers every message already queued for the message thread: attachment
// updates posted from other threads, async change notifications, due timers.
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && qel::dispatchPendingMessage(); ++i)
    {
    }
}
} // namespace qeltest
