#include "support/host/PluginFixture.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        std::atomic<int> assertions { 0 };
        std::mutex linesLock;
        std::vector<std::string> assertionLines;
        int originalStderr = -1;
        int pipeEnds[2] = { -1, -1 };
        std::thread reader;

        void readLoop()
        {
            std::string line;
            char buffer[4096];

            for (;;)
            {
                const ssize_t n = read (pipeEnds[0], buffer, sizeof (buffer));
                if (n <= 0)
                    break;

                if (write (originalStderr, buffer, (size_t) n) < 0) {}

                line.append (buffer, (size_t) n);
                size_t newline;
                while ((newline = line.find ('\n')) != std::string::npos)
                {
                    if (line.substr (0, newline).find ("JUCE Assertion failure") != std::string::npos)
                    {
                        {
                            const std::lock_guard<std::mutex> lock (linesLock);
                            assertionLines.push_back (line.substr (0, newline));
                        }
                        ++assertions;
                    }
                    line.erase (0, newline + 1);
                }
            }
        }
    }

    void StderrAssertionWatch::SetUp()
    {
        if (pipe (pipeEnds) != 0)
            return;

        std::fflush (stderr);
        originalStderr = dup (STDERR_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        close (pipeEnds[1]);
        reader = std::thread (readLoop);
    }

    void StderrAssertionWatch::TearDown()
    {
        if (originalStderr < 0)
            return;

        std::fflush (stderr);
        dup2 (originalStderr, STDERR_FILENO);  // closes the pipe's last write end
        if (reader.joinable())
            reader.join();
    }

    int StderrAssertionWatch::assertionCount()
    {
        // Give the reader a moment to drain what was just written.
        std::fflush (stderr);
        usleep (2000);
        return assertions.load();
    }

    std::vector<std::string> StderrAssertionWatch::assertionsSince (int count)
    {
        assertionCount();
        const std::lock_guard<std::mutex> lock (linesLock);
        if (count < 0 || count >= (int) assertionLines.size())
            return {};
        return std::vector<std::string> (assertionLines.begin() + count, assertionLines.end());
    }

    vsthost::Library& pluginLibrary()
    {
        static vsthost::Library library (KESTRUNE_PLUGIN_PATH);
        return library;
    }

    void PluginTest::SetUp()
    {
        ASSERT_TRUE (pluginLibrary().isLoaded()) << pluginLibrary().getError();
        assertionsBefore = StderrAssertionWatch::assertionCount();
    }

    void PluginTest::TearDown()
    {
        EXPECT_EQ (StderrAssertionWatch::assertionCount(), assertionsBefore) << "the plug-in raised a JUCE assertion";
    }

    std::unique_ptr<vsthost::Instance> PluginTest::makeInstance (double rate, int blockSize, vsthost::HostOptions options)
    {
        auto instance = std::make_unique<vsthost::Instance> (pluginLibrary(), std::move (options));
        if (instance->isValid())
        {
            instance->open();
            instance->prepare (rate, blockSize);
        }
        return instance;
    }
}
