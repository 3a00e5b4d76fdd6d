#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** Reading a file of the per-user data folder, or any file a user can put in its place: a pipe
    (whose open would wait for a writer for ever), a device (/dev/zero never ends), a link to
    either, or a regular file of any size. Only a regular file is read, as the open descriptor
    shows it (so nothing can be swapped in between a check and the open), and never more of it
    than the limit, counted while reading: the size a file claims is not trusted. Every read of
    the data folder goes through here (settings files, the user's help file, the files an export
    packs). */
namespace RegularFile
{
    enum class Status
    {
        ok,             // bytes holds the whole file
        missing,        // nothing of that name (or a link to nothing)
        notRegular,     // a folder, pipe, device or socket, or a link to one: not opened for reading
        tooLarge,       // more than the limit
        unreadable      // exists, but cannot be opened or read (permissions, I/O error, link loop)
    };

    struct Contents
    {
        Status status = Status::missing;

        /** The file's bytes when status is ok; empty otherwise. */
        juce::MemoryBlock bytes;

        /** What was wrong, worded to follow the file's path in a log line ("is not a regular
            file", "is larger than 16 MiB", "cannot be opened (Permission denied)"); empty when ok. */
        juce::String problem;

        bool ok() const noexcept    { return status == Status::ok; }
    };

    enum class Links { follow, refuse };

    /** A regular file opened for reading, checked as read() checks it: a device is not even
        opened, a pipe never makes the open wait, and the open descriptor must be a regular file.
        The descriptor closes with the object unless released. */
    class Opened
    {
    public:
        Opened (const juce::File& file, Links links);
        ~Opened();
        Opened (const Opened&) = delete;
        Opened& operator= (const Opened&) = delete;

        bool ok() const noexcept            { return status == Status::ok; }
        /** The descriptor, -1 unless ok. */
        int descriptor() const noexcept     { return fd; }
        /** Hands the descriptor over to the caller, who closes it. */
        int release() noexcept;

        Status status = Status::missing;
        /** As Contents::problem; errno is left set when the open failed. */
        juce::String problem;
        /** The file's size and mode bits as the open descriptor shows them. */
        uint64_t size = 0;
        unsigned int mode = 0;

    private:
        void open (const juce::File&, Links);
        void fail (Status, const juce::String& text, int error);
        int fd = -1;
    };

    /** The system's words for an errno value. */
    juce::String systemReason (int error);

    /** Reads the file when it is a regular file of at most maxBytes bytes, through links unless
        they are refused (a link then reads as notRegular). Never blocks on a pipe and never
        reads more than maxBytes + 1 bytes. */
    Contents read (const juce::File& file, size_t maxBytes, Links links = Links::follow);

    /** Writes all the bytes to the descriptor, carrying on after signals and short writes;
        false with errno set (ENOSPC on a full disk) when it could not. */
    bool writeAll (int fd, const void* data, size_t size);

    /** The bytes as text, as JUCE reads a file's text (byte order marks and UTF-16 honoured). */
    juce::String asText (const juce::MemoryBlock& bytes);

    /** "16 MiB", "64 KiB", "100 bytes": a limit as the log and messages name it. */
    juce::String describeSize (size_t bytes);
}
