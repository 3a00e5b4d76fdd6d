#pragma once

#include <string>

namespace testsupport
{
    /** Points XDG_CONFIG_HOME at a new empty temporary folder, so no test touches the user's
        real per-user data folder; returns the folder. */
    std::string useFreshDataFolder();

    /** The per-user data folder ("<XDG_CONFIG_HOME>/Kestrune") of the current environment. */
    std::string dataFolder();
}
