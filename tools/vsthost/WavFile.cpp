/*
 * Converts between the bytes of a RIFF WAVE file and one vector of doubles per channel. Both
 * directions hold the whole file in memory: reading loads it, walks its chunks and returns at the
 * first data chunk, which needs a format chunk before it; writing builds header and samples in one
 * buffer and puts it out in one call. Failure is a false return with the reason in the error
 * string.
 */
#include "WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace vsthost
{

namespace
{
    // Built from shifts, so neither the machine's byte order nor the alignment of p matters: 44 AC
    // 00 00 gives 0xAC44, 44100.
    uint32_t read32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
    uint16_t read16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

    void put32 (std::vector<uint8_t>& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back ((uint8_t) (v >> (8 * i))); }
    void put16 (std::vector<uint8_t>& out, uint16_t v) { out.push_back ((uint8_t) v); out.push_back ((uint8_t) (v >> 8)); }
    void putTag (std::vector<uint8_t>& out, const char* tag) { out.insert (out.end(), tag, tag + 4); }
}

bool readWav (const std::string& path, WavData& data, std::string& error)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
    {
        error = "cannot open " + path;
        return false;
    }

    std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a WAVE file";
        return false;
    }

    // Zero stands for no format chunk seen yet, which the data branch tests.
    int format = 0, channels = 0, bits = 0;
    size_t position = 12;

    while (position + 8 <= bytes.size())
    {
        const uint8_t* chunk = bytes.data() + position;
        const size_t size = read32 (chunk + 4);
        const size_t body = position + 8;
        // A chunk running past the end stops the walk. Data is let through and clipped below, so a
        // truncated file still gives the audio it has.
        if (body + size > bytes.size() && std::memcmp (chunk, "data", 4) != 0)
            break;

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            format = read16 (bytes.data() + body);
            channels = read16 (bytes.data() + body + 2);
            data.sampleRate = (double) read32 (bytes.data() + body + 4);
            bits = read16 (bytes.data() + body + 14);
            // 0xfffe is the extensible format: the real code is the first two bytes of the
            // sub-format at offset 24, hence at least 26 bytes.
            if (format == 0xfffe && size >= 26)
                format = read16 (bytes.data() + body + 24);
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (channels <= 0 || bits <= 0)
            {
                error = "data before format in " + path;
                return false;
            }

            const size_t available = std::min (size, bytes.size() - body);
            const size_t frameBytes = (size_t) channels * (size_t) (bits / 8);
            // A partial last frame is dropped: 10 bytes of 16-bit stereo, 4 per frame, make 2
            // frames. The test avoids dividing by zero when bits is below 8.
            const size_t frames = frameBytes > 0 ? available / frameBytes : 0;
            data.channels.assign ((size_t) channels, std::vector<double> (frames, 0.0));

            for (size_t f = 0; f < frames; ++f)
            {
                for (int c = 0; c < channels; ++c)
                {
                    const uint8_t* p = bytes.data() + body + f * frameBytes + (size_t) c * (size_t) (bits / 8);
                    double v = 0.0;

                    // Integers are divided by 2^(bits-1), giving -1 up to just under 1. The 24-bit
                    // case fills the top three bytes, then shifts down to carry the sign: FF FF FF
                    // becomes -1.
                    if (format == 3 && bits == 32)      { float x; std::memcpy (&x, p, 4); v = x; }
                    else if (format == 3 && bits == 64) { double x; std::memcpy (&x, p, 8); v = x; }
                    else if (format == 1 && bits == 16) { v = (int16_t) read16 (p) / 32768.0; }
                    else if (format == 1 && bits == 24) { int32_t x = (int32_t) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 24); v = (x >> 8) / 8388608.0; }
                    else if (format == 1 && bits == 32) { v = (int32_t) read32 (p) / 2147483648.0; }
                    else
                    {
                        // By now data has its new rate and zeroed channels, so a caller must not
                        // use it after false.
                        error = "unsupported sample format in " + path;
                        return false;
                    }

                    data.channels[(size_t) c][f] = v;
                }
            }

            return true;
        }

        // Chunks start at even offsets: a body of 5 bytes is followed by one pad byte that its
        // size leaves out.
        position = body + size + (size & 1);
    }

    error = "no audio data in " + path;
    return false;
}

bool writeWav (const std::string& path, const WavData& data, std::string& error)
{
    const uint16_t channels = (uint16_t) data.channels.size();
    // The first channel sets the length; the others must be at least as long, as the loop below
    // indexes them unchecked.
    const size_t frames = channels > 0 ? data.channels[0].size() : 0;
    const uint64_t dataBytes = (uint64_t) frames * channels * 4;

    // RIFF sizes are 32 bits: the header, the format, fact and data chunks must fit.
    constexpr uint32_t headerBytes = 4 + (8 + 18) + (8 + 4) + 8;
    if (dataBytes > 0xffffffffull - headerBytes)
    {
        error = "too much audio for a WAVE file: " + path;
        return false;
    }

    // IEEE float is not PCM: its format chunk has the 18-byte form with an (empty) extension,
    // and a fact chunk gives the length in frames.
    std::vector<uint8_t> out;
    // The RIFF size leaves out its own first 8 bytes: 1000 stereo frames are 8000 data bytes, so
    // 8050 here and 8058 in the file.
    putTag (out, "RIFF"); put32 (out, headerBytes + (uint32_t) dataBytes); putTag (out, "WAVE");
    putTag (out, "fmt "); put32 (out, 18); put16 (out, 3); put16 (out, channels);
    put32 (out, (uint32_t) data.sampleRate); put32 (out, (uint32_t) data.sampleRate * channels * 4);
    put16 (out, (uint16_t) (channels * 4)); put16 (out, 32); put16 (out, 0);
    putTag (out, "fact"); put32 (out, 4); put32 (out, (uint32_t) frames);
    putTag (out, "data"); put32 (out, (uint32_t) dataBytes);

    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
        {
            // Nothing is clipped: float keeps samples beyond 1.0.
            const float x = (float) data.channels[c][f];
            uint32_t bits;
            std::memcpy (&bits, &x, 4);
            put32 (out, bits);
        }

    std::ofstream file (path, std::ios::binary);
    // A failed open leaves the stream in a failed state, so this test catches that too.
    if (! file.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) out.size()))
    {
        error = "cannot write " + path;
        return false;
    }

    return true;
}

} // namespace vsthost
