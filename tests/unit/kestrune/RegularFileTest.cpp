// Reading a file that may be anything but a regular file: what the reader answers for pipes,
// devices, links, folders and files beyond the limit, and that it never waits on a pipe or
// reads past the limit, whatever size the file claims.

#include "support/TestEnvironment.h"
#include "support/UnprivilegedUser.h"
#include "support/Watchdog.h"

#include "kestrune/core/RegularFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Status = RegularFile::Status;
    using namespace std::chrono_literals;

    // Owns one POSIX descriptor and closes it when the scope ends, so a failed ASSERT that leaves
    // the test early does not leak it. A value of -1 means there is nothing to close.
    struct Descriptor
    {
        ~Descriptor()   { if (fd >= 0) ::close (fd); }
        int fd = -1;
    };

    /** Unlike JUCE's replaceWithData, which deletes the file for no bytes. */
    bool writeBytes (const juce::File& file, const std::string& bytes)
    {
        // Truncating on open leaves an existing, empty file when no bytes follow, which the
        // empty-file case needs; binary mode writes the bytes as given.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out << bytes;
        return out.good();
    }
}

TEST (RegularFileRead, OnlyARegularFileIsReadAndNeverPastTheLimit)
{
    const testsupport::Watchdog watchdog ("reading files that are no regular files", 120s);
    const juce::File root (testsupport::useFreshDataFolder());
    const auto file = root.getChildFile ("settings.conf");
    const auto elsewhere = root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    // Lives outside the table because one case opens it and the loop closes it only after the
    // read, so the pipe has a writer and ten waiting bytes while the reader looks at it.
    Descriptor writer;

    struct Case
    {
        const char* name;
        // Returns void because a gtest ASSERT can only stand in a void function. A failed one
        // leaves just this setup step, and the loop still goes on to the read.
        std::function<void()> put;
        size_t limit;
        Status status;
        // A null pointer together with Status::ok marks content that cannot be known beforehand;
        // the loop then looks for a known word instead of comparing.
        const char* bytes;          // when ok
        const char* problem;        // when not ok
        RegularFile::Links links = RegularFile::Links::follow;
    };

    // symlink stores the target as plain text without looking it up, which is why a link to
    // nothing can be made the same way as one to a device.
    const auto link = [&] (const char* target) { return [&file, target] { ASSERT_EQ (symlink (target, file.getFullPathName().toRawUTF8()), 0); }; };
    // The bytes are captured by copy because the parameter is gone by the time the loop calls the
    // lambda.
    const auto text = [&] (std::string bytes) { return [&file, bytes] { ASSERT_TRUE (writeBytes (file, bytes)); }; };
    const auto realFile = elsewhere.getChildFile ("real.conf").getFullPathName().toStdString();
    const auto pipeElsewhere = elsewhere.getChildFile ("pipe").getFullPathName().toStdString();

    // The limit of 10 is tried from both sides: ten bytes pass, eleven do not. For the 1 GiB case
    // truncate stretches a one-byte file to 1 << 30 bytes without writing them, so the claimed
    // size is far beyond 16 MiB while hardly any data exists.
    const Case cases[] = {
        { "a small file", text ("<Kestrune/>"), 100, Status::ok, "<Kestrune/>", nullptr },
        { "an empty file", text (""), 100, Status::ok, "", nullptr },
        { "exactly the limit", text ("0123456789"), 10, Status::ok, "0123456789", nullptr },
        { "one byte beyond the limit", text ("0123456789A"), 10, Status::tooLarge, nullptr, "is larger than 10 bytes" },
        { "a file that claims 1 GiB", [&] { ASSERT_TRUE (writeBytes (file, "x")); ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), 1 << 30), 0); },
          16 * 1024 * 1024, Status::tooLarge, nullptr, "is larger than 16 MiB" },
        { "a regular file that claims to be empty (/proc)", link ("/proc/self/status"), 1 << 20, Status::ok, nullptr, nullptr },
        { "nothing there", [] {}, 100, Status::missing, nullptr, "does not exist" },
        { "a folder", [&] { ASSERT_TRUE (file.createDirectory()); }, 100, Status::notRegular, nullptr, "is not a regular file" },
        { "a pipe", [&] { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); }, 100, Status::notRegular, nullptr, "is not a regular file" },
        { "a pipe someone writes to", [&]
          {
              ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
              // Opening a pipe for both directions does not wait for a partner on Linux, and the
              // descriptor keeps the ten bytes of "<Kestrune>" in the pipe. A reader that only
              // guarded against blocking would return them here.
              writer.fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
              ASSERT_GE (writer.fd, 0);
              ASSERT_EQ (::write (writer.fd, "<Kestrune>", 10), 10);
          }, 100, Status::notRegular, nullptr, "is not a regular file" },
        { "a link to /dev/zero", link ("/dev/zero"), 100, Status::notRegular, nullptr, "is not a regular file" },
        { "a link to /dev/null", link ("/dev/null"), 100, Status::notRegular, nullptr, "is not a regular file" },
        { "a link to a pipe elsewhere", [&] { ASSERT_EQ (mkfifo (pipeElsewhere.c_str(), 0600), 0); ASSERT_EQ (symlink (pipeElsewhere.c_str(), file.getFullPathName().toRawUTF8()), 0); },
          100, Status::notRegular, nullptr, "is not a regular file" },
        { "a link to a regular file", [&] { ASSERT_TRUE (writeBytes (juce::File (realFile), "kept elsewhere")); ASSERT_EQ (symlink (realFile.c_str(), file.getFullPathName().toRawUTF8()), 0); },
          100, Status::ok, "kept elsewhere", nullptr },
        { "a link to a regular file, links refused", [&] { ASSERT_TRUE (writeBytes (juce::File (realFile), "kept elsewhere")); ASSERT_EQ (symlink (realFile.c_str(), file.getFullPathName().toRawUTF8()), 0); },
          100, Status::notRegular, nullptr, "is not a regular file", RegularFile::Links::refuse },
        { "a link to nothing", link ("/nonexistent/settings.conf"), 100, Status::missing, nullptr, "does not exist" },
        { "a link to itself", [&] { ASSERT_EQ (symlink (file.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); },
          100, Status::unreadable, nullptr, "cannot be examined (Too many levels of symbolic links)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A leftover of the previous case would make symlink or mkfifo fail because the name is
        // taken. Passing false keeps the deletion from following a link, so the link goes and its
        // target stays.
        file.deleteRecursively (false);
        elsewhere.deleteRecursively();
        elsewhere.createDirectory();
        c.put();

        const auto contents = RegularFile::read (file, c.limit, c.links);
        EXPECT_EQ (contents.status, c.status);
        EXPECT_EQ (contents.ok(), c.status == Status::ok);
        if (c.status != Status::ok)
        {
            EXPECT_EQ (contents.problem, c.problem);
            EXPECT_TRUE (contents.bytes.isEmpty());
        }
        else if (c.bytes != nullptr)
        {
            EXPECT_EQ (contents.bytes.toString(), c.bytes);
            EXPECT_TRUE (contents.problem.isEmpty());
        }
        else
        {
            // Files in /proc report a size of 0 although reading them yields text, so a reader
            // that sized its buffer by the claimed size would return nothing and miss this word.
            EXPECT_TRUE (contents.bytes.toString().contains ("Name:"));
        }

        if (writer.fd >= 0)
        {
            ::close (writer.fd);
            // Without the reset the destructor would close the same number again, which by then
            // may belong to another open file.
            writer.fd = -1;
        }
    }
}

TEST (RegularFileRead, AFileTheUserMayNotReadIsUnreadable)
{
    const testsupport::Watchdog watchdog ("reading a file the user may not read", 120s);
    const juce::File root (testsupport::useFreshDataFolder());
    const auto file = root.getChildFile ("settings.conf");
    ASSERT_TRUE (writeBytes (file, "<Kestrune/>"));
    // Mode 0 takes the read right from the owner too, but root reads regardless. The change of
    // user therefore follows once the file is prepared, and its object has to live until the read
    // is done.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    const testsupport::UnprivilegedUser user ({ root.getFullPathName().toStdString() });
    if (! user.unprivileged())
        GTEST_SKIP() << "cannot leave the root user";

    const auto contents = RegularFile::read (file, 100);
    EXPECT_EQ (contents.status, Status::unreadable);
    // The status is that of the self-link case but the text differs: examining a file needs no
    // read right on it, so the failure comes only at opening.
    EXPECT_EQ (contents.problem, "cannot be opened (Permission denied)");
}

TEST (RegularFileRead, SizesAreNamedAsTheLogNamesThem)
{
    // A size is named in a larger unit only when it divides evenly: 64 * 1024 is exactly 64 KiB,
    // while 1536 is one and a half KiB and stays in bytes. A single byte gets the singular.
    EXPECT_EQ (RegularFile::describeSize (16 * 1024 * 1024), "16 MiB");
    EXPECT_EQ (RegularFile::describeSize (64 * 1024), "64 KiB");
    EXPECT_EQ (RegularFile::describeSize (1536), "1536 bytes");
    EXPECT_EQ (RegularFile::describeSize (1), "1 byte");
}
