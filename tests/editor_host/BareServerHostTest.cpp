// The editor in a host that does nothing for it: a plain Xlib host without an X error handler,
// on an X server of the test's own with no window manager and no other client, so nothing but
// the plug-in has made any atom there.

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    using Clock = std::chrono::steady_clock;

    pid_t spawn (const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        std::vector<char*> argv, envp;
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        pid_t pid = 0;
        return posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
    }

    std::vector<std::string> environmentWith (const std::string& name, const std::string& value)
    {
        std::vector<std::string> result;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, (name + "=").c_str(), name.size() + 1) != 0)
                result.emplace_back (*e);
        result.push_back (name + "=" + value);
        return result;
    }

    /** The child's exit status once it ended; -1 when it was still running at the limit (it is
        then killed and reaped) or did not exit normally. */
    int waitForExit (pid_t pid, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        for (;;)
        {
            int status = 0;
            const auto done = waitpid (pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            if (done < 0)
                return -1;
            if (Clock::now() > end)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    /** An Xvfb of the test's own, ended with the test. Its display is the first free one, or
        the number KESTRUNE_BARE_DISPLAY names. */
    class PrivateXServer
    {
    public:
        PrivateXServer()
        {
            int ready[2];
            if (pipe (ready) != 0)
                return;

            std::vector<std::string> arguments { "Xvfb" };
            if (const char* number = std::getenv ("KESTRUNE_BARE_DISPLAY"); number != nullptr && *number != 0)
                arguments.push_back (std::string (":") + number);
            arguments.insert (arguments.end(), { "-displayfd", std::to_string (ready[1]), "-nolisten", "tcp",
                                                 "-screen", "0", "1024x768x24" });

            pid = spawn (arguments, environmentWith ("DISPLAY", ""));
            close (ready[1]);

            // The server writes its display number once it takes connections.
            std::string number;
            const auto end = Clock::now() + std::chrono::seconds (30);
            while (pid > 0 && number.find ('\n') == std::string::npos && Clock::now() < end)
            {
                pollfd p { ready[0], POLLIN, 0 };
                if (poll (&p, 1, 100) <= 0)
                    continue;
                char c = 0;
                if (read (ready[0], &c, 1) != 1)
                    break;
                number += c;
            }
            close (ready[0]);

            if (number.find ('\n') != std::string::npos)
                display = ":" + number.substr (0, number.find ('\n'));
        }

        ~PrivateXServer()
        {
            if (pid > 0)
            {
                kill (pid, SIGTERM);
                if (waitForExit (pid, std::chrono::seconds (10)) < 0)
                    ADD_FAILURE() << "Xvfb did not end";
            }
        }

        bool isRunning() const   { return ! display.empty(); }
        std::string display;

    private:
        pid_t pid = -1;
    };

    bool xvfbIsInstalled()
    {
        return std::system ("command -v Xvfb >/dev/null 2>&1") == 0;
    }
}

TEST (BareXServer, AHostWithoutAnXErrorHandlerOpensAndClosesTheEditor)
{
    if (! xvfbIsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";

    PrivateXServer server;
    ASSERT_TRUE (server.isRunning());

    const auto host = spawn ({ KESTRUNE_BARE_X_HOST_PATH, KESTRUNE_PLUGIN_PATH }, environmentWith ("DISPLAY", server.display));
    ASSERT_GT (host, 0);

    // 1 is Xlib's default error handler ending the host.
    EXPECT_EQ (waitForExit (host, std::chrono::seconds (120)), 0);
}
