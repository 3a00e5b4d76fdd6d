/*
 * Renders single icon glyphs into a recording renderer and checks the glyph number, typeface,
 * height, colour and position it recorded. Further tests cover the font's height range, the byte
 * length of the one-character texts that the width measurement uses, and the outlines behind a
 * list of code points. Typefaces are compared by pointer, so the checks rely on getIconTypeface()
 * handing out one and the same object, even after SharedFonts is released.
 */
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

TEST (IconGlyphs, DrawsOneGlyphOfTheIconFontCentredInTheArea)
{
    struct Case { juce::juce_wchar codePoint; float height; juce::Rectangle<float> area; };
    const Case cases[] = {
        { IconGlyph::ok,          14.0f, { 0.0f, 0.0f, 40.0f, 30.0f } },
        { IconGlyph::cog,         21.0f, { 10.5f, 4.0f, 36.0f, 22.0f } },
        { IconGlyph::exclamation, 12.0f, { 100.0f, 50.0f, 12.0f, 12.0f } },
        { IconGlyph::caretDown,   9.0f,  { 3.0f, 60.0f, 24.0f, 11.0f } },
    };

    for (const auto& c : cases)
    {
        RecordingRenderer renderer (200, 100);
        juce::Graphics g (renderer);
        g.setColour (juce::Colours::orange);
        drawIconGlyph (g, c.codePoint, c.height, c.area);

        const auto glyphs = renderer.glyphs();
        // Stops the test here on a wrong count, because front() on an empty list is undefined.
        ASSERT_EQ (glyphs.size(), 1u) << std::hex << c.codePoint;
        const auto& glyph = glyphs.front();

        // Glyph numbers in this typeface equal the code points, which is also why the outline
        // check below can pass code points directly.
        EXPECT_EQ (glyph.glyphNumber, (int) c.codePoint);
        EXPECT_EQ (glyph.font.getTypefacePtr(), getIconTypeface());
        EXPECT_FLOAT_EQ (glyph.font.getHeight(), c.height);
        EXPECT_EQ (glyph.colour(), juce::Colours::orange);

        // Centred: the glyph's advance around the area's middle, its line box likewise.
        const auto font = glyph.font;
        const auto advance = font.getStringWidthFloat (makeIconText (c.codePoint));
        // For the cog case the area starts at 10.5 and is 36 wide, so the glyph's middle must lie
        // at 28.5.
        EXPECT_NEAR (glyph.position.x + advance * 0.5f, c.area.getCentreX(), 0.01f);
        // The recorded y is the baseline: subtracting the ascent gives the top of the line box,
        // and half the height leads to its middle.
        EXPECT_NEAR (glyph.position.y - font.getAscent() + font.getHeight() * 0.5f, c.area.getCentreY(), 0.01f);

        // The context keeps the icon font.
        EXPECT_EQ (g.getCurrentFont().getTypefacePtr(), getIconTypeface());
    }
}

TEST (IconGlyphs, ZeroHeightDrawsAtTheSmallestHeight)
{
    RecordingRenderer renderer (40, 40);
    juce::Graphics g (renderer);
    drawIconGlyph (g, IconGlyph::ok, 0.0f, { 0.0f, 0.0f, 40.0f, 40.0f });

    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 0.1f);
    // The upper end is limited too: 50000 comes back as 10000.
    EXPECT_FLOAT_EQ (getIconFont (50000.0f).getHeight(), 10000.0f);
}

TEST (IconGlyphs, IconTextsHoldOneCharacterOfOneToFourUtf8Bytes)
{
    struct Case { juce::juce_wchar codePoint; size_t bytes; };
    // One value for each UTF-8 length: one byte up to 0x7f, two up to 0x7ff, three up to 0xffff,
    // four above.
    const Case cases[] = { { 0x41, 1 }, { 0xe9, 2 }, { IconGlyph::ok, 3 }, { IconGlyph::trash, 3 }, { 0x1f600, 4 } };

    for (const auto& c : cases)
    {
        const auto text = makeIconText (c.codePoint);
        EXPECT_EQ (text.length(), 1) << std::hex << c.codePoint;
        EXPECT_EQ (text.getNumBytesAsUTF8(), c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ (text[0], c.codePoint);
    }
}

TEST (IconGlyphs, OneTypefaceForTheProcessWithEveryGlyphTheLooksUse)
{
    const auto typeface = getIconTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "FontAwesome");
    EXPECT_EQ (getIconTypeface(), typeface);

    // It is not one of the shared fonts and does not go with them.
    SharedFonts::getInstance();
    SharedFonts::releaseInstance();
    EXPECT_EQ (getIconTypeface(), typeface);

    for (juce::juce_wchar codePoint : { 0xf00c, 0xf111, 0xf12a, 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d7, 0xf0d8,
                                  0xf27e, 0xf004, 0xf128, 0xf013, 0xf1f8, 0xf07c, 0xf0ac, 0xf09a, 0xf099,
                                  0xf00d, 0xf108, 0xf13e })
    {
        juce::Path outline;
        typeface->getOutlineForGlyph ((int) codePoint, outline);
        EXPECT_FALSE (outline.isEmpty()) << std::hex << codePoint;
    }
}
