// Watches what a thread does to the heap and to mutexes while it is marked as
// the audio thread. The test executable replaces malloc and its family and
// pthread_mutex_lock and exports them, so the loaded bundle's calls (its
// operator new included, which calls malloc) land here too. An allocation
// whose call stack passes through the watched module (the plug-in's shared
// object) counts as the plug-in's; any other as the host's.
#pragma once

#include <cstddef>
#include <string>

namespace qeltest::audiothread
{
// Marks the calling thread as watched until the scope ends.
struct Watch
{
    Watch() noexcept;
    ~Watch();
};

// Attributes allocations to the loaded shared object with this file name;
// false when no such object is loaded.
bool watchModule (const std::string& fileName);

// Counts since the last reset(): heap allocations (and reallocations) on
// either side, mutex locks, and the locks that had to wait for another thread.
std::size_t pluginAllocations() noexcept;
std::size_t hostAllocations() noexcept;
std::size_t locks() noexcept;
std::size_t contendedLocks() noexcept;
void reset() noexcept;

// One call stack for each distinct place that allocated or locked, a frame a
// line, as "module(symbol+offset)" or "module+offset" for a hidden symbol.
std::string pluginAllocationStacks();
std::string hostAllocationStacks();
std::string lockStacks();
} // namespace qeltest::audiothread
