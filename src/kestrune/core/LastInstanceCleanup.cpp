#include "kestrune/core/LastInstanceCleanup.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace LastInstanceCleanup
{
    namespace
    {
        std::mutex& listLock()
        {
            static std::mutex lock;
            return lock;
        }

        std::vector<Function>& list()
        {
            static std::vector<Function> functions;
            return functions;
        }
    }

    void add (Function f)
    {
        if (f == nullptr)
            return;

        const std::lock_guard<std::mutex> lock (listLock());
        auto& functions = list();

        if (std::find (functions.begin(), functions.end(), f) == functions.end())
            functions.push_back (f);
    }

    void runAll()
    {
        std::vector<Function> due;

        {
            // The releases run outside the lock: they take their own locks, under which the
            // same things may be registering again.
            const std::lock_guard<std::mutex> lock (listLock());
            due.swap (list());
        }

        for (auto f : due)
            f();
    }
}
