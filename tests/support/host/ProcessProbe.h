#pragma once

#include <string>
#include <vector>

namespace testsupport
{
    /** The names of this process's threads (/proc/self/task/<id>/comm; the kernel keeps 15 characters). */
    std::vector<std::string> threadNames();

    /** How many of this process's threads have a name starting with the prefix. */
    int countThreadsNamed (const std::string& prefix);

    /** The process's resident memory in kilobytes (VmRSS), 0 when it cannot be read. */
    long residentKilobytes();

    /** What the allocator has handed out and not been given back, in kilobytes: unlike the
        resident size it leaves out freed memory the allocator keeps for later. */
    long allocatedKilobytes();
}
