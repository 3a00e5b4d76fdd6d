/*
 * Judges a zip archive by its directory first and unpacks it only afterwards. The constructor
 * opens the file and runs judge, which has readDirectory fill the entries and directoryOffset and
 * then judgeNames check the names and set each path; the first failed check ends the run with its
 * verdict and reason. extractInto relies on those results: it walks the entries in directory order
 * and hands each file to extractEntry, which compares the entry's local header with the directory
 * and streams its bytes into a new file. Reads of the package go through one descriptor with pread
 * and explicit offsets, so no shared file position has to be kept.
 */
#include "kestrune/editor/LocalDataPackage.h"

#include "kestrune/core/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Values as get32 reads them, lowest byte first: 0x04034b50 stands in the file as "P", "K", 3,
    // 4.
    constexpr uint32_t endSignature = 0x06054b50, centralSignature = 0x02014b50, localSignature = 0x04034b50;
    // The fixed parts only; names, extra fields and comments of variable length follow them.
    constexpr size_t endRecordSize = 22, centralRecordSize = 46, localRecordSize = 30;
    // The directory is read into memory whole, and the entry limit alone would not bound it: each
    // record may carry three fields of up to 65535 bytes.
    constexpr uint64_t largestDirectory = 16 * 1024 * 1024;

    uint16_t get16 (const uint8_t* p) noexcept  { return (uint16_t) (p[0] | (p[1] << 8)); }
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit an int.
    uint32_t get32 (const uint8_t* p) noexcept  { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }

    /** The bytes [start, start + length) of the package, through its open descriptor. */
    class RegionStream : public juce::InputStream
    {
    public:
        // The descriptor is borrowed and stays open afterwards, so the package must outlive the
        // stream.
        RegionStream (int descriptor, uint64_t startOffset, uint64_t regionLength)
            : fd (descriptor), start (startOffset), length (regionLength) {}

        juce::int64 getTotalLength() override       { return (juce::int64) length; }
        bool isExhausted() override                 { return position >= length; }
        juce::int64 getPosition() override          { return (juce::int64) position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Clamping keeps position at or below length, so the subtraction in read cannot wrap.
            position = (uint64_t) juce::jlimit ((juce::int64) 0, (juce::int64) length, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            // At the end of the region this is 0, pread then returns 0, and the caller sees the
            // end of the stream.
            const auto wanted = (size_t) juce::jmin ((uint64_t) juce::jmax (0, maxBytes), length - position);
            for (;;)
            {
                const auto got = ::pread (fd, destination, wanted, (off_t) (start + position));
                if (got < 0 && errno == EINTR)
                    continue;
                // A read error looks like the end of the data here; extractEntry notices it
                // because too few bytes arrive.
                if (got <= 0)
                    return 0;
                position += (uint64_t) got;
                return (int) got;
            }
        }

    private:
        const int fd;
        const uint64_t start, length;
        uint64_t position = 0;
    };

    /** Makes every folder of the relative path below root as a real folder; errno on failure. */
    bool makeFolders (const juce::File& root, const juce::String& relativePath)
    {
        // For "a/b/c" this makes "a", "a/b" and "a/b/c" in turn; an empty path has no parts and
        // succeeds at once.
        auto folder = root;
        for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", {}))
        {
            folder = folder.getChildFile (part);
            if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
                continue;

            // A folder that exists already is fine, as several entries may share it. lstat looks
            // at the name itself, so a link to a folder does not pass for one.
            struct stat info {};
            if (errno != EEXIST || ::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            {
                // EEXIST is still set only when something other than a folder holds the name;
                // otherwise errno already tells why mkdir or lstat failed.
                if (errno == EEXIST)
                    errno = ENOTDIR;
                return false;
            }
        }
        return true;
    }

    /** Well-formed UTF-8 as RFC 3629 has it: no overlong forms (an overlong "/" would turn into
        a path separator once decoded), no surrogates, nothing beyond U+10FFFF. */
    bool isStrictUtf8 (const std::string& text)
    {
        for (size_t i = 0; i < text.size();)
        {
            const auto lead = (unsigned char) text[i];
            // The number of continuation bytes the lead byte announces, or -1 for a byte that
            // cannot start a character.
            const int extra = lead < 0x80 ? 0 : (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : -1;
            if (extra < 0 || text.size() - i <= (size_t) extra)
                return false;

            // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two or
            // three further bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xe9.
            uint32_t code = extra == 0 ? lead : lead & (0x3fu >> extra);
            for (int k = 1; k <= extra; ++k)
            {
                const auto next = (unsigned char) text[i + (size_t) k];
                if ((next & 0xc0) != 0x80)
                    return false;
                code = (code << 6) | (next & 0x3fu);
            }

            // The least code point that needs each length. C0 AF decodes to 0x2f, which is below
            // 0x80 and so refused as an overlong "/".
            static const uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
            if (code < smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
            i += (size_t) extra + 1;
        }
        return true;
    }

    juce::String quoted (const juce::String& path)
    {
        return "\"" + path + "\"";
    }
}

//==============================================================================
uint32_t LocalDataPackage::crc32 (uint32_t crc, const void* data, size_t size) noexcept
{
    // Built once, at the first call; each element is the effect of eight single-bit steps on one
    // byte value.
    static const auto table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();

    // Inverting on entry undoes the inversion on return, so the checksum of one block can be
    // passed in with the next and the result equals that of both in one piece. A size of 0 returns
    // crc unchanged.
    crc = ~crc;
    for (auto* p = static_cast<const uint8_t*> (data); size > 0; --size, ++p)
        crc = table[(crc ^ *p) & 0xff] ^ (crc >> 8);
    return ~crc;
}

LocalDataPackage::LocalDataPackage (const juce::File& package, const juce::String& markerFileName, Limits limits)
{
    // Like every file read here: a pipe or a device chosen as the package is never read.
    RegularFile::Opened opened (package, RegularFile::Links::follow);
    if (! opened.ok())
    {
        refuse (Verdict::notAnArchive, opened.status == RegularFile::Status::unreadable
                                           ? "it cannot be opened as a regular file" : "it is not a regular file");
        return;
    }

    fileSize = opened.size;
    // From here on the destructor closes the descriptor.
    fd = opened.release();
    judge (markerFileName, limits);
}

LocalDataPackage::LocalDataPackage (const juce::File& package, const juce::String& markerFileName)
    : LocalDataPackage (package, markerFileName, Limits())
{
}

LocalDataPackage::~LocalDataPackage()
{
    // Still -1 when the constructor refused the file before taking over its descriptor.
    if (fd >= 0)
        ::close (fd);
}

// All or nothing for the caller: short reads are continued, and reaching the end of the file
// before size bytes counts as failure. The destination may then be partly filled.
bool LocalDataPackage::readAt (uint64_t offset, void* destination, size_t size) const
{
    auto* bytes = static_cast<char*> (destination);
    while (size > 0)
    {
        const auto got = ::pread (fd, bytes, size, (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += (uint64_t) got;
        size -= (size_t) got;
    }
    return true;
}

bool LocalDataPackage::refuse (Verdict v, const juce::String& why)
{
    verdict = v;
    reason = why;
    return false;
}

void LocalDataPackage::judge (const juce::String& markerFileName, const Limits& limits)
{
    // The check that failed has already recorded its verdict and reason.
    if (! readDirectory (limits) || ! judgeNames (limits))
        return;

    for (const auto& entry : entries)
    {
        // The whole path is compared, so "sub/global.conf" does not count as the marker, nor does
        // a folder of that name.
        if (! entry.isFolder && entry.path == markerFileName)
        {
            verdict = Verdict::valid;
            return;
        }
    }

    refuse (Verdict::noMarker, "it has no file " + quoted (markerFileName) + " at its root");
}

bool LocalDataPackage::readDirectory (const Limits& limits)
{
    // The end record is the last 22 bytes, or lies up to 64 KiB before them when the archive
    // carries a comment: it is the one whose comment reaches exactly to the end of the file.
    if (fileSize < endRecordSize)
        return refuse (Verdict::notAnArchive, "it is not a zip archive");

    const auto tailSize = (size_t) juce::jmin<uint64_t> (fileSize, endRecordSize + 65535);
    std::vector<uint8_t> tail (tailSize);
    if (! readAt (fileSize - tailSize, tail.data(), tailSize))
        return refuse (Verdict::notAnArchive, "it cannot be read");

    const uint8_t* end = nullptr;
    // Searched from the back. The signature alone is not enough, since its bytes may also occur in
    // a comment or in data: without a comment the record must start exactly 22 bytes before the
    // end, with a comment of 10 bytes 32 before it.
    for (auto i = (std::ptrdiff_t) (tailSize - endRecordSize); i >= 0 && end == nullptr; --i)
        if (get32 (&tail[(size_t) i]) == endSignature && (size_t) i + endRecordSize + get16 (&tail[(size_t) i + 20]) == tailSize)
            end = &tail[(size_t) i];

    if (end == nullptr)
        return refuse (Verdict::notAnArchive, "it is not a zip archive");

    // Turns the position within the tail into an offset in the file.
    const auto endOffset = fileSize - tailSize + (uint64_t) (end - tail.data());
    const auto count = get16 (end + 10);
    const uint64_t size = get32 (end + 12), offset = get32 (end + 16);

    // Fields with all bits set mean that the real value is in a ZIP64 record. This comes first, so
    // that such an archive gets this reason and not one about its count or offsets.
    if (count == 0xffff || size == 0xffffffffu || offset == 0xffffffffu)
        return refuse (Verdict::beyondLimits, "it is in the ZIP64 form, made for archives far larger than any local data");
    // This disk's number, the disk the directory starts on, and the entry count of this disk
    // against the total.
    if (get16 (end + 4) != 0 || get16 (end + 6) != 0 || get16 (end + 8) != count)
        return refuse (Verdict::damaged, "it claims to span several disks");
    if (count > limits.entries)
        return refuse (Verdict::beyondLimits, "it holds more than " + juce::String (limits.entries) + " entries");
    // Both values come from 32-bit fields and are added in 64 bits, so the sum cannot wrap.
    if (offset + size > endOffset)
        return refuse (Verdict::damaged, "its directory lies outside the file");
    // Must come before the allocation below, whose size the package dictates.
    if (size > largestDirectory)
        return refuse (Verdict::beyondLimits, "its directory is larger than " + RegularFile::describeSize ((size_t) largestDirectory));

    std::vector<uint8_t> directory ((size_t) size);
    if (! readAt (offset, directory.data(), directory.size()))
        return refuse (Verdict::damaged, "its directory cannot be read");

    // extractEntry uses this as the bound that no entry's data may cross.
    directoryOffset = offset;
    uint64_t total = 0;
    size_t at = 0;

    for (int i = 0; i < count; ++i)
    {
        // The length is tested first, so the signature and the fixed fields are read inside the
        // buffer.
        if (at + centralRecordSize > directory.size() || get32 (&directory[at]) != centralSignature)
            return refuse (Verdict::damaged, "its directory is damaged");

        const auto* r = &directory[at];
        const auto nameLength = get16 (r + 28);
        // Name, extra field and comment follow the fixed part: a record for "global.conf" with
        // neither of the other two takes 46 + 11 = 57 bytes.
        const auto recordSize = centralRecordSize + nameLength + get16 (r + 30) + get16 (r + 32);
        if (at + recordSize > directory.size())
            return refuse (Verdict::damaged, "its directory is damaged");

        Entry entry;
        entry.rawName.assign (reinterpret_cast<const char*> (r + centralRecordSize), nameLength);
        const auto flags = get16 (r + 8);
        entry.method = get16 (r + 10);
        entry.crc = get32 (r + 16);
        entry.compressedSize = get32 (r + 20);
        entry.size = get32 (r + 24);
        entry.localHeaderOffset = get32 (r + 42);
        // The upper half of the external attributes holds the Unix mode, of which the mask keeps
        // the file type. It is 0 when the archive carries no mode.
        const auto type = (get32 (r + 38) >> 16) & 0170000;
        // Either sign is enough, as an archive without Unix modes marks a folder only by the
        // trailing "/".
        entry.isFolder = (! entry.rawName.empty() && entry.rawName.back() == '/') || type == 0040000;
        at += recordSize;

        if (entry.compressedSize == 0xffffffffu || entry.size == 0xffffffffu || entry.localHeaderOffset == 0xffffffffu)
            return refuse (Verdict::beyondLimits, "it is in the ZIP64 form, made for archives far larger than any local data");
        // Bit 0 marks an encrypted entry, bit 6 strong encryption.
        if ((flags & 0x41) != 0)
            return refuse (Verdict::damaged, "it is encrypted");
        if (entry.method != 0 && entry.method != 8)
            return refuse (Verdict::damaged, "it uses a compression method other than stored or deflated");
        // Stored data is as long in the archive as unpacked, and a folder has no content.
        if ((entry.method == 0 && entry.compressedSize != entry.size) || (entry.isFolder && entry.size != 0))
            return refuse (Verdict::damaged, "the sizes of an entry contradict each other");
        if (type == 0120000)
            return refuse (Verdict::specialEntries, "it holds a link");
        if (type != 0 && type != 0100000 && type != 0040000)
            return refuse (Verdict::specialEntries, "it holds a special file");

        // Only the claimed sizes are summed here; extractEntry holds each entry to its claim while
        // writing.
        total += entry.size;
        if (total > limits.totalBytes)
            return refuse (Verdict::beyondLimits, "it unpacks to more than " + RegularFile::describeSize ((size_t) limits.totalBytes));

        entries.push_back (std::move (entry));
    }

    // Bytes left over mean that the entry count and the directory's size disagree.
    if (at != directory.size())
        return refuse (Verdict::damaged, "its directory is damaged");

    return true;
}

bool LocalDataPackage::judgeNames (const Limits& limits)
{
    // Keyed by the name without its trailing "/", so the file "a" and the folder "a/" meet under
    // one key.
    std::map<std::string, bool> folderByPath;

    for (auto& entry : entries)
    {
        auto name = entry.rawName;
        // A path handed to the system ends at a NUL, so the name checked here and the one written
        // would differ.
        if (name.find ('\0') != std::string::npos)
            return refuse (Verdict::invalidNames, "an entry's name holds a NUL byte");
        if (! isStrictUtf8 (name))
            return refuse (Verdict::invalidNames, "an entry's name is not UTF-8 text");

        // Only one "/" is dropped: "a//" becomes "a/" and fails below for its empty part, while
        // "/" alone counts as no name.
        if (! name.empty() && name.back() == '/')
            name.pop_back();

        const auto shown = quoted (juce::String::fromUTF8 (entry.rawName.data(), (int) entry.rawName.size()));
        if (name.empty())
            return refuse (Verdict::invalidNames, "an entry has no name");
        if (name.front() == '/')
            return refuse (Verdict::leadsOutside, "the entry " + shown + " has an absolute path");

        int depth = 0;
        // "a/b.txt" gives "a" and then "b.txt", a depth of 2. The <= lets a name that ends in "/"
        // yield a last, empty part, which is refused.
        for (size_t start = 0; start <= name.size(); ++depth)
        {
            const auto slash = std::min (name.find ('/', start), name.size());
            const auto part = name.substr (start, slash - start);
            if (part == "..")
                return refuse (Verdict::leadsOutside, "the entry " + shown + " leads outside the package");
            if (part.empty() || part == ".")
                return refuse (Verdict::invalidNames, "the path of the entry " + shown + " has an empty or \".\" part");
            start = slash + 1;
        }

        if (depth > limits.depth)
            return refuse (Verdict::beyondLimits, "its folders nest deeper than " + juce::String (limits.depth) + " levels");

        entry.path = juce::String::fromUTF8 (name.data(), (int) name.size());
        const auto [existing, added] = folderByPath.emplace (name, entry.isFolder);
        if (! added)
            return refuse (Verdict::invalidNames, existing->second == entry.isFolder ? "the entry " + quoted (entry.path) + " appears twice"
                                                                                   : quoted (entry.path) + " is both a file and a folder");
    }

    // A file may not stand where another entry needs a folder.
    for (const auto& [path, isFolder] : folderByPath)
    {
        // Looks up every folder above the path: "a", then "a/b" for "a/b/c". A parent without an
        // entry of its own is fine, as extraction makes it. This needs the complete map, because a
        // file may be listed after the entries below it.
        for (auto slash = path.find ('/'); slash != std::string::npos; slash = path.find ('/', slash + 1))
        {
            const auto parent = folderByPath.find (path.substr (0, slash));
            if (parent != folderByPath.end() && ! parent->second)
                return refuse (Verdict::invalidNames, quoted (juce::String::fromUTF8 (parent->first.data(), (int) parent->first.size()))
                                                          + " is both a file and a folder");
        }
    }

    return true;
}

//==============================================================================
LocalDataPackage::Extraction LocalDataPackage::extractInto (const juce::File& folder, int& errorNumber, juce::String& why) const
{
    jassert (verdict == Verdict::valid);
    // Stays 0 when the package is at fault, so a caller can tell that from a failed write.
    errorNumber = 0;

    for (const auto& entry : entries)
    {
        const auto target = folder.getChildFile (entry.path);
        // The folder that must exist first: the entry itself, or a file's parent, "presets" for
        // "presets/a.conf". A file at the root gives an empty path, for which makeFolders does
        // nothing.
        const auto folderPath = entry.isFolder ? entry.path
                              : entry.path.containsChar ('/') ? entry.path.upToLastOccurrenceOf ("/", false, false)
                                                              : juce::String();

        // Tests the resolved path before anything is created. JUCE takes a path that begins with
        // "~" as absolute, which judgeNames does not look for.
        if (! target.isAChildOf (folder))
        {
            why = "the entry " + quoted (entry.path) + " leads outside the package";
            return Extraction::damaged;
        }

        if (! makeFolders (folder, folderPath))
        {
            // Taken before the message is built, as further calls may change errno.
            errorNumber = errno;
            why = "the folder for " + quoted (entry.path) + " cannot be made (" + juce::String (std::strerror (errorNumber)) + ")";
            return Extraction::writeFailed;
        }

        // The first failure ends the extraction; what was written until then stays in the folder
        // for the caller to remove.
        if (! entry.isFolder)
            if (const auto result = extractEntry (entry, target, errorNumber, why); result != Extraction::done)
                return result;
    }

    return Extraction::done;
}

// Checks the local header before creating the file, so an entry that fails there leaves no file
// behind. One that fails later leaves a partial or wrong file at target.
LocalDataPackage::Extraction LocalDataPackage::extractEntry (const Entry& entry, const juce::File& target, int& errorNumber, juce::String& why) const
{
    const auto damaged = [&] (const juce::String& how)
    {
        why = "the entry " + quoted (entry.path) + " " + how;
        return Extraction::damaged;
    };

    uint8_t header[localRecordSize];
    if (! readAt (entry.localHeaderOffset, header, sizeof (header)) || get32 (header) != localSignature)
        return damaged ("has no data where the directory says");

    const auto nameLength = get16 (header + 26);
    std::string localName (nameLength, '\0');
    // The names judged were the directory's; a different one here would mean that the two parts
    // describe different files.
    if (! readAt (entry.localHeaderOffset + localRecordSize, localName.data(), nameLength) || localName != entry.rawName)
        return damaged ("has another name beside its data");

    // The extra field's length is taken from this header, since it may differ from the
    // directory's. A header at 0 with an 11-byte name and no extra field puts the data at 41.
    const auto dataStart = entry.localHeaderOffset + localRecordSize + nameLength + get16 (header + 28);
    if (dataStart + entry.compressedSize > directoryOffset)
        return damaged ("reaches beyond the package's data");

    // Ends with the entry's own bytes, so the inflater cannot run on into the next entry.
    RegionStream region (fd, dataStart, entry.compressedSize);
    std::unique_ptr<juce::InputStream> inflater;
    // Zip entries hold bare deflate data without a zlib or gzip header. The false leaves region, a
    // local object declared earlier and so destroyed later, out of the inflater's ownership.
    if (entry.method == 8)
        inflater = std::make_unique<juce::GZIPDecompressorInputStream> (&region, false, juce::GZIPDecompressorInputStream::deflateFormat);
    auto& source = inflater != nullptr ? *inflater : static_cast<juce::InputStream&> (region);

    // O_EXCL makes an existing file or link at the target an error, so nothing is overwritten;
    // this is why the folder has to be empty.
    const int out = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
    {
        errorNumber = errno;
        why = quoted (entry.path) + " cannot be written (" + juce::String (std::strerror (errorNumber)) + ")";
        return Extraction::writeFailed;
    }

    // At most one byte more than the entry claims is read: a zip bomb stops there.
    char buffer[65536];
    uint64_t written = 0;
    uint32_t crc = 0;
    bool writeOk = true, tooLong = false;

    while (writeOk)
    {
        // For a size of 100 the first read asks for 101 bytes; once 100 have come, the next asks
        // for 1 and expects none. The request is at least 1, so a result of 0 means the end and
        // not an empty request.
        const auto wanted = (int) juce::jmin<uint64_t> (sizeof (buffer), entry.size - written + 1);
        const auto got = source.read (buffer, wanted);
        // The end, a read error and broken deflate data all leave the loop here; the byte count
        // below tells them apart from a complete entry.
        if (got <= 0)
            break;
        if (written + (uint64_t) got > entry.size)
        {
            tooLong = true;
            break;
        }

        crc = crc32 (crc, buffer, (size_t) got);
        written += (uint64_t) got;
        writeOk = RegularFile::writeAll (out, buffer, (size_t) got);
    }

    // Saved before close can replace it.
    if (! writeOk)
        errorNumber = errno;
    // Some file systems report a failed write only on closing. An earlier write error keeps its
    // own number.
    if (::close (out) != 0 && writeOk)
    {
        writeOk = false;
        errorNumber = errno;
    }

    // Comes before the checks of the data: a full disk also cuts the loop short, and the package
    // would be blamed for it.
    if (! writeOk)
    {
        why = quoted (entry.path) + " cannot be written (" + juce::String (std::strerror (errorNumber)) + ")";
        return Extraction::writeFailed;
    }

    // Tested before the count, which is short in this case too because the last block was not
    // written. The checksum comes last, as it says something only about a complete entry.
    if (tooLong)
        return damaged ("holds more data than its size says");
    if (written != entry.size)
        return damaged (entry.method == 8 ? "cannot be inflated to the size it claims" : "holds less data than its size says");
    if (crc != entry.crc)
        return damaged ("does not match its checksum");

    return Extraction::done;
}
