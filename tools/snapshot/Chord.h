// Plays a held chord through a hosted plug-in, so that the level it publishes
// for its meter is that of a sounding chord.
#pragma once

#include "tools/host/PluginSession.h"

namespace qel::snapshot
{
// Prepares the session and plays C-E-G-B for a moment; the notes stay held.
void holdChord (host::PluginSession& session);
} // namespace qel::snapshot
