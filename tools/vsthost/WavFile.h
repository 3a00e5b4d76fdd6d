#pragma once

#include <string>
#include <vector>

namespace vsthost
{

/** Audio read from or written to a RIFF WAVE file, one vector per channel. */
struct WavData
{
    double sampleRate = 44100.0;
    std::vector<std::vector<double>> channels;
};

/** Reads PCM 16, 24 and 32 bit and IEEE float 32 and 64 bit files. */
bool readWav (const std::string& path, WavData& data, std::string& error);

/** Writes 32-bit IEEE float with a fact chunk, as the format asks of non-PCM data. */
bool writeWav (const std::string& path, const WavData& data, std::string& error);

} // namespace vsthost
