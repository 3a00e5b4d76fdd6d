/*
 * Takes this process's thread names and memory figures afresh on each call, from Linux's /proc and
 * the C library's allocator, and keeps nothing between calls.
 */
#include "support/host/ProcessProbe.h"

#include <filesystem>
#include <malloc.h>
#include <fstream>
#include <sstream>

namespace testsupport
{
    std::vector<std::string> threadNames()
    {
        std::vector<std::string> names;
        std::error_code error;

        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        {
            std::ifstream comm (task.path() / "comm");
            std::string name;
            // A thread may end between the listing and this read; it is then left out.
            if (comm && std::getline (comm, name))
                names.push_back (name);
        }

        return names;
    }

    int countThreadsNamed (const std::string& prefix)
    {
        // A prefix longer than the 15 characters the kernel keeps matches no thread.
        int count = 0;
        for (const auto& name : threadNames())
            if (name.rfind (prefix, 0) == 0)
                ++count;
        return count;
    }

    long residentKilobytes()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
            {
                // Skips the six characters of "VmRSS:"; a line "VmRSS:   20480 kB" gives 20480.
                std::istringstream fields (line.substr (6));
                long kilobytes = 0;
                fields >> kilobytes;
                return kilobytes;
            }

        return 0;
    }

    long allocatedKilobytes()
    {
        const auto info = mallinfo2();
        // uordblks covers blocks in use from the heap and hblkhd those mapped on their own, which
        // large allocations usually are.
        return (long) ((info.uordblks + info.hblkhd) / 1024);
    }
}
