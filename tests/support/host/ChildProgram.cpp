/*
 * Runs another program with stdout and stderr joined in one pipe, gathers its output until the
 * pipe closes, and only then collects its exit status. A second helper reads a whole file into
 * memory block by block. Failures come back as ordinary results: a status of -1, or empty bytes.
 */
#include "support/host/ChildProgram.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
    ProgramResult runProgram (const std::vector<std::string>& arguments)
    {
        ProgramResult result;
        // These pointers borrow the characters of the caller's strings, which must stay unchanged
        // until the spawn.
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        int pipeEnds[2];
        if (pipe (pipeEnds) != 0)
            return result;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Both streams share one write end, so their text lands in the output in the order it was
        // written.
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

        pid_t child = 0;
        // posix_spawn does not search PATH, so the first argument must be a usable path to the
        // program.
        const bool started = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        // The parent's own write end has to go before reading starts: while it is open, read would
        // never report the end of the pipe.
        close (pipeEnds[1]);

        // Read until the child's end closes, so a talkative child never blocks on a full pipe.
        char buffer[4096];
        ssize_t n;
        while ((n = read (pipeEnds[0], buffer, sizeof (buffer))) > 0)
            result.output.append (buffer, (size_t) n);
        close (pipeEnds[0]);

        int status = 0;
        // A child ended by a signal fails WIFEXITED and keeps the status -1; one that calls exit
        // (3) gives 3.
        if (started && waitpid (child, &status, 0) == child && WIFEXITED (status))
            result.status = WEXITSTATUS (status);
        return result;
    }

    std::vector<uint8_t> readFileBytes (const std::string& path)
    {
        std::vector<uint8_t> bytes;
        if (FILE* file = std::fopen (path.c_str(), "rb"))
        {
            uint8_t buffer[4096];
            size_t n;
            while ((n = std::fread (buffer, 1, sizeof (buffer), file)) > 0)
                bytes.insert (bytes.end(), buffer, buffer + n);
            std::fclose (file);
        }
        return bytes;
    }
}
