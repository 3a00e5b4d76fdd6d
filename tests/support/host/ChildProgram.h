#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
    struct ProgramResult
    {
        int status = -1;        // the exit status, -1 when it could not run or did not exit
        std::string output;     // what it wrote to stdout and stderr
    };

    /** Runs a program by its argument vector (no shell) and waits for it. */
    ProgramResult runProgram (const std::vector<std::string>& arguments);

    /** A file's bytes; empty when it cannot be read. */
    std::vector<uint8_t> readFileBytes (const std::string& path);
}
