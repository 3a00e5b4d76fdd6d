#include "kestrune/lookandfeel/ThemePalette.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ThemePalette, LiteralAndDerivedEntries)
{
    struct Case { int index; juce::uint32 argb; };
    const Case cases[] = {
        { 0, 0xffffffff }, { 3, 0xfffafad2 }, { 6, 0xff848484 }, { 9, 0xff141414 },
        { 16, 0x30000000 }, { 17, 0xff99ccff }, { 29, 0xffb0b0b0 }, { 28, 0xffff7c8e },
        // entry 3 darker (0.6): every channel × 0.625, truncated
        { 5, 0xff9c9c83 },
        // white keeps its colour whatever its saturation
        { 36, 0xffffffff },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ThemePalette::get (c.index).getARGB(), c.argb) << "entry " << c.index;
}

TEST (ThemePalette, DerivedEntriesFollowTheirSources)
{
    const auto accent = ThemePalette::get (17);

    // Hue rotations of the accent keep its saturation and brightness.
    for (int index : { 18, 19, 26 })
    {
        const auto c = ThemePalette::get (index);
        EXPECT_NEAR (c.getSaturation(), accent.getSaturation(), 0.01f) << index;
        EXPECT_NEAR (c.getBrightness(), accent.getBrightness(), 0.01f) << index;
    }

    // Half a turn from light blue is light orange.
    EXPECT_NEAR (ThemePalette::get (26).getHue(), std::fmod (accent.getHue() + 0.5f, 1.0f), 0.01f);
    EXPECT_GT (ThemePalette::get (26).getRed(), ThemePalette::get (26).getBlue());

    // Muted and paler versions of entry 12.
    EXPECT_NEAR (ThemePalette::get (30).getSaturation(), ThemePalette::get (12).getSaturation() * 0.35f, 0.01f);
    EXPECT_NEAR (ThemePalette::get (30).getBrightness(), ThemePalette::get (12).getBrightness() * 0.69f, 0.01f);
    EXPECT_NEAR (ThemePalette::get (37).getSaturation(), ThemePalette::get (12).getSaturation() * 0.7f, 0.01f);

    EXPECT_EQ (ThemePalette::get (42), juce::Colour());
    EXPECT_EQ (ThemePalette::get (-1), juce::Colour());
}
