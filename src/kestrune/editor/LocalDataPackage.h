#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** A local-data package opened for import, read with every check an import needs before it
    writes anything. The constructor reads only the archive's directory and judges it: the
    package's size, entry count and folder depth against the limits, every name (UTF-8 without
    NUL bytes, relative, no "." or ".." parts, none twice, no file where another entry needs a
    folder), no links or special files, the root marker file present. `extractInto` then writes
    the entries, checking each one's size and checksum while it is written, and stops at the
    first mismatch.

    JUCE's own zip reader shows neither an entry's checksum nor the bytes of its name, and
    asserts on a name that is not UTF-8: this one reads the archive itself and uses JUCE only
    to inflate. Nothing here follows a link; the package is read only when it is a regular file. */
class LocalDataPackage
{
public:
    /** Far above any real data folder (a few settings files of some KiB each). */
    struct Limits
    {
        uint64_t totalBytes = 64 * 1024 * 1024;   // all entries unpacked
        int entries = 4096;
        int depth = 16;                           // parts of an entry's path, the file's own name included
    };

    enum class Verdict
    {
        valid,
        notAnArchive,       // no zip directory at the end (a text file, an empty file, not a regular file)
        damaged,            // a directory that contradicts itself or the file (offsets, sizes, methods, encryption)
        beyondLimits,       // too large, too many entries, too deep
        leadsOutside,       // a name with an absolute path or a ".." part
        invalidNames,       // a name no export writes: not UTF-8, a NUL byte, an empty part, twice, colliding
        specialEntries,     // a link, pipe or device entry
        noMarker            // no file "global.conf" at the root
    };

    struct Entry
    {
        juce::String path;          // relative, "/" between the parts, no trailing "/"
        std::string rawName;        // the name's bytes as stored
        bool isFolder = false;
        int method = 0;             // 0 stored, 8 deflated
        uint32_t crc = 0;
        uint64_t compressedSize = 0, size = 0, localHeaderOffset = 0;
    };

    LocalDataPackage (const juce::File& package, const juce::String& markerFileName, Limits limits);

    /** With the standard limits. */
    LocalDataPackage (const juce::File& package, const juce::String& markerFileName);
    ~LocalDataPackage();

    Verdict getVerdict() const noexcept                 { return verdict; }

    /** Why the package was judged as it was, for the message ("it unpacks to more than 64 MiB"). */
    const juce::String& getReason() const noexcept      { return reason; }

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    enum class Extraction
    {
        done,
        damaged,        // an entry's data contradicts its size or checksum, or cannot be inflated
        writeFailed     // the folder could not be written; see the error number
    };

    /** Writes every entry below the folder, which must exist and be empty; only for a valid
        package. errorNumber holds errno of a failed write (ENOSPC on a full disk), reason says
        which entry failed and how. */
    Extraction extractInto (const juce::File& folder, int& errorNumber, juce::String& reason) const;

    /** The standard CRC-32 of zip archives, continued from crc (0 to start). */
    static uint32_t crc32 (uint32_t crc, const void* data, size_t size) noexcept;

private:
    bool readAt (uint64_t offset, void* destination, size_t size) const;
    void judge (const juce::String& markerFileName, const Limits& limits);
    bool readDirectory (const Limits& limits);
    bool judgeNames (const Limits& limits);
    /** Records the verdict and its reason; false, so a check can end with it. */
    bool refuse (Verdict v, const juce::String& why);
    Extraction extractEntry (const Entry& entry, const juce::File& target, int& errorNumber, juce::String& why) const;

    int fd = -1;
    uint64_t fileSize = 0, directoryOffset = 0;
    Verdict verdict = Verdict::notAnArchive;
    juce::String reason;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (LocalDataPackage)
};
