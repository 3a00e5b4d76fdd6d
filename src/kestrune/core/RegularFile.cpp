#include "kestrune/core/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    RegularFile::Contents failure (RegularFile::Status status, const juce::String& problem)
    {
        RegularFile::Contents contents;
        contents.status = status;
        contents.problem = problem;
        return contents;
    }

    juce::String systemReason (int error)
    {
        return juce::String (std::strerror (error));
    }

    struct Descriptor
    {
        explicit Descriptor (int d) : fd (d) {}
        ~Descriptor()   { if (fd >= 0) ::close (fd); }
        const int fd;
    };
}

RegularFile::Contents RegularFile::read (const juce::File& file, size_t maxBytes, Links links)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return failure (Status::missing, "has no name");

    // A device is not even opened: opening some of them does something (a tape rewinds, a
    // watchdog starts). The descriptor is examined again below, so nothing swapped in between
    // is read either.
    const bool follow = links == Links::follow;
    struct stat info {};
    if ((follow ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) != 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failure (Status::missing, "does not exist");
        return failure (Status::unreadable, "cannot be examined (" + systemReason (error) + ")");
    }

    if (! S_ISREG (info.st_mode))
        return failure (Status::notRegular, "is not a regular file");

    // Non-blocking: a pipe put in place since the check must not make the open wait for a writer.
    const Descriptor in (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    if (in.fd < 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failure (Status::missing, "does not exist");
        if (error == ENXIO || error == ELOOP)
            return failure (Status::notRegular, "is not a regular file");
        return failure (Status::unreadable, "cannot be opened (" + systemReason (error) + ")");
    }

    if (::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return failure (Status::notRegular, "is not a regular file");

    // The size the file claims only sizes the first allocation; the count below is what holds.
    juce::MemoryOutputStream out (juce::jmin ((size_t) juce::jmax ((off_t) 0, info.st_size), maxBytes) + 1);
    char buffer[65536];
    size_t total = 0;

    for (;;)
    {
        const auto wanted = juce::jmin (sizeof (buffer), maxBytes - total + 1);
        const auto got = ::read (in.fd, buffer, wanted);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return failure (Status::unreadable, "cannot be read (" + systemReason (errno) + ")");
        }

        if (got == 0)
            break;

        total += (size_t) got;
        if (total > maxBytes)
            return failure (Status::tooLarge, "is larger than " + describeSize (maxBytes));

        out.write (buffer, (size_t) got);
    }

    Contents contents;
    contents.status = Status::ok;
    contents.bytes = out.getMemoryBlock();
    return contents;
}

bool RegularFile::writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

juce::String RegularFile::asText (const juce::MemoryBlock& bytes)
{
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

juce::String RegularFile::describeSize (size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return juce::String ((juce::uint64) (bytes / (1024 * 1024))) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String ((juce::uint64) (bytes / 1024)) + " KiB";
    return juce::String ((juce::uint64) bytes) + (bytes == 1 ? " byte" : " bytes");
}
