#pragma once

// Files as a hostile user leaves them in the data folder, in plain POSIX for tests with and
// without JUCE.

#include <fstream>
#include <string>

namespace testsupport
{
    /** A settings file of valid XML that goes on for 17 MiB: nothing but its size is wrong. */
    inline void writeOversizedSettingsFile (const std::string& path)
    {
        std::ofstream out (path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kestrune>";
        const std::string padding (1 << 20, ' ');
        for (int i = 0; i < 17; ++i)
            out << padding;
        out << "</Kestrune>\r\n";
    }
}
