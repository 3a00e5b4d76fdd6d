#pragma once

// A picture of a folder tree precise enough to show that nothing in it changed: not only the
// content but each entry's kind, permissions, size, inode and modification time, so a file
// rewritten with the same bytes, a link replaced by a file or a pipe by anything shows. Plain
// POSIX, for tests with and without JUCE; never blocks on a pipe or reads a device.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
    namespace fingerprintDetail
    {
        inline std::string contentHash (const std::string& path)
        {
            const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return "unreadable";

            // Beyond the first 64 MiB the size, inode and time carry the change: a test's huge
            // sparse file must not take seconds to picture.
            uint64_t hash = 1469598103934665603ull, total = 0;
            std::vector<char> buffer (65536);
            while (total < (64u << 20))
            {
                const auto got = ::read (fd, buffer.data(), buffer.size());
                if (got <= 0)
                    break;
                total += (uint64_t) got;
                for (ssize_t i = 0; i < got; ++i)
                    hash = (hash ^ (unsigned char) buffer[i]) * 1099511628211ull;
            }
            ::close (fd);

            char text[32];
            std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) hash);
            return text;
        }

        inline void describe (const std::string& root, const std::string& relative, std::vector<std::string>& lines)
        {
            const auto path = relative.empty() ? root : root + "/" + relative;
            struct stat info {};
            if (::lstat (path.c_str(), &info) != 0)
            {
                lines.push_back ((relative.empty() ? "." : relative) + " missing");
                return;
            }

            char line[160];
            std::snprintf (line, sizeof (line), " mode=%o size=%lld inode=%llu mtime=%lld.%09ld", (unsigned) info.st_mode,
                           (long long) info.st_size, (unsigned long long) info.st_ino, (long long) info.st_mtim.tv_sec,
                           info.st_mtim.tv_nsec);
            auto entry = (relative.empty() ? std::string (".") : relative) + line;

            if (S_ISREG (info.st_mode))
            {
                entry += " content=" + contentHash (path);
            }
            else if (S_ISLNK (info.st_mode))
            {
                // On the heap: a package may nest folders thousands deep, and so does this.
                std::string target (4096, '\0');
                const auto length = ::readlink (path.c_str(), target.data(), target.size());
                target.resize (length > 0 ? (size_t) length : 0);
                entry += " -> " + target;
            }

            lines.push_back (entry);

            if (S_ISDIR (info.st_mode))
            {
                if (DIR* folder = ::opendir (path.c_str()))
                {
                    std::vector<std::string> names;
                    while (const dirent* e = ::readdir (folder))
                        if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                            names.push_back (e->d_name);
                    ::closedir (folder);

                    for (const auto& name : names)
                        describe (root, relative.empty() ? name : relative + "/" + name, lines);
                }
            }
        }
    }

    /** One line per entry of the tree at root (itself included, "missing" when it is not there),
        sorted by path; links are described, never followed. */
    inline std::string fingerprintOf (const std::string& root)
    {
        std::vector<std::string> lines;
        fingerprintDetail::describe (root, {}, lines);
        std::sort (lines.begin(), lines.end());

        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    }
}
