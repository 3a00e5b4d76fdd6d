#pragma once

// Permission cases mean nothing to root, who may write a read-only file: as root, such a case
// runs as the unprivileged user "nobody" for its scope.

#include <cstdlib>
#include <initializer_list>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
    /** For its lifetime the process acts as "nobody" when it runs as root; the folders named are
        first opened to everyone, so that user may work in them. `unprivileged()` tells whether
        the scope runs without root's rights (a test that needs that skips otherwise). */
    class UnprivilegedUser
    {
    public:
        explicit UnprivilegedUser (std::initializer_list<std::string> foldersToOpen)
        {
            if (geteuid() != 0)
                return;

            for (const auto& folder : foldersToOpen)
                chmod (folder.c_str(), 0777);

            switched = setegid (nobody) == 0 && seteuid (nobody) == 0;
            if (! switched)
                restore();
        }

        ~UnprivilegedUser()
        {
            if (switched)
                restore();
        }

        bool unprivileged() const   { return geteuid() != 0; }

        UnprivilegedUser (const UnprivilegedUser&) = delete;
        UnprivilegedUser& operator= (const UnprivilegedUser&) = delete;

    private:
        static void restore()
        {
            if (seteuid (0) != 0 || setegid (0) != 0)
                std::abort();
        }

        static constexpr unsigned nobody = 65534;
        bool switched = false;
    };
}
