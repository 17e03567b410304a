// The replaced allocation and mutex functions. They forward to glibc's own
// (__libc_malloc and friends, the next pthread_mutex_lock) and count only on a
// watched thread; a guard keeps the stack capture from counting itself.
#include "AudioThreadWatch.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>
#include <pthread.h>

// The replacements below call these glibc entry points directly, since calling malloc from inside
// the replaced malloc would land back in the replacement.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
void __libc_free (void*);
}

namespace qeltest::audiothread
{
namespace
{
// backtrace stores at most this many return addresses; deeper stacks lose their outermost frames.
constexpr int maxFrames = 40;
// Each list keeps at most this many distinct places; once it is full, further allocations or locks
// are still counted but their stacks are dropped.
constexpr int maxStacks = 24;
// Frames that tell two places apart.
constexpr int identifyingFrames = 6;

// A fixed array rather than a container, so capturing a stack inside malloc does not itself
// allocate.
struct Stack
{
    void* frames[maxFrames];
    int depth;
};

struct Stacks
{
    // The first frame below the watch's own: under capture(), and for an
    // allocation also under the replaced function.
    int firstCaller;
    Stack entries[maxStacks];
    // Raised only after the new entry is copied in; reset() sets it back to zero, and the old
    // entries are simply overwritten later.
    std::atomic<int> size { 0 };

    // Only the watched thread records, so the list needs no lock of its own.
    // Keeps the first stack of each distinct place.
    void record (const Stack& stack)
    {
        const auto count = size.load();
        if (count >= maxStacks)
            return;
        // Two stacks are the same place when the six frames from firstCaller on match bytewise;
        // with firstCaller 3, frames 3 to 8 are compared. Slots past a short stack's depth are
        // null, because capture() zeroes the whole stack.
        for (int i = 0; i < count; ++i)
            if (std::memcmp (entries[i].frames + firstCaller, stack.frames + firstCaller, sizeof (void*) * identifyingFrames) == 0)
                return;
        entries[count] = stack;
        size = count + 1;
    }

    std::string describe() const
    {
        std::ostringstream text;
        for (int s = 0; s < size.load(); ++s)
        {
            text << "stack " << s + 1 << ":\n";
            for (int f = firstCaller; f < entries[s].depth; ++f)
                text << "  " << describeFrame (entries[s].frames[f]) << "\n";
        }
        return text.str();
    }

    // Gives the module's base name plus an offset from the symbol's start when dladdr finds a
    // symbol, else from the module's load base; an address 0x1f past symbol foo in /lib/x.so
    // prints "x.so(foo+0x1f)".
    static std::string describeFrame (void* frame)
    {
        // A return address points after its call; one byte back lies inside it.
        const auto* address = static_cast<char*> (frame) - 1;
        Dl_info info {};
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return "?";

        std::ostringstream text;
        const auto* name = std::strrchr (info.dli_fname, '/');
        text << (name != nullptr ? name + 1 : info.dli_fname);
        if (info.dli_sname != nullptr)
            text << "(" << info.dli_sname << "+0x" << std::hex << (address - static_cast<char*> (info.dli_saddr)) << ")";
        else
            text << "+0x" << std::hex << (address - static_cast<char*> (info.dli_fbase));
        return text.str();
    }
};

// Per thread: watched marks a thread inside a Watch, and recording is set while the watch captures
// and records, so allocations and locks made by backtrace on that thread are not counted.
thread_local bool watched = false;
thread_local bool recording = false;

std::atomic<std::size_t> pluginAllocationCount { 0 }, hostAllocationCount { 0 }, lockCount { 0 }, contendedCount { 0 };
// firstCaller per list: an allocation's stack starts with capture(), noteAllocation() and the
// replaced function, so its caller is frame 3; a lock's starts with capture() and
// pthread_mutex_lock, so frame 2.
Stacks pluginAllocationStackList { 3 }, hostAllocationStackList { 3 }, lockStackList { 2 };

// The watched module's loaded segments.
constexpr int maxSegments = 8;
struct Segment
{
    std::uintptr_t start, end;
};
// Filled by watchModule(); with no segments, every allocation counts as the host's.
Segment moduleSegments[maxSegments];
int numModuleSegments = 0;

Stack capture()
{
    Stack stack {};
    stack.depth = backtrace (stack.frames, maxFrames);
    return stack;
}

// True when any frame lies in any recorded segment, so an allocation made by host code that the
// plug-in called also counts as the plug-in's.
bool passesThroughModule (const Stack& stack)
{
    for (int f = 0; f < stack.depth; ++f)
        for (int s = 0; s < numModuleSegments; ++s)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (stack.frames[f]);
            if (address >= moduleSegments[s].start && address < moduleSegments[s].end)
                return true;
        }
    return false;
}

using MutexFunction = int (*) (pthread_mutex_t*);
// Looked up on the first lock and reused after; RTLD_NEXT skips this executable's own definition
// and finds the one in a later-loaded library.
MutexFunction nextLock = nullptr, nextTryLock = nullptr;

void findNextMutexFunctions()
{
    nextLock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    nextTryLock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
}

// The first backtrace loads the unwinder, which allocates; do it before any
// thread is watched.
const bool unwinderLoaded = []
{
    void* frame;
    return backtrace (&frame, 1) > 0;
}();

void noteAllocation()
{
    // recording is set before capture() and cleared only after the stack is recorded, so nested
    // allocations on this thread fall straight through to glibc.
    if (! watched || recording)
        return;
    recording = true;
    const auto stack = capture();
    if (passesThroughModule (stack))
    {
        ++pluginAllocationCount;
        pluginAllocationStackList.record (stack);
    }
    else
    {
        ++hostAllocationCount;
        hostAllocationStackList.record (stack);
    }
    recording = false;
}
} // namespace

Watch::Watch() noexcept { watched = true; }
Watch::~Watch() { watched = false; }

// Matches the loaded object whose path ends in "/" plus the file name, so "Foo.so" matches
// "/opt/Foo.so" but not "/opt/MyFoo.so"; each call replaces the earlier module's segments, and
// iteration stops at the first match.
bool watchModule (const std::string& fileName)
{
    struct Search
    {
        std::string ending;
        int found = 0;
    } search { "/" + fileName };

    numModuleSegments = 0;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, std::size_t, void* data)
        {
            auto& wanted = *static_cast<Search*> (data);
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.size() < wanted.ending.size()
                || name.compare (name.size() - wanted.ending.size(), wanted.ending.size(), wanted.ending) != 0)
                return 0;
            // Only loadable segments are kept, at most eight; dlpi_addr is the load bias added to
            // each segment's link-time address, and p_memsz covers the zero-filled tail too.
            for (int h = 0; h < info->dlpi_phnum && numModuleSegments < maxSegments; ++h)
                if (info->dlpi_phdr[h].p_type == PT_LOAD)
                {
                    const auto start = info->dlpi_addr + info->dlpi_phdr[h].p_vaddr;
                    moduleSegments[numModuleSegments++] = { start, start + info->dlpi_phdr[h].p_memsz };
                }
            wanted.found = 1;
            return 1;
        },
        &search);
    return search.found != 0;
}

std::size_t pluginAllocations() noexcept { return pluginAllocationCount; }
std::size_t hostAllocations() noexcept { return hostAllocationCount; }
std::size_t locks() noexcept { return lockCount; }
std::size_t contendedLocks() noexcept { return contendedCount; }

void reset() noexcept
{
    pluginAllocationCount = hostAllocationCount = lockCount = contendedCount = 0;
    pluginAllocationStackList.size = 0;
    hostAllocationStackList.size = 0;
    lockStackList.size = 0;
}

std::string pluginAllocationStacks() { return pluginAllocationStackList.describe(); }
std::string hostAllocationStacks() { return hostAllocationStackList.describe(); }
std::string lockStacks() { return lockStackList.describe(); }
} // namespace qeltest::audiothread

using qeltest::audiothread::noteAllocation;

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // Reports success when memory came back or when zero bytes were asked for, so a null result
    // for size 0 still returns 0; otherwise ENOMEM.
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void* valloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_pvalloc (size);
}

void free (void* p) noexcept
{
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    using namespace qeltest::audiothread;
    if (nextLock == nullptr)
        findNextMutexFunctions();

    // On a watched thread every lock is counted and its stack recorded; a trylock first tells
    // whether another thread holds the mutex, and only when it fails, for any reason, is the lock
    // counted as contended and the blocking lock called.
    if (watched && ! recording)
    {
        recording = true;
        ++lockCount;
        lockStackList.record (capture());
        const auto free = nextTryLock (mutex) == 0;
        if (! free)
            ++contendedCount;
        recording = false;
        if (free)
            return 0;
    }
    return nextLock (mutex);
}
}
