/*
 * Opens the plug-in on a fresh data folder, checks the global.conf that the first instance writes,
 * then checks that two more instances leave its bytes unchanged. The folder must be renewed before
 * any instance is made, or settings from an earlier test would be read instead.
 */
#include "support/TestEnvironment.h"
#include "support/host/PluginFixture.h"

#include <fstream>
#include <sstream>
#include <string>

using testsupport::PluginTest;

namespace
{
    std::string readFile (const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, which the test uses to show that
        // none exists yet. Binary mode keeps the \r\n line ends.
        std::ifstream in (path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
}

TEST_F (PluginTest, FirstInstanceWritesTheMakerWideSettingsAndLaterOnesReadThem)
{
    testsupport::useFreshDataFolder();
    const auto path = testsupport::dataFolder() + "/global.conf";
    ASSERT_TRUE (readFile (path).empty());

    auto first = makeInstance();
    ASSERT_TRUE (first->isValid());
    const auto written = readFile (path);

    // Searching backwards from position 0 can only match at the very start.
    EXPECT_EQ (written.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << written;
    for (const char* element : { "<sliderMode>velocity</sliderMode>", "<mouseSensitivity>100</mouseSensitivity>",
                                 "<useOpenGL>no</useOpenGL>", "<checkForUpdate>no</checkForUpdate>",
                                 "<showUpdateNotifications>no</showUpdateNotifications>",
                                 "<cacheAnalyzedAudioFiles>no</cacheAnalyzedAudioFiles>" })
        EXPECT_NE (written.find (element), std::string::npos) << element << "\n" << written;

    const auto idStart = written.find ("<id>");
    const auto idEnd = written.find ("</id>");
    ASSERT_NE (idStart, std::string::npos);
    ASSERT_NE (idEnd, std::string::npos);
    // The 4 skips the opening tag itself.
    const auto id = written.substr (idStart + 4, idEnd - idStart - 4);
    EXPECT_FALSE (id.empty());
    EXPECT_LE (id.size(), 8u);
    EXPECT_EQ (id.find_first_not_of ("0123456789"), std::string::npos) << id;

    // Later instances read the file (their own random id gives way to the stored one) and leave it.
    first.reset();
    auto second = makeInstance();
    auto third = makeInstance();
    EXPECT_EQ (readFile (path), written);
}
