#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost
{

/** Pixels read back from a window: 8-bit red, green, blue, rows from the top. */
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool isEmpty() const noexcept       { return width <= 0 || height <= 0; }

    /** 0xRRGGBB; 0 outside the image. */
    uint32_t getPixel (int x, int y) const noexcept
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;

        const auto* p = rgb.data() + ((size_t) y * (size_t) width + (size_t) x) * 3;
        return ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | (uint32_t) p[2];
    }

    /** A pixel's largest channel value, 0 .. 255. */
    static int brightness (uint32_t pixel) noexcept
    {
        const int r = (int) (pixel >> 16) & 0xff, g = (int) (pixel >> 8) & 0xff, b = (int) pixel & 0xff;
        return r > g ? (r > b ? r : b) : (g > b ? g : b);
    }

    /** The brightest channel value in the rectangle [x0, x1) x [y0, y1); 0 outside the image. */
    int brightestIn (int x0, int y0, int x1, int y1) const noexcept
    {
        int best = 0;
        for (int y = y0; y < y1 && y < height; ++y)
            for (int x = x0; x < x1 && x < width; ++x)
            {
                const int b = brightness (getPixel (x, y));
                best = b > best ? b : best;
            }
        return best;
    }
};

/** Writes the image as an 8-bit RGB PNG; false with a message when the file cannot be written. */
bool writePng (const RgbImage& image, const std::string& path, std::string& error);

/** The PNG file's bytes (what writePng writes). */
std::vector<uint8_t> encodePng (const RgbImage& image);

} // namespace vsthost
