/*
 * Builds a fixed table of colours once, some from literal ARGB values and some by transforming
 * entries stored before them, and hands out copies by index. The table is a function-local static,
 * so the first request builds it; a namespace-level reference makes that request at load, and
 * later lookups only read.
 */
#include "kestrune/lookandfeel/ThemePalette.h"

#include <array>

namespace
{
    using Palette = std::array<juce::Colour, ThemePalette::numColours>;

    // Derived entries are computed in table order from the entries they name.
    Palette buildPalette()
    {
        Palette p;
        const auto set = [&p] (int index, juce::uint32 argb) { p[(size_t) index] = juce::Colour (argb); };
        const auto at  = [&p] (int index) { return p[(size_t) index]; };
        // Hue and alpha stay, saturation and brightness shrink: entry 12 has saturation 0.63 and
        // brightness 1.0, which become about 0.22 and 0.69 in entry 30.
        const auto muted  = [&at] (int index) { return at (index).withMultipliedSaturation (0.35f).withMultipliedBrightness (0.69f); };
        const auto paler  = [&at] (int index) { return at (index).withMultipliedSaturation (0.7f); };

        set (0, 0xffffffff);
        set (1, 0xff50bfef);
        p[2] = at (1).withMultipliedSaturation (0.3f).darker (0.6f);
        p[3] = juce::Colours::lightgoldenrodyellow;
        p[4] = at (3).withMultipliedSaturation (0.3f).darker (0.6f);
        p[5] = at (3).darker (0.6f);
        set (6, 0xff848484);
        set (7, 0xffaaaaaa);
        set (8, 0xff444444);
        set (9, 0xff141414);
        set (10, 0xff303030);
        set (11, 0xff878787);
        set (12, 0xffff5f5f);
        set (13, 0xffa3d900);
        set (14, 0xffff4dff);
        set (15, 0xffffff4d);
        set (16, 0x30000000);
        set (17, 0xff99ccff);
        // A rotation is a fraction of a full turn and wraps around, so 0.625 moves the hue by 225
        // degrees.
        p[18] = at (17).withRotatedHue (0.625f);
        p[19] = at (17).withRotatedHue (0.25f);
        set (20, 0xffffff99);
        set (21, 0xffcde399);
        set (22, 0xff7583ff);
        set (23, 0xffa980ff);
        set (24, 0xffa8a8b7);
        set (25, 0xff646473);
        p[26] = at (17).withRotatedHue (0.5f);
        set (27, 0xff99ffc1);
        set (28, 0xffff7c8e);
        set (29, 0xffb0b0b0);
        p[30] = muted (12);
        p[31] = muted (13);
        p[32] = muted (1);
        p[33] = muted (14);
        p[34] = muted (15);
        p[35] = muted (3);
        p[36] = paler (0);
        p[37] = paler (12);
        p[38] = paler (1);
        p[39] = paler (14);
        p[40] = paler (15);
        p[41] = paler (3);
        return p;
    }

    const Palette& getPalette()
    {
        // Being local, the table is complete even for a static initialiser elsewhere that asks
        // first, and C++ runs its construction once across threads.
        static const Palette palette = buildPalette();
        return palette;
    }

    // Filled when the plug-in is loaded, before any look exists.
    [[maybe_unused]] const Palette& paletteAtLoad = getPalette();
}

juce::Colour ThemePalette::get (int index) noexcept
{
    // Tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= numColours)
        return {};

    return getPalette()[(size_t) index];
}
