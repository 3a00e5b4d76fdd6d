#include "WavFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

// The test host's WAVE files, as other readers (sox among them) expect them.

namespace
{
    uint32_t read32 (const std::vector<uint8_t>& b, size_t at)
    {
        return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24);
    }

    uint16_t read16 (const std::vector<uint8_t>& b, size_t at)   { return (uint16_t) (b[at] | (b[at + 1] << 8)); }

    std::string tagAt (const std::vector<uint8_t>& b, size_t at)  { return std::string (b.begin() + (long) at, b.begin() + (long) at + 4); }
}

// A float file carries the 18-byte format chunk with an empty extension and a fact chunk with
// its length in frames, in front of the data; the chunk sizes add up, and it reads back as written.
TEST (WavFile, FloatFileHasTheExtendedFormatAndAFactChunk)
{
    char folder[] = "/tmp/kestrune-wav-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    const std::string path = std::string (folder) + "/out.wav";

    vsthost::WavData data;
    data.sampleRate = 48000.0;
    data.channels = { { 0.0, 0.5, -0.25 }, { 1.0, -1.0, 0.125 } };
    std::string error;
    ASSERT_TRUE (vsthost::writeWav (path, data, error)) << error;

    std::ifstream in (path, std::ios::binary);
    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    ASSERT_EQ (bytes.size(), 12u + 26 + 12 + 8 + 3 * 2 * 4);

    EXPECT_EQ (tagAt (bytes, 0), "RIFF");
    EXPECT_EQ (read32 (bytes, 4), bytes.size() - 8);
    EXPECT_EQ (tagAt (bytes, 8), "WAVE");

    EXPECT_EQ (tagAt (bytes, 12), "fmt ");
    EXPECT_EQ (read32 (bytes, 16), 18u);
    EXPECT_EQ (read16 (bytes, 20), 3);          // IEEE float
    EXPECT_EQ (read16 (bytes, 22), 2);          // channels
    EXPECT_EQ (read32 (bytes, 24), 48000u);
    EXPECT_EQ (read32 (bytes, 28), 48000u * 8);
    EXPECT_EQ (read16 (bytes, 32), 8);          // bytes per frame
    EXPECT_EQ (read16 (bytes, 34), 32);
    EXPECT_EQ (read16 (bytes, 36), 0);          // no extension follows

    EXPECT_EQ (tagAt (bytes, 38), "fact");
    EXPECT_EQ (read32 (bytes, 42), 4u);
    EXPECT_EQ (read32 (bytes, 46), 3u);         // frames

    EXPECT_EQ (tagAt (bytes, 50), "data");
    EXPECT_EQ (read32 (bytes, 54), 3u * 2 * 4);

    vsthost::WavData back;
    ASSERT_TRUE (vsthost::readWav (path, back, error)) << error;
    EXPECT_EQ (back.sampleRate, 48000.0);
    EXPECT_EQ (back.channels, data.channels);

    std::remove (path.c_str());
    rmdir (folder);
}
