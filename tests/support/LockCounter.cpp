/*
 * Puts its own pthread_mutex_lock in front of the C library's to tally blocking locks per thread,
 * then forwards the call. A ScopedBlockingLockCounter switches the tally on for its thread and
 * reports the growth since its start. Under ThreadSanitizer the function is left out, so the total
 * stays zero.
 */
#include "support/LockCounter.h"

#include <atomic>

#if defined (__SANITIZE_THREAD__)
 #define KESTRUNE_COUNT_LOCKS 0
#else
 #define KESTRUNE_COUNT_LOCKS 1
#endif

namespace
{
    thread_local size_t blockingLocks = 0;
    thread_local int counting = 0;
}

#if KESTRUNE_COUNT_LOCKS
#include <dlfcn.h>
#include <pthread.h>

// The test executable's own pthread_mutex_lock comes before the C library's; it forwards to it.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static std::atomic<Lock> next { nullptr };

    // Threads arriving together may each do the lookup; they store the same address, so no lock is
    // needed here.
    Lock lock = next.load (std::memory_order_acquire);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        next.store (lock, std::memory_order_release);
    }

    if (counting > 0)
        ++blockingLocks;

    return lock (mutex);
}
#endif

namespace testsupport
{
    ScopedBlockingLockCounter::ScopedBlockingLockCounter() : startCount (blockingLocks) { ++counting; }
    ScopedBlockingLockCounter::~ScopedBlockingLockCounter()                          { --counting; }
    size_t ScopedBlockingLockCounter::count() const                                  { return blockingLocks - startCount; }
    bool ScopedBlockingLockCounter::isAvailable()                                    { return KESTRUNE_COUNT_LOCKS != 0; }
}
