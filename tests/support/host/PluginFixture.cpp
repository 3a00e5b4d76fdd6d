/*
 * Sends the process's stderr through a pipe and picks out JUCE's assertion lines on the way to the
 * real stderr. A reader thread normally empties the pipe, but a test asking for the count drains
 * it too, under the same lock, so its latest output is included. The state is shared by the whole
 * process; each PluginTest notes the count at its start and judges only the lines after it.
 */
#include "support/host/PluginFixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        std::atomic<int> assertions { 0 };
        std::mutex linesLock;
        std::vector<std::string> assertionLines;
        // Stays -1 until stderr is redirected; TearDown and assertionCount take that as nothing to
        // undo or drain.
        int originalStderr = -1;
        int pipeEnds[2] = { -1, -1 };
        std::thread reader;

        // Everything read from the pipe is handled under this lock, so whoever holds it after
        // draining the pipe has seen all that was written before.
        std::mutex drainLock;
        // The end of the last read that had no newline yet, kept for the next one; guarded by
        // drainLock.
        std::string partialLine;

        /** Reads what the pipe holds now and notes its assertion lines; false once the last
            write end is closed. The caller holds drainLock. */
        bool drainPipe()
        {
            char buffer[4096];

            for (;;)
            {
                const ssize_t n = read (pipeEnds[0], buffer, sizeof (buffer));
                if (n == 0)
                    return false;
                // EAGAIN means the pipe is empty for now and EINTR that a signal came in between,
                // so the reader goes on. Any other error ends it as a closed pipe does.
                if (n < 0)
                    return errno == EAGAIN || errno == EINTR;

                // Passed on before it is split into lines, so text without a newline still shows
                // at once.
                if (write (originalStderr, buffer, (size_t) n) < 0) {}

                partialLine.append (buffer, (size_t) n);
                size_t newline;
                while ((newline = partialLine.find ('\n')) != std::string::npos)
                {
                    // Reads of "JUCE Asser" and "tion failure\nab" give one matching line and
                    // leave "ab" for the next read.
                    if (partialLine.substr (0, newline).find ("JUCE Assertion failure") != std::string::npos)
                    {
                        {
                            // linesLock is taken inside drainLock here. assertionsSince takes it
                            // only after assertionCount has released drainLock, so the two locks
                            // are never taken in the opposite order.
                            const std::lock_guard<std::mutex> lock (linesLock);
                            assertionLines.push_back (partialLine.substr (0, newline));
                        }
                        // Raised after the line is stored, so a count of n means that at least n
                        // lines are in the vector.
                        ++assertions;
                    }
                    partialLine.erase (0, newline + 1);
                }
            }
        }

        void readLoop()
        {
            for (;;)
            {
                // The endless wait happens without drainLock, so a test can drain the pipe
                // meanwhile. If it took everything first, the drain below finds nothing and the
                // loop waits again.
                pollfd readable { pipeEnds[0], POLLIN, 0 };
                if (poll (&readable, 1, -1) < 0 && errno != EINTR)
                    return;

                const std::lock_guard<std::mutex> lock (drainLock);
                if (! drainPipe())
                    return;
            }
        }
    }

    void StderrAssertionWatch::SetUp()
    {
        if (pipe (pipeEnds) != 0)
            return;

        // drainPipe reads until nothing is left. With a blocking pipe that last read would hang
        // while holding drainLock, and the test's thread with it.
        fcntl (pipeEnds[0], F_SETFL, fcntl (pipeEnds[0], F_GETFL) | O_NONBLOCK);
        std::fflush (stderr);
        originalStderr = dup (STDERR_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        // Leaves descriptor 2 as this process's one write end, so that putting the old stderr back
        // can end the reader.
        close (pipeEnds[1]);
        reader = std::thread (readLoop);
    }

    void StderrAssertionWatch::TearDown()
    {
        if (originalStderr < 0)
            return;

        // Flushed while stderr is still the pipe, so that the last lines are noted too.
        std::fflush (stderr);
        dup2 (originalStderr, STDERR_FILENO);  // closes the pipe's last write end
        if (reader.joinable())
            reader.join();
    }

    int StderrAssertionWatch::assertionCount()
    {
        // What this process wrote so far sits in the pipe or was handled already: drain it here
        // rather than wait for the reader.
        std::fflush (stderr);
        if (originalStderr >= 0)
        {
            const std::lock_guard<std::mutex> lock (drainLock);
            drainPipe();
        }
        return assertions.load();
    }

    std::vector<std::string> StderrAssertionWatch::assertionsSince (int count)
    {
        // Called for its draining, not its result: the lines written so far must be in the vector
        // before it is copied.
        assertionCount();
        const std::lock_guard<std::mutex> lock (linesLock);
        // The count is also the index of the first new line: with five lines stored, 3 gives the
        // last two, while 5 or a negative count gives none.
        if (count < 0 || count >= (int) assertionLines.size())
            return {};
        return std::vector<std::string> (assertionLines.begin() + count, assertionLines.end());
    }

    vsthost::Library& pluginLibrary()
    {
        // Loaded on the first call and shared by all later ones.
        static vsthost::Library library (KESTRUNE_PLUGIN_PATH);
        return library;
    }

    void PluginTest::SetUp()
    {
        ASSERT_TRUE (pluginLibrary().isLoaded()) << pluginLibrary().getError();
        // Taken after the library is loaded, so assertions raised by the loading itself are not
        // charged to this test.
        assertionsBefore = StderrAssertionWatch::assertionCount();
    }

    void PluginTest::TearDown()
    {
        int raised = 0;
        for (const auto& line : StderrAssertionWatch::assertionsSince (assertionsBefore))
            if (toleratedSource.empty() || line.find (toleratedSource) == std::string::npos)
                ++raised;

        EXPECT_EQ (raised, 0) << "the plug-in raised a JUCE assertion";
    }

    int PluginTest::countAssertionsFrom (const std::string& source)
    {
        toleratedSource = source;
        int count = 0;
        for (const auto& line : StderrAssertionWatch::assertionsSince (assertionsBefore))
            count += line.find (source) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<vsthost::Instance> PluginTest::makeInstance (double rate, int blockSize, vsthost::HostOptions options)
    {
        auto instance = std::make_unique<vsthost::Instance> (pluginLibrary(), std::move (options));
        // An invalid instance is returned unopened rather than as null, so the caller has to check
        // isValid.
        if (instance->isValid())
        {
            instance->open();
            instance->prepare (rate, blockSize);
        }
        return instance;
    }
}
