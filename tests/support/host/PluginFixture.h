#pragma once

#include "VstHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
    /** Copies everything written to stderr (the plug-in's log included) through a pipe, and
        notes every "JUCE Assertion failure" line so the running test fails. */
    class StderrAssertionWatch : public ::testing::Environment
    {
    public:
        void SetUp() override;
        void TearDown() override;

        /** Number of assertion lines seen so far. */
        static int assertionCount();

        /** The assertion lines after the first count of them. */
        static std::vector<std::string> assertionsSince (int count);
    };

    /** The plug-in .so under test, loaded once per process. */
    vsthost::Library& pluginLibrary();

    /** A fixture that loads the plug-in and fails a test during which the plug-in asserted. */
    class PluginTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        /** A new opened instance, prepared for the rate and block size. */
        std::unique_ptr<vsthost::Instance> makeInstance (double rate = 44100.0, int blockSize = 512,
                                                         vsthost::HostOptions options = {});

        /** For a test that writes an assertion line on purpose: what was logged so far passes. */
        void acceptAssertionsSoFar()            { assertionsBefore = StderrAssertionWatch::assertionCount(); }

        /** The assertion lines logged since the test started (or since acceptAssertionsSoFar). */
        std::vector<std::string> assertionsDuringTest() const { return StderrAssertionWatch::assertionsSince (assertionsBefore); }

    private:
        int assertionsBefore = 0;
    };
}
