// Test runner for the integration tests: a fresh per-user data folder before the plug-in is
// loaded, and the plug-in's assertion log lines turned into failures.

#include "support/TestEnvironment.h"
#include "support/host/PluginFixture.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testsupport::useFreshDataFolder();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new testsupport::StderrAssertionWatch());
    return RUN_ALL_TESTS();
}
