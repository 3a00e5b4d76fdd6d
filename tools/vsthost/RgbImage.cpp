/*
 * Turns RGB pixels into a PNG in memory and writes it to disk. encodePng() lays out signature,
 * header, one compressed data chunk and end marker, with appendChunk() framing each chunk.
 * writePng() checks the pixel count before encoding, because encodePng() reads the rows without
 * checking.
 */
#include "RgbImage.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vsthost
{

namespace
{
    // PNG stores numbers with the highest byte first: 640 becomes 00 00 02 80.
    void appendBigEndian (std::vector<uint8_t>& out, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back ((uint8_t) (value >> shift));
    }

    void appendChunk (std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
    {
        appendBigEndian (out, (uint32_t) data.size());
        // Kept as an offset, since the inserts may reallocate the vector and leave a pointer
        // dangling.
        const size_t typeStart = out.size();
        out.insert (out.end(), type, type + 4);
        out.insert (out.end(), data.begin(), data.end());

        // The CRC covers the type and the data, not the length.
        const auto crc = crc32 (crc32 (0L, Z_NULL, 0), out.data() + typeStart, (uInt) (out.size() - typeStart));
        appendBigEndian (out, (uint32_t) crc);
    }
}

std::vector<uint8_t> encodePng (const RgbImage& image)
{
    const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<uint8_t> out (signature, signature + sizeof (signature));

    std::vector<uint8_t> header;
    appendBigEndian (header, (uint32_t) image.width);
    appendBigEndian (header, (uint32_t) image.height);
    header.push_back (8);   // bits per channel
    header.push_back (2);   // colour type: RGB
    header.push_back (0);   // deflate
    header.push_back (0);   // adaptive filtering
    header.push_back (0);   // not interlaced
    appendChunk (out, "IHDR", header);

    // Every row starts with its filter type; 0 (none) keeps the writer small.
    const size_t rowBytes = (size_t) image.width * 3;
    std::vector<uint8_t> raw;
    // Each row takes one byte more than its pixels: a 3 x 2 image needs (9 + 1) * 2 = 20 bytes.
    raw.reserve ((rowBytes + 1) * (size_t) image.height);
    for (int y = 0; y < image.height; ++y)
    {
        raw.push_back (0);
        const auto* row = image.rgb.data() + (size_t) y * rowBytes;
        raw.insert (raw.end(), row, row + rowBytes);
    }

    // Room for the worst case; compress2 then replaces packedSize with the length really used.
    uLongf packedSize = compressBound ((uLong) raw.size());
    std::vector<uint8_t> packed (packedSize);
    if (compress2 (packed.data(), &packedSize, raw.data(), (uLong) raw.size(), 6) != Z_OK)
        return {};
    packed.resize (packedSize);
    appendChunk (out, "IDAT", packed);

    appendChunk (out, "IEND", {});
    return out;
}

bool writePng (const RgbImage& image, const std::string& path, std::string& error)
{
    // isEmpty() comes first, so the casts to size_t see only positive sizes.
    if (image.isEmpty() || image.rgb.size() < (size_t) image.width * (size_t) image.height * 3)
    {
        error = "no pixels to write";
        return false;
    }

    const auto bytes = encodePng (image);
    if (bytes.empty())
    {
        error = "cannot compress the pixels";
        return false;
    }

    // Closes the file on the early return below.
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), &std::fclose);
    if (file == nullptr || std::fwrite (bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    {
        error = "cannot write " + path + ": " + std::strerror (errno);
        return false;
    }

    // Buffered bytes may reach the disk only on closing, so a full disk can show up here.
    // release() prevents a second close.
    if (std::fclose (file.release()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror (errno);
        return false;
    }

    return true;
}

} // namespace vsthost
