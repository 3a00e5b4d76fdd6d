/*
 * Opens regular files only, reads them whole up to a byte limit, and writes blocks completely.
 * Opened examines the path, opens it and examines the descriptor again; read goes on only when
 * that ended in Status::ok, and otherwise passes on its status and problem text. Opened closes its
 * descriptor when it goes out of scope unless release took it out. Failures in opening and in
 * writeAll also leave their cause in errno.
 */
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

}

juce::String RegularFile::systemReason (int error)
{
    return juce::String (std::strerror (error));
}

RegularFile::Opened::Opened (const juce::File& file, Links links)
{
    open (file, links);
}

// What went wrong, with errno left as the cause (EINVAL for something not a regular file).
void RegularFile::Opened::fail (Status why, const juce::String& text, int error)
{
    status = why;
    problem = text;
    // Set last, because the string assignments above may allocate and so change errno.
    errno = error;
}

void RegularFile::Opened::open (const juce::File& file, Links links)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return fail (Status::missing, "has no name", ENOENT);

    // A device is not even opened: opening some of them does something (a tape rewinds, a
    // watchdog starts). The descriptor is examined again below, so nothing swapped in between
    // is read either.
    const bool follow = links == Links::follow;
    struct stat info {};
    // When links are not followed, lstat describes the link itself, so the check for a regular
    // file below refuses it.
    if ((follow ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) != 0)
    {
        // Saved before the message is built, since those calls may change errno.
        const int error = errno;
        // ENOTDIR means that a parent in the path is not a folder, as in "a.txt/b", so the file
        // cannot exist either.
        if (error == ENOENT || error == ENOTDIR)
            return fail (Status::missing, "does not exist", error);
        return fail (Status::unreadable, "cannot be examined (" + systemReason (error) + ")", error);
    }

    if (! S_ISREG (info.st_mode))
        return fail (Status::notRegular, "is not a regular file", EINVAL);

    // Non-blocking: a pipe put in place since the check must not make the open wait for a writer.
    fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return fail (Status::missing, "does not exist", error);
        // These answer for something swapped in since the check: ELOOP for a link under
        // O_NOFOLLOW, ENXIO for a socket.
        if (error == ENXIO || error == ELOOP)
            return fail (Status::notRegular, "is not a regular file", error);
        return fail (Status::unreadable, "cannot be opened (" + systemReason (error) + ")", error);
    }

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        // Without this the destructor would close the same number again, which may by then belong
        // to another file.
        fd = -1;
        return fail (Status::notRegular, "is not a regular file", EINVAL);
    }

    status = Status::ok;
    // off_t is signed: a negative size would turn into a huge unsigned one, so it is raised to 0
    // first.
    size = (uint64_t) juce::jmax ((off_t) 0, info.st_size);
    mode = (unsigned int) info.st_mode;
}

RegularFile::Opened::~Opened()
{
    if (fd >= 0)
        ::close (fd);
}

int RegularFile::Opened::release() noexcept
{
    // The caller now owns the descriptor and has to close it; the destructor sees -1 and leaves it
    // alone.
    const int d = fd;
    fd = -1;
    return d;
}

RegularFile::Contents RegularFile::read (const juce::File& file, size_t maxBytes, Links links)
{
    const Opened in (file, links);
    if (! in.ok())
        return failure (in.status, in.problem);

    // The size the file claims only sizes the first allocation; the count below is what holds.
    juce::MemoryOutputStream out ((size_t) juce::jmin (in.size, (uint64_t) maxBytes) + 1);
    char buffer[65536];
    size_t total = 0;

    for (;;)
    {
        // Asks for one byte more than the limit still allows, to tell a full file from one too
        // large. With maxBytes 10, a file of 10 bytes gives 10 and then 0, which ends the loop;
        // one of 11 brings total to 11 and fails.
        const auto wanted = juce::jmin (sizeof (buffer), maxBytes - total + 1);
        const auto got = ::read (in.descriptor(), buffer, wanted);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return failure (Status::unreadable, "cannot be read (" + systemReason (errno) + ")");
        }

        if (got == 0)
            break;

        total += (size_t) got;
        // Tested before the block is stored, so the excess never reaches the output, and a file
        // that grows while it is read is caught too.
        if (total > maxBytes)
            return failure (Status::tooLarge, "is larger than " + describeSize (maxBytes));

        out.write (buffer, (size_t) got);
    }

    Contents contents;
    contents.status = Status::ok;
    contents.bytes = out.getMemoryBlock();
    return contents;
}

// Repeats the call because write may take only part of the data. On false, some of the bytes may
// already be in the file; a size of 0 succeeds without a call.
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
            // A write that returns 0 sets no errno, so the caller would otherwise read a stale
            // cause.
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

// A larger unit is used only when it divides the size exactly, so the text is never rounded:
// 2097152 gives "2 MiB", 3072 gives "3 KiB", 1536 stays "1536 bytes".
juce::String RegularFile::describeSize (size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return juce::String ((juce::uint64) (bytes / (1024 * 1024))) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String ((juce::uint64) (bytes / 1024)) + " KiB";
    return juce::String ((juce::uint64) bytes) + (bytes == 1 ? " byte" : " bytes");
}
