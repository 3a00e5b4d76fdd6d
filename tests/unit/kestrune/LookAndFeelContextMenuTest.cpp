/*
 * Pins down the fonts, colours, sizes and drawing of a look with white menus, black text and faded
 * inactive items. Size and font tests query the look directly, while drawing tests run its draw
 * methods through RecordingRenderer and examine the recorded path fills and glyphs for number,
 * order, colour and position. The public scale field steers both kinds, and it has to be set
 * before the call being checked. Where a size must not scale, the test raises the scale and
 * expects the same number.
 */
#include "kestrune/lookandfeel/LookAndFeelContextMenu.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/LookChecks.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace
{
    class ContextMenuLookTest : public ::testing::Test
    {
    protected:
        // GoogleTest calls this before it destroys the fixture's members, so the shared fonts are
        // released while the look still exists. Doing it after each test keeps font state from
        // leaking into the next one.
        void TearDown() override   { SharedFonts::releaseInstance(); }

        // GoogleTest builds a new fixture for each test, so a scale set in one test does not carry
        // over. Tests that set none rely on the look's initial scale.
        LookAndFeelContextMenu look;
    };

    // Visits each pixel and keeps the strongest alpha; an image without pixels gives 0. Comparing
    // peaks spares the caller from knowing which pixel a glyph's stem covers.
    juce::uint8 maxAlpha (const juce::Image& image)
    {
        juce::uint8 most = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getAlpha());

        return most;
    }

    // The font test pairs these with popupHeights by index and loops to 3, so a change of order or
    // number here needs the same change there.
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };
}

TEST_F (ContextMenuLookTest, LightMenuColoursAndOpenSansFonts)
{
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId).getARGB(), 0xff000000u);
    // Alpha comes first in these values: 0xb2 is 178 of 255, an outline about 70 % opaque.
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId).getARGB(), 0xb2808080u);

    // Family, size and style of the request are all different from the result: even a bold serif
    // font resolves to the shared regular face.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font ("Serif", 20.0f, juce::Font::bold)),
               SharedFonts::getTypeface (SharedFonts::regular));

    juce::Label label;
    juce::ComboBox smallBox, tallBox;
    // The two heights lie on either side of a cap. The combo box font is 0.85 of the box height
    // but at most 15: 10 gives 8.5, while 30 would give 25.5 and stops at 15.
    smallBox.setSize (100, 10);
    tallBox.setSize (100, 30);

    const float popupHeights[] = { 14.0f, 17.5f, 21.0f };

    for (int i = 0; i < 3; ++i)
    {
        look.scale = scales[i];
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), popupHeights[i]);
        EXPECT_EQ (look.getPopupMenuFont().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));

        // Not scaled.
        EXPECT_FLOAT_EQ (look.getButtonFont().getHeight(), 14.0f);
        EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 14.0f);
        EXPECT_FLOAT_EQ (look.getComboBoxFont (smallBox).getHeight(), 8.5f);
        EXPECT_FLOAT_EQ (look.getComboBoxFont (tallBox).getHeight(), 15.0f);
    }
}

TEST_F (ContextMenuLookTest, IdealItemSizes)
{
    // An item's font is 14 × scale, cut to standardHeight / 1.3 if that is smaller, and its row is
    // 1.5 × the font, rounded: 24 / 1.3 = 18.46, then 27.7, so 28. A standard height of 0 sets no
    // limit. Separators take half the standard height, rounded down (13 gives 6), or 10 when it is
    // 0.
    struct Case { float scale; bool separator; int standardHeight; int width; int height; float fontHeight; };
    const Case cases[] = {
        { 1.0f,  false, 0,  -1, 21, 14.0f },
        { 1.25f, false, 0,  -1, 26, 17.5f },   // 26.25
        { 1.5f,  false, 0,  -1, 32, 21.0f },   // 31.5, to even
        { 1.0f,  false, 13, -1, 15, 10.0f },   // the font shrinks to 13 / 1.3
        { 1.5f,  false, 24, -1, 28, 24.0f / 1.3f },
        { 1.0f,  false, 30, -1, 21, 14.0f },   // a tall standard height changes nothing
        { 1.5f,  true,  0,  50, 10, 0.0f },
        { 1.0f,  true,  24, 50, 12, 0.0f },
        { 1.25f, true,  13, 50, 6,  0.0f },
    };

    for (const auto& c : cases)
    {
        look.scale = c.scale;
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Share State...", c.separator, c.standardHeight, w, h);
        EXPECT_EQ (h, c.height) << c.scale << " " << c.standardHeight;

        // An item's width depends on font metrics, so it is computed: the text width rounded up
        // plus twice the row height. The -1 widths of items and the 0 font heights of separators
        // are therefore not read.
        const auto expectedWidth = c.separator
            ? c.width
            : (int) std::ceil (SharedFonts::getRegular (c.fontHeight).getStringWidthFloat ("Share State...")) + 2 * c.height;
        EXPECT_EQ (w, expectedWidth) << c.scale << " " << c.standardHeight;
    }
}

TEST_F (ContextMenuLookTest, SeparatorIsTwoFaintRowsAcrossTheMiddle)
{
    const auto drawn = RecordingRenderer::draw (100, 10, [this] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });

    const auto fills = drawn.pathFills();
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0].colour().getARGB(), 0x20000000u);
    // Both lines stay 4 pixels clear of either end, 100 − 8 = 92, and meet in the middle of the
    // row: the dark one on pixel row 4, the light one on row 5.
    EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 92.0f, 1.0f));
    EXPECT_EQ (fills[1].colour().getARGB(), 0x10ffffffu);
    EXPECT_EQ (fills[1].pixelPath().getBounds(), juce::Rectangle<float> (4.0f, 5.0f, 92.0f, 1.0f));
}

TEST_F (ContextMenuLookTest, ItemsAtTheThreeScales)
{
    // Rows as high as the ideal sizes; the tick sits in the icon column, inset by int (5.5 × scale).
    struct Case { float scale; int rowHeight; juce::Rectangle<float> iconArea; };
    // At 1.25 the row without its 1 pixel border is 24 high, the column 24 × 5 / 4 = 30 wide and
    // the inset int (6.875) = 6. That leaves 30 − 12 = 18 by 24 − 12 = 12, starting at 1 + 6 = 7.
    const Case cases[] = {
        { 1.0f,  21, { 6.0f, 6.0f, 13.0f, 9.0f } },
        { 1.25f, 26, { 7.0f, 7.0f, 18.0f, 12.0f } },
        { 1.5f,  32, { 9.0f, 9.0f, 21.0f, 14.0f } },
    };

    for (const auto& c : cases)
    {
        look.scale = c.scale;

        const auto drawn = RecordingRenderer::draw (300, c.rowHeight, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, { 0, 0, 300, c.rowHeight }, false, true, false, true, false,
                                    "Linear", {}, nullptr, nullptr);
        });

        const auto fills = drawn.pathFills();
        ASSERT_EQ (fills.size(), 1u) << c.scale;
        const auto tick = fills[0].pixelPath().getBounds();
        EXPECT_TRUE (c.iconArea.expanded (0.01f).contains (tick)) << c.scale << " " << tick.toString();
        // The tick keeps its proportions when fitted, so it has to fill the area in one direction
        // and may fall short in the other. With the containment check this fixes its size without
        // repeating its shape.
        EXPECT_TRUE (std::abs (tick.getHeight() - c.iconArea.getHeight()) < 0.01f
                     || std::abs (tick.getWidth() - c.iconArea.getWidth()) < 0.01f) << c.scale;
        EXPECT_EQ (fills[0].colour().getARGB(), 0xff000000u);

        // The text starts right of the icon column, (row − 2) × 5 / 4 wide.
        const auto glyphs = drawn.glyphsIn (juce::Colours::black);
        ASSERT_EQ (glyphs.size(), 6u);
        EXPECT_FLOAT_EQ (glyphs[0].position.x, 1.0f + (float) ((c.rowHeight - 2) * 5 / 4)) << c.scale;
        // The rows are high enough for the full font, as 21 / 1.3 = 16.2 is more than 14, so the
        // limit for short rows does not interfere.
        EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 14.0f * c.scale);
    }
}

TEST_F (ContextMenuLookTest, HighlightedInactiveItemKeepsItsBarAndFades)
{
    const auto drawn = RecordingRenderer::draw (200, 21, [this] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 200, 21 }, false, false, true, false, true,
                                "Delete", {}, nullptr, nullptr);
    });

    const auto fills = drawn.pathFills();
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0].colour().getARGB(), 0xffe0e0e0u);
    // Inactive items still get the bar in its full colour, on the row reduced by 1 on each side;
    // the fading applies to the arrow and the text.
    EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 198.0f, 19.0f));

    // The sub-menu arrow at the right, in the faded text colour.
    const auto faded = juce::Colours::black.withAlpha (0.3f);
    EXPECT_EQ (fills[1].colour(), faded);
    // The arrow's width is 0.6 of the font's ascent, counted back from 199, the right edge of the
    // reduced row. One probe on each side of the computed left edge fixes its position to within a
    // pixel.
    const auto arrowLeft = 199 - (int) (0.6f * look.getPopupMenuFont().getAscent());
    EXPECT_TRUE (fills[1].covers ({ (float) arrowLeft + 1.0f, 10.0f }));
    EXPECT_FALSE (fills[1].covers ({ (float) arrowLeft - 1.0f, 10.0f }));
    EXPECT_EQ (drawn.glyphsIn (faded).size(), 6u);
}

TEST_F (ContextMenuLookTest, SectionHeaderIndentsAndNarrows)
{
    look.scale = 1.5f;

    const auto drawn = RecordingRenderer::draw (200, 30, [this] (juce::Graphics& g)
    {
        look.drawPopupMenuSectionHeader (g, { 10, 0, 190, 30 }, "Presets");
    });

    const auto glyphs = drawn.glyphs();
    ASSERT_EQ (glyphs.size(), 7u);
    // The area starts at 10, so ignoring its left edge would show: 10 + int (4.5 × 1.5) = 16.
    EXPECT_FLOAT_EQ (glyphs[0].position.x, 16.0f);     // int (6.75)
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 21.0f);
    EXPECT_TRUE (glyphs[0].isOnTypeface (SharedFonts::getTypeface (SharedFonts::bold)));
    EXPECT_EQ (glyphs[0].colour().getARGB(), 0xff000000u);

    // Bottom-left in the upper 80 %: the descent ends at row 24.
    EXPECT_NEAR (glyphs[0].position.y + glyphs[0].font.getDescent(), 24.0f, 0.01f);
}

TEST_F (ContextMenuLookTest, ScrollArrowsPointAwayFromTheMenu)
{
    for (bool up : { true, false })
    {
        const auto drawn = RecordingRenderer::draw (100, 20, [this, up] (juce::Graphics& g)
        {
            look.drawPopupMenuUpDownArrow (g, 100, 20, up);
        });

        const auto fills = drawn.pathFills();
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_TRUE (fills[0].fill.isGradient());
        EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 98.0f, 18.0f));

        EXPECT_EQ (fills[1].colour().getARGB(), 0x7f000000u);
        // Tip at 0.3 × height for up, 0.6 for down; base 0.6 × height wide.
        EXPECT_TRUE (fills[1].covers ({ 50.0f, up ? 7.0f : 11.0f }));
        EXPECT_FALSE (fills[1].covers ({ 50.0f, up ? 5.0f : 13.0f }));
        // The base runs from x = 44 to 56, so 44.5 lies inside close to the base and would lie
        // outside close to the tip. This probe tells the two directions apart.
        EXPECT_TRUE (fills[1].covers ({ 44.5f, up ? 11.9f : 6.1f }));
    }
}

TEST_F (ContextMenuLookTest, ButtonsShowOnlyShadowedText)
{
    juce::TextButton button ("Save");
    button.setSize (100, 30);

    const auto background = RecordingRenderer::draw (100, 30, [&] (juce::Graphics& g)
    {
        look.drawButtonBackground (g, button, juce::Colours::red, true, true);
    });
    // Even a red button that is highlighted and pressed records nothing.
    EXPECT_TRUE (background.events.empty());

    const auto text = RecordingRenderer::draw (100, 30, [&] (juce::Graphics& g)
    {
        // The scale stays at 1.5 for the disabled drawing too. The font is still expected to be
        // 14, which shows that button text does not scale.
        look.scale = 1.5f;
        look.drawButtonText (g, button, false, false);
    });

    const auto shadow = text.glyphsIn (juce::Colour (0x55000000));
    const auto white = text.glyphsIn (juce::Colours::white);
    ASSERT_EQ (shadow.size(), 4u);
    ASSERT_EQ (white.size(), 4u);
    // The shadow lies one pixel to the right of the text and one below it, also at scale 1.5.
    EXPECT_NEAR (shadow[0].position.x - white[0].position.x, 1.0f, 1.0e-4f);
    EXPECT_NEAR (shadow[0].position.y - white[0].position.y, 1.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (white[0].font.getHeight(), 14.0f);

    // Disabled: the text colour's alpha is halved, the shadow stays.
    button.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (100, 30, [&] (juce::Graphics& g)
    {
        look.drawButtonText (g, button, false, false);
    });
    EXPECT_EQ (disabled.glyphsIn (juce::Colours::white.withAlpha ((juce::uint8) 0x80)).size(), 4u);
    EXPECT_EQ (disabled.glyphsIn (juce::Colour (0x55000000)).size(), 4u);
}

TEST_F (ContextMenuLookTest, DisabledToggleIsHalfOpaqueWithoutTickBox)
{
    juce::ToggleButton toggle ("Snap to grid");
    toggle.setSize (150, 28);
    // Ticked on purpose: a tick box or a tick would then leave a path fill, and the test expects
    // none.
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto drawToggle = [&] (juce::Image& image)
    {
        return RecordingRenderer::draw (150, 28, [&] (juce::Graphics& g)
        {
            look.drawToggleButton (g, toggle, false, false);
        }, &image);
    };

    juce::Image enabledImage, disabledImage;
    const auto enabled = drawToggle (enabledImage);
    toggle.setEnabled (false);
    const auto disabled = drawToggle (disabledImage);

    EXPECT_TRUE (disabled.pathFills().empty());
    // The glyphs are recorded in full white although the toggle is disabled, so the fade is not in
    // the text colour. It shows in the rendered pixels, which is why the images are compared at
    // the end.
    const auto texts = disabled.glyphsIn (juce::Colours::white);
    ASSERT_FALSE (texts.empty());
    EXPECT_FLOAT_EQ (texts[0].position.x, 26.0f);
    EXPECT_FLOAT_EQ (texts[0].font.getHeight(), 13.0f);
    EXPECT_FALSE (disabled.glyphsIn (juce::Colour (0x55000000)).empty());

    EXPECT_NEAR ((float) maxAlpha (disabledImage) / (float) maxAlpha (enabledImage), 0.5f, 0.02f);
}

TEST_F (ContextMenuLookTest, ToggleWidthAndComboBoxText)
{
    juce::ToggleButton toggle ("Linear");
    toggle.setBounds (5, 6, 10, 20);
    look.changeToggleButtonWidthToFitText (toggle);
    // The width comes from JUCE's default font at 12, not from the shared typeface. The old width
    // of 10 plays no part, while position and height must survive.
    const auto textWidth = (int) std::ceil (juce::Font (12.0f).getStringWidthFloat ("Linear"));
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (5, 6, textWidth + 20 + 8, 20));

    juce::ComboBox box;
    box.setSize (120, 22);
    juce::Label label;
    look.positionComboBoxText (box, label);
    // One pixel is left free on each side: 120 − 2 by 22 − 2. The font is at its cap, since 0.85 ×
    // 22 = 18.7 exceeds 15.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 118, 20));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));

    // The box's text is a plain label.
    testsupport::expectPlainComboTextBox (look, box);

    // Bodies and labels are not drawn.
    const auto drawn = RecordingRenderer::draw (120, 22, [&] (juce::Graphics& g)
    {
        look.drawComboBox (g, 120, 22, true, 100, 0, 20, 22, box);
        look.drawLabel (g, label);
    });
    EXPECT_TRUE (drawn.events.empty());
}

TEST_F (ContextMenuLookTest, TooltipsWrapAt200AndOpenAtTheOrigin)
{
    const juce::String tip ("Saves the current settings as a new user preset that every instance of the plug-in can load.");

    const auto bounds = look.getTooltipBounds (tip, { 500, 400 }, { 0, 0, 1920, 1080 });
    EXPECT_EQ (bounds.getPosition(), juce::Point<int>());
    EXPECT_LE (bounds.getWidth(), 206);
    EXPECT_GT (bounds.getHeight(), 2 * 14);
    // Another mouse position and a parent area smaller than the tip give the same bounds, so
    // neither of them enters the calculation.
    EXPECT_EQ (look.getTooltipBounds (tip, { 5, 5 }, { 0, 0, 100, 100 }), bounds);

    const auto drawn = RecordingRenderer::draw (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g)
    {
        look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });
    ASSERT_FALSE (drawn.pathFills().empty());
    EXPECT_EQ (drawn.pathFills()[0].colour().getARGB(), 0xffffffffu);
    const auto glyphs = drawn.glyphs();
    ASSERT_FALSE (glyphs.empty());

    for (const auto& glyph : glyphs)
    {
        EXPECT_EQ (glyph.colour().getARGB(), 0xff000000u);
        EXPECT_FLOAT_EQ (glyph.font.getHeight(), 14.0f);
    }
}

TEST_F (ContextMenuLookTest, MenuGroundIsOnePlainFill)
{
    // The colour is the popup background expected in the first test; the two values have to change
    // together.
    testsupport::expectMenuGround (look, 120, 60, 0xffffffff, false);
}

TEST_F (ContextMenuLookTest, ShortRowsShrinkTheFontAndShortcutsEndWithTheText)
{
    // A row lower than the font wants: the font becomes the row height / 1.3.
    const auto low = RecordingRenderer::draw (200, 13, [this] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 200, 13 }, false, true, false, false, false, "Copy", {}, nullptr, nullptr);
    });
    ASSERT_EQ (low.glyphs().size(), 4u);
    EXPECT_FLOAT_EQ (low.glyphs()[0].font.getHeight(), 10.0f);

    // The shortcut: the item's font at three quarters of its height and 0.95 of its width,
    // right-aligned where the text area ends (the row reduced by 1, then 3 more).
    look.scale = 1.25f;
    const auto drawn = RecordingRenderer::draw (300, 26, [this] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 300, 26 }, false, true, false, false, false, "Undo", "Ctrl+Z", nullptr, nullptr);
    });

    const auto glyphs = drawn.glyphsIn (juce::Colours::black);
    // Four glyphs of the name and six of the shortcut, in that order, so the last one belongs to
    // the shortcut.
    ASSERT_EQ (glyphs.size(), 10u);
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 17.5f);

    const auto& last = glyphs.back();
    // Holds only while the typeface numbers its glyphs by character code; a font with other glyph
    // indices would fail here with the same drawing.
    EXPECT_EQ (last.glyphNumber, (int) 'Z');
    EXPECT_FLOAT_EQ (last.font.getHeight(), 17.5f * 0.75f);
    EXPECT_FLOAT_EQ (last.font.getHorizontalScale(), 0.95f);
    EXPECT_NEAR (last.position.x + last.font.getStringWidthFloat ("Z"), 296.0f, 0.05f);
}
