#pragma once

#include <cstddef>

namespace testsupport
{
    /** Counts the blocking mutex acquisitions (pthread_mutex_lock: JUCE's CriticalSection,
        std::mutex) on the calling thread while it is alive; try-locks are not counted. Counts
        nothing in a ThreadSanitizer build, whose runtime owns the mutex functions. */
    class ScopedBlockingLockCounter
    {
    public:
        ScopedBlockingLockCounter();
        ~ScopedBlockingLockCounter();

        size_t count() const;

        /** False where the counting cannot work (ThreadSanitizer). */
        static bool isAvailable();

    private:
        size_t startCount;
    };
}
