#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

namespace testsupport
{
    /** One entry of a hand-made zip: any name, stored content, and its Unix mode (0120777 makes
        it a symbolic link whose content is the link's target). */
    struct ZipItem
    {
        std::string name;
        std::string content;
        uint32_t mode = 0100644;
        bool deflate = false;           // stored deflated (method 8) rather than as it is
        int64_t declaredSize = -1;      // the size the archive claims (both sizes of a stored entry); -1: the true one
        int64_t declaredCrc = -1;       // the checksum it claims; -1: the true one
        bool damageData = false;        // bytes in the middle of the stored data changed
    };

    /** Raw deflate data, as a zip entry of method 8 holds it. */
    inline std::string deflated (const std::string& data)
    {
        juce::MemoryOutputStream out;
        {
            juce::GZIPCompressorOutputStream zip (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
            zip.write (data.data(), data.size());
        }
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    inline uint32_t crc32Of (const std::string& data)
    {
        uint32_t crc = 0xffffffffu;
        for (unsigned char c : data)
        {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    /** A zip archive of stored entries, written byte by byte so that names and modes are exactly
        what the test asks for. */
    inline void writeZip (const juce::File& target, const std::vector<ZipItem>& items)
    {
        juce::MemoryOutputStream out, central;
        const auto u16 = [] (juce::OutputStream& s, int v) { s.writeShort ((short) v); };
        const auto u32 = [] (juce::OutputStream& s, uint32_t v) { s.writeInt ((int) v); };

        for (const auto& item : items)
        {
            const auto offset = (uint32_t) out.getPosition();
            const auto crc = item.declaredCrc >= 0 ? (uint32_t) item.declaredCrc : crc32Of (item.content);
            auto data = item.deflate ? deflated (item.content) : item.content;
            if (item.damageData && data.size() >= 8)
                for (size_t i = data.size() / 2 - 2; i < data.size() / 2 + 2; ++i)
                    data[i] = (char) (data[i] ^ 0x5a);

            const auto size = item.declaredSize >= 0 ? (uint32_t) item.declaredSize : (uint32_t) item.content.size();
            const auto storedSize = item.deflate ? (uint32_t) data.size() : size;
            const int method = item.deflate ? 8 : 0;

            u32 (out, 0x04034b50u); u16 (out, 20); u16 (out, 0); u16 (out, method); u16 (out, 0); u16 (out, 0x21);
            u32 (out, crc); u32 (out, storedSize); u32 (out, size);
            u16 (out, (int) item.name.size()); u16 (out, 0);
            out.write (item.name.data(), item.name.size());
            out.write (data.data(), data.size());

            u32 (central, 0x02014b50u); u16 (central, (3 << 8) | 20); u16 (central, 20); u16 (central, 0); u16 (central, method);
            u16 (central, 0); u16 (central, 0x21); u32 (central, crc); u32 (central, storedSize); u32 (central, size);
            u16 (central, (int) item.name.size()); u16 (central, 0); u16 (central, 0); u16 (central, 0); u16 (central, 0);
            u32 (central, item.mode << 16); u32 (central, offset);
            central.write (item.name.data(), item.name.size());
        }

        const auto centralOffset = (uint32_t) out.getPosition();
        out.write (central.getData(), central.getDataSize());
        u32 (out, 0x06054b50u); u16 (out, 0); u16 (out, 0); u16 (out, (int) items.size()); u16 (out, (int) items.size());
        u32 (out, (uint32_t) central.getDataSize()); u32 (out, centralOffset); u16 (out, 0);

        target.replaceWithData (out.getData(), out.getDataSize());
    }

    /** What the central directory of a zip says of each entry: its name and compression method. */
    struct ZipListing
    {
        juce::StringArray names;
        juce::Array<int> methods;
    };

    inline ZipListing listZip (const juce::File& zip)
    {
        juce::MemoryBlock data;
        zip.loadFileAsData (data);
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        const auto size = data.getSize();
        const auto read16 = [bytes] (size_t at) { return (int) (bytes[at] | (bytes[at + 1] << 8)); };

        ZipListing listing;
        for (size_t i = 0; i + 46 <= size; ++i)
        {
            if (! (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02))
                continue;
            const int nameLength = read16 (i + 28);
            listing.methods.add (read16 (i + 10));
            listing.names.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + i + 46), nameLength));
            i += 45 + (size_t) nameLength;
        }
        return listing;
    }

    /** A symbolic link at link pointing to target (taken as given), its folder made first. */
    inline bool makeLink (const juce::File& link, const juce::String& target)
    {
        link.getParentDirectory().createDirectory();
        return symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    inline bool makeLink (const juce::File& link, const juce::File& target)
    {
        return makeLink (link, target.getFullPathName());
    }

    /** A text file, its folder made first. */
    inline void putText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    /** Every file and link below a folder as "relative path=content" ("->target" for links),
        sorted: a picture of a folder to compare before and after. */
    inline juce::String describeFolder (const juce::File& folder)
    {
        juce::StringArray lines;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            const auto path = f.getRelativePathFrom (folder);
            if (f.isSymbolicLink())
                lines.add (path + "->" + f.getLinkedTarget().getFullPathName());
            else if (! f.isDirectory())
                lines.add (path + "=" + f.loadFileAsString());
        }
        lines.sort (false);
        return lines.joinIntoString ("\n");
    }
}
