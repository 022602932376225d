/*
 * Counts allocations, releases, lock calls and yields made on threads that are armed, by defining
 * the C library's functions over again in this program. The allocation, release and lock functions
 * go through record, which files the call under its kind, object and call stack in one fixed table
 * shared by the threads, and the real function does the work. A run goes warmUp, reset, a
 * ScopedArm around the code under test, then getSites and the counters once the thread is
 * disarmed. describe turns the raw stacks into function names and source places afterwards, by
 * running addr2line.
 */
#include "AudioThreadProbe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <dlfcn.h>
#include <sched.h>
#include <execinfo.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // The sanitizers interpose these functions themselves. With 0 the definitions below drop out,
 // nothing calls record, and the table stays empty.
 #define HALDEN_PROBE_AVAILABLE 0
#else
 #define HALDEN_PROBE_AVAILABLE 1
#endif

namespace
{
using AudioThreadProbe::Kind;
using AudioThreadProbe::Site;

// A depth, not a flag, so that nested ScopedArm objects on one thread leave it armed until the
// outermost ends.
thread_local int armed = 0;
thread_local bool recording = false; // the probe's own calls are not counted

// Room for a lock per parameter (each has its own listener lock) and more.
constexpr int maxSites = 4096;
// Fixed storage, because a table that grew would allocate inside the allocation hook. Entries from
// numSites on are stale and must not be read. tableLock guards the entries and numSites.
Site sites[maxSites];
std::atomic<int> numSites { 0 };
// Counts calls that found the table full, not distinct sites. It is atomic because its getter
// reads it without taking tableLock.
std::atomic<long> numUnrecorded { 0 };
std::atomic<long> numYields { 0 };
std::atomic_flag tableLock = ATOMIC_FLAG_INIT;

// The object is part of the key, so one line of code locking two different mutexes gives two
// sites. The frame counts are compared before the bytes, which keeps memcmp within the frames both
// sides hold.
bool sameSite (const Site& site, Kind kind, const void* object, void* const* frames, int numFrames)
{
    return site.kind == kind && site.object == object && site.numFrames == numFrames
           && std::memcmp (site.frames, frames, sizeof (void*) * (size_t) numFrames) == 0;
}

// Called by every interposed function. waitNs < 0: the call did not wait
// (or is no lock); otherwise it found the lock held and waited that long.
__attribute__ ((noinline)) void record (Kind kind, const void* object, juce::int64 waitNs = -1)
{
    if (armed == 0 || recording)
        return;

    // Must be set before backtrace: if that allocates or locks, the call comes back into record
    // and has to return at once, or it would recurse or spin on tableLock.
    recording = true;

    void* frames[AudioThreadProbe::maxFrames];
    const int numFrames = ::backtrace (frames, AudioThreadProbe::maxFrames);

    // A spin on an atomic flag rather than a mutex, since a pthread lock here would pass through
    // the hooks below.
    while (tableLock.test_and_set (std::memory_order_acquire))
        ;

    const int n = numSites.load (std::memory_order_relaxed);
    int index = 0;

    while (index < n && ! sameSite (sites[index], kind, object, frames, numFrames))
        ++index;

    Site* site = nullptr;

    if (index < n)
    {
        site = &sites[index];
        ++site->count;
    }
    else if (n < maxSites)
    {
        // Each field is written afresh, as reset only sets the number of sites back and leaves old
        // entries in place.
        site = &sites[n];
        site->kind = kind;
        site->object = object;
        site->numFrames = numFrames;
        std::memcpy (site->frames, frames, sizeof (void*) * (size_t) numFrames);
        site->count = 1;
        site->numWaits = 0;
        site->longestWaitNs = 0;
        site->totalWaitNs = 0;
        numSites.store (n + 1, std::memory_order_relaxed);
    }
    else
    {
        ++numUnrecorded;
    }

    // Waits are a subset of the count. Two calls at one site that waited 300 and 500 ns give count
    // 2, numWaits 2, totalWaitNs 800 and longestWaitNs 500; a third that got the lock at once only
    // raises count to 3.
    if (site != nullptr && waitNs >= 0)
    {
        ++site->numWaits;
        site->totalWaitNs += waitNs;
        site->longestWaitNs = std::max (site->longestWaitNs, waitNs);
    }

    tableLock.clear (std::memory_order_release);
    recording = false;
}

// glibc's own lock functions, found once (dlsym takes no interposed lock).
template <typename Function>
Function real (std::atomic<Function>& cache, const char* name)
{
    auto function = cache.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        // RTLD_NEXT searches the objects after this one, which skips the definition here; a plain
        // lookup could find the hook itself and call it without end.
        function = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }

    return function;
}
#if HALDEN_PROBE_AVAILABLE
// The monotonic clock cannot be set back, so a measured wait is never negative and can't be
// mistaken for record's "did not wait" value. 2 s and 5 ns give 2000000005.
juce::int64 nowNs() noexcept
{
    timespec t {};
    ::clock_gettime (CLOCK_MONOTONIC, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

// The same test record makes, for hooks that must decide before they act.
bool isCounting() noexcept
{
    return armed != 0 && ! recording;
}

using MutexFunction = int (*) (pthread_mutex_t*);
using RwLockFunction = int (*) (pthread_rwlock_t*);
using YieldFunction = int (*)();
std::atomic<MutexFunction> realMutexLock { nullptr }, realMutexTryLock { nullptr };
std::atomic<RwLockFunction> realReadLock { nullptr }, realWriteLock { nullptr },
                            realTryReadLock { nullptr }, realTryWriteLock { nullptr };
std::atomic<YieldFunction> realYield { nullptr };

// On an armed thread: the try first; a lock held by another thread is then
// waited for, timed.
template <typename Lock, typename Function>
int lockTimed (Lock* lock, std::atomic<Function>& blocking, const char* blockingName,
               std::atomic<Function>& trying, const char* tryingName)
{
    if (! isCounting())
        return real (blocking, blockingName) (lock);

    // Taken, or an answer the blocking call would give as well (a recursive
    // lock's count exhausted, say); only a lock another thread holds waits.
    // One call records both, so that both count at one calling place.
    juce::int64 waitedNs = -1;
    // Goes to the real try function, not the hook of that name, which would record the call a
    // second time.
    int result = real (trying, tryingName) (lock);

    // An error-checking mutex already held by this thread also answers EBUSY; the blocking call
    // then returns its own error, so the caller sees the result it would get without the probe.
    if (result == EBUSY)
    {
        const auto start = nowNs();
        result = real (blocking, blockingName) (lock);
        waitedNs = nowNs() - start;
    }

    record (Kind::lock, lock, waitedNs);
    return result;
}
#endif
} // namespace

#if HALDEN_PROBE_AVAILABLE
extern "C"
{
// The allocation hooks use these entry points instead of real, because dlsym may itself allocate
// and would then come back into malloc before the pointer was known.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    record (Kind::allocation, nullptr);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    record (Kind::allocation, nullptr);
    return __libc_calloc (count, size);
}

// Counts as one allocation whatever the sizes, with no release for the old block.
void* realloc (void* p, size_t size)
{
    record (Kind::allocation, nullptr);
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    record (Kind::allocation, nullptr);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    record (Kind::allocation, nullptr);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    record (Kind::allocation, nullptr);
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

// Freeing null does no work in the allocator and is not counted.
void free (void* p)
{
    if (p != nullptr)
        record (Kind::release, nullptr);

    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    return lockTimed (mutex, realMutexLock, "pthread_mutex_lock", realMutexTryLock, "pthread_mutex_trylock");
}

// A try never waits, so it is recorded without a wait time, whether or not it gets the lock.
int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    record (Kind::lock, mutex);
    return real (realMutexTryLock, "pthread_mutex_trylock") (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    return lockTimed (lock, realReadLock, "pthread_rwlock_rdlock", realTryReadLock, "pthread_rwlock_tryrdlock");
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    return lockTimed (lock, realWriteLock, "pthread_rwlock_wrlock", realTryWriteLock, "pthread_rwlock_trywrlock");
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock)
{
    record (Kind::lock, lock);
    return real (realTryReadLock, "pthread_rwlock_tryrdlock") (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock)
{
    record (Kind::lock, lock);
    return real (realTryWriteLock, "pthread_rwlock_trywrlock") (lock);
}

// Only a total is kept for yields; they get no site and no stack.
int sched_yield()
{
    if (isCounting())
        ++numYields;

    return real (realYield, "sched_yield")();
}
}
#endif

namespace AudioThreadProbe
{
bool isAvailable() noexcept
{
    return HALDEN_PROBE_AVAILABLE != 0;
}

// glibc loads its unwinder on the first backtrace call, which can allocate and lock. Doing that
// ahead of the armed section keeps it off the measured thread.
void warmUp()
{
    void* frames[4];
    ::backtrace (frames, 4);
}

void reset()
{
    while (tableLock.test_and_set (std::memory_order_acquire))
        ;

    numSites.store (0, std::memory_order_relaxed);
    numUnrecorded = 0;
    numYields = 0;
    tableLock.clear (std::memory_order_release);
}

// The depth is thread local, so the object must be destroyed on the thread that created it.
ScopedArm::ScopedArm() noexcept { ++armed; }
ScopedArm::~ScopedArm() noexcept { --armed; }

std::vector<Site> getSites()
{
    while (tableLock.test_and_set (std::memory_order_acquire))
        ;

    // This copy allocates while tableLock is held. The calling thread must not be armed, or record
    // would spin on the lock its own thread holds.
    std::vector<Site> result (sites, sites + numSites.load (std::memory_order_relaxed));
    tableLock.clear (std::memory_order_release);
    return result;
}

long getNumUnrecorded() noexcept
{
    return numUnrecorded.load();
}

long getNumYields() noexcept
{
    return numYields.load();
}

// Works on the copied sites alone and takes no table lock. The result has one entry per site in
// the same order, though inlining can make an entry longer than the site's numFrames.
std::vector<std::vector<Frame>> describe (const std::vector<Site>& toDescribe)
{
    // Every return address, by the object file it lies in, as an offset from
    // the file's load address; each is looked up one byte back, inside the call.
    struct Location
    {
        juce::String file;
        juce::uint64 offset = 0;
    };

    // Stacks share many addresses, so each is resolved once; grouping the offsets by file then
    // needs just one addr2line run per object file.
    std::map<void*, Location> locations;
    std::map<juce::String, juce::Array<juce::uint64>> offsetsByFile;

    for (const auto& site : toDescribe)
    {
        for (int i = 0; i < site.numFrames; ++i)
        {
            auto* address = site.frames[i];

            if (locations.count (address) != 0)
                continue;

            Dl_info info {};
            Location location;

            if (::dladdr (address, &info) != 0 && info.dli_fname != nullptr)
            {
                location.file = juce::String::fromUTF8 (info.dli_fname);
                // A return address points after the call, which may already belong to the next
                // source line. With the file loaded at 0x1000, address 0x1250 becomes 0x24f.
                location.offset = (juce::uint64) ((const char*) address - (const char*) info.dli_fbase) - 1;

                // The main program can be reported by the name it was started with, which
                // addr2line might not find from the current directory; the link gives its full
                // path.
                if (location.file.isEmpty() || ! juce::File::isAbsolutePath (location.file))
                    location.file = juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName();

                offsetsByFile[location.file].addIfNotAlreadyThere (location.offset);
            }

            locations[address] = location;
        }
    }

    // addr2line -a prints each address, then a function and a place per
    // inlining level, innermost first.
    std::map<std::pair<juce::String, juce::uint64>, std::vector<Frame>> framesByOffset;

    for (const auto& [file, offsets] : offsetsByFile)
    {
        juce::StringArray command { "addr2line", "-a", "-f", "-C", "-i", "-e", file };

        for (auto offset : offsets)
            command.add ("0x" + juce::String::toHexString ((juce::int64) offset));

        juce::ChildProcess process;
        juce::StringArray lines;

        // If the tool can't be started, lines stays empty and the addresses end up as "?" frames
        // below.
        if (process.start (command, juce::ChildProcess::wantStdOut))
            lines.addLines (process.readAllProcessOutput());

        std::vector<Frame>* current = nullptr;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();

            if (line.startsWith ("0x"))
            {
                // The echoed address, zero-padded or not, parses back to the offset that was asked
                // for, and this is the key the last loop looks up.
                current = &framesByOffset[{ file, (juce::uint64) line.getHexValue64() }];
                continue;
            }

            if (current == nullptr || i + 1 >= lines.size())
                continue;

            Frame frame;
            frame.objectFile = file;
            frame.function = line;
            const auto place = lines[++i].trim();
            frame.sourceFile = place.upToLastOccurrenceOf (":", false, false);
            frame.line = place.fromLastOccurrenceOf (":", false, false).getIntValue();
            current->push_back (frame);
        }
    }

    std::vector<std::vector<Frame>> result;

    for (const auto& site : toDescribe)
    {
        std::vector<Frame> frames;

        for (int i = 0; i < site.numFrames; ++i)
        {
            const auto& location = locations[site.frames[i]];
            const auto found = framesByOffset.find ({ location.file, location.offset });

            // Also catches addresses dladdr could not place, whose location kept an empty file and
            // offset 0.
            if (found == framesByOffset.end() || found->second.empty())
            {
                Frame unknown;
                unknown.objectFile = location.file;
                unknown.function = "?";
                frames.push_back (unknown);
                continue;
            }

            // Drops the probe's own frames, such as record and the hooks, so that a stack starts
            // at the code that made the call.
            for (const auto& frame : found->second)
                if (! frame.sourceFile.endsWith ("AudioThreadProbe.cpp"))
                    frames.push_back (frame);
        }

        result.push_back (std::move (frames));
    }

    return result;
}
} // namespace AudioThreadProbe
