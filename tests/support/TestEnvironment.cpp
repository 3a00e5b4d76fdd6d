/*
 * Each call makes a new temporary folder and points XDG_CONFIG_HOME at it, so later lookups of the
 * data folder follow the latest call, while one exit handler removes every folder made.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        std::vector<std::string> createdFolders;

        void removeCreatedFolders()
        {
            std::error_code ignored;
            for (const auto& folder : createdFolders)
                std::filesystem::remove_all (folder, ignored);
        }
    }

    std::string useFreshDataFolder()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr ? tmp : "/tmp") + "/kestrune-test-XXXXXX";
        std::string folder = pattern;

        // mkdtemp rewrites the trailing X characters in place, so folder holds the real path
        // afterwards.
        if (mkdtemp (folder.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary folder");

        setenv ("XDG_CONFIG_HOME", folder.c_str(), 1);

        // Tested before the push, so only the first call registers the handler.
        if (createdFolders.empty())
            std::atexit (removeCreatedFolders);
        createdFolders.push_back (folder);
        return folder;
    }

    std::string dataFolder()
    {
        const char* base = std::getenv ("XDG_CONFIG_HOME");
        return std::string (base != nullptr ? base : "") + "/Kestrune";
    }
}
