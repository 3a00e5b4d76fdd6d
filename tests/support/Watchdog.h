#pragma once

// Time and memory bounds for tests that hand hostile files to the real code: a case that hangs
// (a pipe opened for reading waits for a writer for ever) fails with a message instead of
// holding up the suite, and one that reads without end (/dev/zero) fails instead of taking the
// machine's memory with it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace testsupport
{
    /** Ends the test process, naming what did not finish, when the scope is not left in time. */
    class Watchdog
    {
    public:
        Watchdog (std::string whatArgument, std::chrono::seconds limit)
            : what (std::move (whatArgument)),
              thread ([this, limit]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (! finished.wait_for (lock, limit, [this] { return done; }))
                  {
                      std::fprintf (stderr, "\nTIME-OUT: %s did not finish within %lld s\n", what.c_str(), (long long) limit.count());
                      std::fflush (stderr);
                      std::_Exit (124);
                  }
              })
        {
        }

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }
            finished.notify_all();
            thread.join();
        }

    private:
        const std::string what;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread thread;
    };

    /** Lets the process's address space grow by at most the given amount for the scope: an
        endless read fails its allocation instead of exhausting the machine. */
    class AddressSpaceCeiling
    {
    public:
        explicit AddressSpaceCeiling (unsigned long long headroomBytes)
        {
            getrlimit (RLIMIT_AS, &previous);
            rlimit limited = previous;
            limited.rlim_cur = currentSize() + headroomBytes;
            if (previous.rlim_max != RLIM_INFINITY && limited.rlim_cur > previous.rlim_max)
                limited.rlim_cur = previous.rlim_max;
            setrlimit (RLIMIT_AS, &limited);
        }

        ~AddressSpaceCeiling()   { setrlimit (RLIMIT_AS, &previous); }

    private:
        static unsigned long long currentSize()
        {
            unsigned long long pages = 0;
            if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
            {
                if (std::fscanf (statm, "%llu", &pages) != 1)
                    pages = 0;
                std::fclose (statm);
            }
            return pages * (unsigned long long) sysconf (_SC_PAGESIZE);
        }

        rlimit previous {};
    };
}
