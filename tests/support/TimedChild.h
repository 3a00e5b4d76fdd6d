#pragma once

// Runs a program as a child with a time limit and an address-space limit, collecting what it
// writes: a test of a hostile case sees a hang as a time-out and a crash as a signal, and the
// test process itself neither hangs nor runs out of memory.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
    struct ChildOutcome
    {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;          // when it exited
        int signal = 0;             // when a signal ended it
        std::string output;         // standard output and error, interleaved
    };

    inline ChildOutcome runChild (const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                                  unsigned long long addressSpaceBytes)
    {
        ChildOutcome outcome;
        int pipeEnds[2];
        if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return outcome;

        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        const pid_t child = fork();
        if (child == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            setpgid (0, 0);
            const rlimit space { (rlim_t) addressSpaceBytes, (rlim_t) addressSpaceBytes };
            setrlimit (RLIMIT_AS, &space);
            dup2 (pipeEnds[1], 1);
            dup2 (pipeEnds[1], 2);
            execve (argv[0], argv.data(), environ);
            _exit (127);
        }

        close (pipeEnds[1]);
        if (child < 0)
        {
            close (pipeEnds[0]);
            return outcome;
        }

        outcome.started = true;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
            {
                outcome.timedOut = true;
                kill (-child, SIGKILL);
                kill (child, SIGKILL);
                break;
            }

            pollfd readable { pipeEnds[0], POLLIN, 0 };
            const int ready = poll (&readable, 1, (int) left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;

            char buffer[4096];
            const auto got = read (pipeEnds[0], buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            outcome.output.append (buffer, (size_t) got);
        }

        close (pipeEnds[0]);

        // A program that closed its output but goes on is still stopped at the deadline.
        int status = 0;
        for (;;)
        {
            const auto reaped = waitpid (child, &status, outcome.timedOut ? 0 : WNOHANG);
            if (reaped == child || (reaped < 0 && errno != EINTR))
                break;
            if (reaped == 0 && std::chrono::steady_clock::now() >= deadline)
            {
                outcome.timedOut = true;
                kill (-child, SIGKILL);
                kill (child, SIGKILL);
            }
            else if (reaped == 0)
            {
                poll (nullptr, 0, 5);
            }
        }

        if (WIFEXITED (status))
            outcome.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            outcome.signal = WTERMSIG (status);
        return outcome;
    }
}
