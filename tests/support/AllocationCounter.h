#pragma once

#include <cstddef>

namespace testsupport
{
    /** Counts every global operator new on the calling thread while it is alive. */
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter();
        ~ScopedAllocationCounter();

        size_t count() const;

    private:
        size_t startCount;
    };
}
