// Programs the platform layer starts: nothing of the plug-in (no thread, no child process) is
// left to wait for them once the call has returned, so the library can be unloaded at any time.

#include "kestrune/editor/PlatformLayer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    int countThreads()
    {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
            ++n;
        return n;
    }

    /** True while this process has a child, ended or not. */
    bool hasAnyChild()
    {
        siginfo_t info {};
        return waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
    }

    /** Whether a process runs: it exists and is no zombie (a zombie's parent just has not
        reaped it yet). */
    bool isRunning (pid_t pid)
    {
        std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
        std::string line;
        if (! std::getline (stat, line))
            return false;
        const auto close = line.rfind (')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    /** The numbers a started program wrote to a file, once it wrote a line. */
    std::vector<long> readNumbers (const juce::File& file)
    {
        std::vector<long> numbers;
        const auto text = file.loadFileAsString();
        if (! text.endsWithChar ('\n'))
            return numbers;
        auto tokens = juce::StringArray::fromTokens (text, " \n", {});
        tokens.removeEmptyStrings();
        for (const auto& token : tokens)
            numbers.push_back (token.getLargeIntValue());
        return numbers;
    }

    bool waitFor (const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds (20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }
}

TEST (PlatformPrograms, ADetachedProgramIsNobodysChildHereAndLeavesNoThread)
{
    const auto folder = juce::File (testsupport::useFreshDataFolder());
    const auto report = folder.getChildFile ("report");

    struct Case { const char* name; juce::StringArray arguments; bool started; };
    const Case cases[] = {
        { "a program", { "sh", "-c", "echo $$ $PPID > \"$0\"; exec sleep 600", report.getFullPathName() }, true },
        { "by its path", { "/bin/sh", "-c", "echo $$ $PPID > \"$0\"; exec sleep 600", report.getFullPathName() }, true },
        { "no such program", { "no-such-program-anywhere" }, false },
        { "no program", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        report.deleteFile();
        const int threadsBefore = countThreads();

        EXPECT_EQ (PlatformLayer::launchDetached (c.arguments), c.started);
        EXPECT_EQ (countThreads(), threadsBefore);
        EXPECT_FALSE (hasAnyChild());

        if (! c.started)
            continue;

        std::vector<long> ids;
        ASSERT_TRUE (waitFor ([&] { ids = readNumbers (report); return ids.size() == 2; }));
        EXPECT_NE (ids[1], (long) getpid());       // its parent is not this process
        EXPECT_NE (getsid ((pid_t) ids[0]), getsid (0));   // nor is its session
        EXPECT_TRUE (isRunning ((pid_t) ids[0]));
        kill ((pid_t) ids[0], SIGKILL);
    }
}

TEST (PlatformPrograms, AProgramPastItsTimeEndsWithItsProcessGroupBeforeTheCallReturns)
{
    const auto folder = juce::File (testsupport::useFreshDataFolder());
    const auto report = folder.getChildFile ("report");

    // The programs past their time write their own id and their background child's first.
    const juce::String background = "sleep 600 & echo $$ $! > \"$0\"; wait";
    struct Case { const char* name; juce::StringArray arguments; int timeoutMs; int result; bool overran; };
    const Case cases[] = {
        { "ends in time", { "sh", "-c", "exit 3" }, 10000, 3, false },
        { "killed by a signal", { "sh", "-c", "kill -9 $$" }, 10000, -1, false },
        { "no such program", { "no-such-program-anywhere" }, 10000, -1, false },
        { "past its time", { "sh", "-c", background, report.getFullPathName() }, 2000, -1, true },
        { "past its time, deaf to SIGTERM", { "sh", "-c", "trap '' TERM; " + background, report.getFullPathName() }, 2000, -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        report.deleteFile();
        const int threadsBefore = countThreads();

        EXPECT_EQ (PlatformLayer::runAndWait (c.arguments, c.timeoutMs), c.result);
        EXPECT_EQ (countThreads(), threadsBefore);
        EXPECT_FALSE (hasAnyChild());

        if (! c.overran)
            continue;

        // Both had started within the time; neither outlives the call. (The background child's
        // new parent may take a moment to reap it, but it does not run on.)
        const auto ids = readNumbers (report);
        ASSERT_EQ (ids.size(), 2u);
        EXPECT_FALSE (isRunning ((pid_t) ids[0]));
        EXPECT_TRUE (waitFor ([&] { return ! isRunning ((pid_t) ids[1]); }));
        if (isRunning ((pid_t) ids[1]))
            kill ((pid_t) ids[1], SIGKILL);
    }
}
