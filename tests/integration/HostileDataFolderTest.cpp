// The plug-in loaded by a host while the per-user data folder holds something other than a
// settings file in a settings file's place: a pipe (opened for reading it waits for a writer
// for ever), a link to /dev/zero (it never ends), a link to a pipe kept elsewhere, a file far
// larger than any settings file. The command-line host loads the plug-in in a child process
// with a time limit and an address-space limit, so a hang shows as a time-out and an endless
// read as a crash; the folder must be exactly as it was, and the log must say what was left.

#include "support/FolderFingerprint.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"
#include "support/TimedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace std::chrono_literals;

    testsupport::ChildOutcome loadPlugin()
    {
        // Far more than a load takes on a loaded machine; a hang never ends.
        return testsupport::runChild ({ KESTRUNE_VSTHOST_PATH, KESTRUNE_PLUGIN_PATH, "--info" }, 120s, 4ull << 30);
    }

    void writeFile (const std::string& path, const std::string& text)
    {
        std::ofstream (path, std::ios::binary) << text;
    }

    std::string describe (const testsupport::ChildOutcome& o)
    {
        return "timed out " + std::to_string (o.timedOut) + ", exit " + std::to_string (o.exitCode) + ", signal "
               + std::to_string (o.signal) + ", output:\n" + o.output.substr (0, 4000);
    }
}

TEST (HostileDataFolder, TheHostLoadsThePluginAndEverySettingsFileThatIsNoneIsLeftAlone)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::function<void (const std::string& path, const std::string& elsewhere)> put;
        const char* logged;     // what the log says after the path, or null for the plain case
    };

    const auto largerThanAnySettingsFile = [] (const std::string& path, const std::string&) { testsupport::writeOversizedSettingsFile (path); };
    const auto pipe = [] (const std::string& path, const std::string&) { ASSERT_EQ (mkfifo (path.c_str(), 0600), 0); };
    const auto zeroes = [] (const std::string& path, const std::string&) { ASSERT_EQ (symlink ("/dev/zero", path.c_str()), 0); };
    const auto pipeElsewhere = [] (const std::string& path, const std::string& elsewhere)
    {
        ASSERT_EQ (mkfifo ((elsewhere + "/dotfile").c_str(), 0600), 0);
        ASSERT_EQ (symlink ((elsewhere + "/dotfile").c_str(), path.c_str()), 0);
    };

    const Case cases[] = {
        { "plain files", "XOV Calderwisp.conf", [] (const std::string&, const std::string&) {}, nullptr },
        { "product settings: a pipe", "XOV Calderwisp.conf", pipe, "is not a regular file" },
        { "product settings: a link to /dev/zero", "XOV Calderwisp.conf", zeroes, "is not a regular file" },
        { "product settings: a link to a pipe elsewhere", "XOV Calderwisp.conf", pipeElsewhere, "is not a regular file" },
        { "product settings: 17 MiB", "XOV Calderwisp.conf", largerThanAnySettingsFile, "is larger than 16 MiB" },
        { "maker-wide settings: a pipe", "global.conf", pipe, "is not a regular file" },
        { "maker-wide settings: a link to /dev/zero", "global.conf", zeroes, "is not a regular file" },
        { "maker-wide settings: 17 MiB", "global.conf", largerThanAnySettingsFile, "is larger than 16 MiB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto root = testsupport::useFreshDataFolder();
        const auto data = testsupport::dataFolder();
        const auto elsewhere = root + "/elsewhere";
        ASSERT_EQ (mkdir (elsewhere.c_str(), 0755), 0);

        // A first load writes the settings files as a user's folder holds them.
        const auto first = loadPlugin();
        ASSERT_TRUE (first.exitCode == 0 && ! first.timedOut) << describe (first);

        const auto path = data + "/" + c.file;
        if (c.logged != nullptr)
            ASSERT_EQ (unlink (path.c_str()), 0);
        c.put (path, elsewhere);
        const auto before = testsupport::fingerprintOf (root);

        const auto outcome = loadPlugin();
        EXPECT_FALSE (outcome.timedOut) << describe (outcome);
        EXPECT_EQ (outcome.signal, 0) << describe (outcome);
        EXPECT_EQ (outcome.exitCode, 0) << describe (outcome);
        EXPECT_NE (outcome.output.find ("name: XOV Calderwisp\n"), std::string::npos) << describe (outcome);

        EXPECT_EQ (testsupport::fingerprintOf (root), before);
        if (c.logged != nullptr)
            EXPECT_NE (outcome.output.find (path + ": " + c.logged), std::string::npos) << describe (outcome);
    }
}
