/*
 * Paints the toolbar looks into a recorder and compares what was drawn with fixed colours, sizes
 * and positions. A test sets up a look and a component, calls a drawing method inside a lambda
 * given to RecordingRenderer::draw, then picks path fills or glyphs out of the recording by order
 * or by colour. Measuring methods and the colour table are called directly, without a recorder.
 * The look's scale is a plain field written before a call, so one look serves several scales in a
 * loop. SharedFonts is shared by the whole process, so the tests that use it release it at their
 * end, either in the fixture's TearDown or by hand.
 */
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookAndFeelToolbar.h"
#include "kestrune/lookandfeel/LookAndFeelToolbarAB.h"
#include "kestrune/lookandfeel/LookAndFeelToolbarSymbol.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/LookChecks.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Google Test builds a new fixture for each test, so a scale or colour that one test leaves in
    // the look can't reach the next.
    class ToolbarLookTest : public ::testing::Test
    {
    protected:
        // Runs before the fixture's members are destroyed, so the look still exists when the
        // shared fonts are let go.
        void TearDown() override   { SharedFonts::releaseInstance(); }

        // Outlives the components declared in a test body. JUCE needs that order, because a
        // component given this look must not keep it after the look is gone.
        LookAndFeelToolbar look;
    };

    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

    /** The brightness of a gradient's first and last stop. */
    std::pair<float, float> stopBrightness (const Recording::Event& fill)
    {
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns a pair.
        EXPECT_TRUE (fill.fill.isGradient());

        // The expectation above only records a failure and carries on, so this stops a plain fill
        // from reaching the gradient pointer below. The caller then gets 0 and 0.
        if (! fill.fill.isGradient())
            return {};

        const auto& gradient = *fill.fill.gradient;
        return { gradient.getColour (0).getBrightness(), gradient.getColour (gradient.getNumColours() - 1).getBrightness() };
    }

    /** The outer shape's top brightness of the first raised face drawn. */
    float outerTopBrightness (const Recording& drawn)
    {
        const auto fills = drawn.pathFills();
        // Brightness runs from 0 to 1, so -1 can't match an expected value. A drawing without
        // fills therefore fails the comparison instead of reading past the end of an empty list.
        return fills.empty() ? -1.0f : stopBrightness (fills[0]).first;
    }

    juce::uint8 alphaAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getAlpha();
    }
}

TEST_F (ToolbarLookTest, DarkListAndGreyFaces)
{
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff323232u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x99222222u);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff666666u);
    EXPECT_EQ (look.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xff666666u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xff000000u);

    // The subclasses keep the toolbar's table.
    const LookAndFeelToolbarSymbol symbolLook;
    // Constructed without arguments like the toolbar look, so the colours read here are the ones
    // its constructors leave in place.
    const LookAndFeelToolbarBA stateBLook;
    EXPECT_EQ (symbolLook.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff666666u);
    EXPECT_EQ (stateBLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff323232u);
}

TEST_F (ToolbarLookTest, RaisedFaceBrightnesses)
{
    // The pairs hold the brightness of the first and last gradient stop, in the order the shapes
    // are painted. Grey 0x66 has brightness 0.4. The pressed row is the raised row times 0.7, for
    // example 0.208 × 0.7 = 0.1456. The disabled row halves the edge and the face (0.256 becomes
    // 0.128), but the outer shape keeps 0.208 at its top with half the alpha and halves only its
    // bottom, 0.136 to 0.068.
    struct Case { bool down, enabled; float outer[2], edge[2], face[2]; juce::uint8 outerTopAlpha; };
    const Case cases[] = {
        { false, true,  { 0.208f, 0.136f }, { 0.4f, 0.28f },   { 0.256f, 0.144f }, 0xff },
        { true,  true,  { 0.1456f, 0.0952f }, { 0.28f, 0.196f }, { 0.1792f, 0.1008f }, 0xff },
        { false, false, { 0.208f, 0.068f }, { 0.2f, 0.14f },   { 0.128f, 0.072f }, 0x80 },
    };

    for (const auto& c : cases)
    {
        const auto drawn = RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g)
        {
            // The state goes in as plain flags, so the face is tested apart from the rules by
            // which a button decides whether it looks pressed.
            look.drawRaisedFace (g, c.down, c.enabled, juce::Colour (0xff666666), 36.0f, 22.0f);
        });

        const auto fills = drawn.pathFills();
        // Must be an ASSERT: the loop and the checks below index three fills.
        ASSERT_EQ (fills.size(), 3u);

        const float* expected[] = { c.outer, c.edge, c.face };

        for (size_t i = 0; i < 3; ++i)
        {
            const auto [top, bottom] = stopBrightness (fills[i]);
            // One step of an 8-bit colour channel is about 0.0039, so the tolerance of 0.005 lets
            // a value be rounded one step either way.
            EXPECT_NEAR (top, expected[i][0], 0.005f) << c.down << c.enabled << i;
            EXPECT_NEAR (bottom, expected[i][1], 0.005f) << c.down << c.enabled << i;
        }

        EXPECT_EQ (fills[0].fill.gradient->getColour (0).getAlpha(), c.outerTopAlpha);
        // When disabled, the edge gets darker but stays opaque; of these two shapes just the outer
        // one turns half transparent at its top.
        EXPECT_EQ (fills[1].fill.gradient->getColour (0).getAlpha(), 0xff);

        // Unscaled rectangles: outer, edge highlight, face.
        EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 34.0f, 21.0f));
        // The three shapes overlap and are painted in this order. The edge starts at 1, 1 and the
        // face at 2, 2, so one pixel of the edge stays visible at the left and top. The face ends
        // at 34, 21 and the outer shape at 35, 22, which leaves one pixel of the outer shape at
        // the right and bottom.
        EXPECT_EQ (fills[1].pixelPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 32.0f, 20.0f));
        EXPECT_EQ (fills[2].pixelPath().getBounds(), juce::Rectangle<float> (2.0f, 2.0f, 32.0f, 19.0f));
    }
}

TEST_F (ToolbarLookTest, TogglesStayPressedTextButtonsDoNot)
{
    juce::ToggleButton copy ("A > B");
    copy.setSize (36, 22);
    // Both buttons are toggled on and then drawn with the down flag false, so a pressed face can
    // only come from the toggle state.
    copy.setToggleState (true, juce::dontSendNotification);

    juce::TextButton text ("A > B");
    text.setSize (36, 22);
    text.setToggleState (true, juce::dontSendNotification);

    copy.setLookAndFeel (&look);
    text.setLookAndFeel (&look);

    const auto toggleDrawn = RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g)
    {
        look.drawToggleButton (g, copy, false, false);
    });
    const auto textDrawn = RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g)
    {
        // Red has brightness 1.0 and the grey button colour 0.4. The 0.208 expected below is what
        // the grey gave in the brightness table, so the colour passed here must not decide the
        // face.
        look.drawButtonBackground (g, text, juce::Colours::red, false, false);
    });

    EXPECT_NEAR (outerTopBrightness (toggleDrawn), 0.1456f, 0.005f);
    EXPECT_NEAR (outerTopBrightness (textDrawn), 0.208f, 0.005f);

    // White text over a shadow one pixel right and down, 14 × scale.
    const auto white = toggleDrawn.glyphsIn (juce::Colours::white);
    const auto shadow = toggleDrawn.glyphsIn (juce::Colour (0x55000000));
    // The text has five characters but three glyphs are counted, since the two spaces don't show
    // up in the recording.
    ASSERT_EQ (white.size(), 3u);
    ASSERT_EQ (shadow.size(), 3u);
    EXPECT_NEAR (shadow[0].position.x - white[0].position.x, 1.0f, 1.0e-4f);
    EXPECT_NEAR (shadow[0].position.y - white[0].position.y, 1.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (white[0].font.getHeight(), 14.0f);

    for (float scale : scales)
    {
        // Only the scale changes here while the button stays 36 by 22, which shows that the font
        // height follows the scale and not the button's height.
        look.scale = scale;
        const auto drawn = RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g) { look.drawButtonText (g, text, false, false); });
        ASSERT_FALSE (drawn.glyphs().empty());
        EXPECT_FLOAT_EQ (drawn.glyphs()[0].font.getHeight(), 14.0f * scale);
        EXPECT_TRUE (drawn.glyphs()[0].isOnTypeface (SharedFonts::getTypeface (SharedFonts::regular)));
    }
}

TEST_F (ToolbarLookTest, DisabledToggleIsHalfOpaqueAndItsTextDimmedAgain)
{
    juce::ToggleButton copy ("A < B");
    copy.setSize (36, 22);
    copy.setLookAndFeel (&look);

    juce::Image enabledImage, disabledImage;
    // Paints into a real image as well as recording, because the opacity of the finished button
    // shows in the pixels and not in the separate fills.
    RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g) { look.drawToggleButton (g, copy, false, false); }, &enabledImage);
    copy.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (36, 22, [&] (juce::Graphics& g) { look.drawToggleButton (g, copy, false, false); },
                                                   &disabledImage);

    EXPECT_EQ (alphaAt (enabledImage, 18, 18), 0xff);
    // The pixel at 18, 18 lies under all three overlapping shapes, the opaque edge among them.
    // Halving the shapes one by one would leave more than half the opacity there, so 0x80 shows
    // that the finished drawing is faded as a whole.
    EXPECT_NEAR ((int) alphaAt (disabledImage, 18, 18), 0x80, 1);
    // The glyphs are recorded at half alpha before that fade, so the text itself ends at about a
    // quarter of full opacity.
    EXPECT_EQ (disabled.glyphsIn (juce::Colours::white.withAlpha ((juce::uint8) 0x80)).size(), 3u);
    // Fill 2 is the face, the last of the three shapes; 0.128 is half of the enabled 0.256.
    EXPECT_NEAR (stopBrightness (disabled.pathFills()[2]).first, 0.128f, 0.005f);
}

TEST_F (ToolbarLookTest, ComboBoxFaceHandsItsListColourOn)
{
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (214, 22);
    // A colour that differs from the look's own 0xff323232, so the checks below can tell which of
    // the two was used.
    box.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff102030));

    const auto drawn = RecordingRenderer::draw (214, 22, [&] (juce::Graphics& g)
    {
        look.drawComboBox (g, 214, 22, true, 194, 0, 20, 22, box);
    });

    // Raised although the button is down; no arrow, no outline.
    EXPECT_EQ (drawn.pathFills().size(), 3u);
    EXPECT_NEAR (outerTopBrightness (drawn), 0.208f, 0.005f);

    // Drawing the box changes the look itself. drawPopupMenuBackground gets no box, so the colour
    // has to be stored in the look beforehand, and the box must be drawn before its list for the
    // list to match it.
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff102030u);
    const auto list = RecordingRenderer::draw (100, 50, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 100, 50); });
    EXPECT_EQ (list.pathFills()[0].colour().getARGB(), 0xff102030u);

    for (float scale : scales)
    {
        look.scale = scale;
        juce::Label label;
        look.positionComboBoxText (box, label);
        const auto inset = scaledLength (8.5f, scale);
        // The left inset and the width taken off follow the scale. The one pixel kept free above
        // and below does not: 22 - 2 = 20 at each scale.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (inset, 1, 214 - scaledLength (16.5f, scale), 20)) << scale;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f * scale);
        // The font is reported in two ways, set on the label and returned by getLabelFont, and the
        // two have to agree or the text would change size depending on who asks.
        EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 14.0f * scale);
        EXPECT_EQ (look.getLabelFont (label).getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));
    }

    // The box's text is a plain label.
    testsupport::expectPlainComboTextBox (look, box);
}

TEST_F (ToolbarLookTest, ListGroundHasAFaintFrameAndALitTopAndLeftEdge)
{
    // A one-pixel frame in black at alpha 0x33, white lines at alpha 0x33 along the top and
    // down the left side.
    testsupport::expectMenuGround (look, 100, 50, 0xff323232, true, 0x33, true);

    // The scroll arrows: the list's colour fading behind a half-transparent white triangle.
    const auto arrow = RecordingRenderer::draw (100, 20, [&] (juce::Graphics& g) { look.drawPopupMenuUpDownArrow (g, 100, 20, true); });
    // The order matters: the gradient is painted first and the triangle on top of it.
    ASSERT_EQ (arrow.pathFills().size(), 2u);
    ASSERT_TRUE (arrow.pathFills()[0].fill.isGradient());
    EXPECT_EQ (arrow.pathFills()[0].fill.gradient->getColour (0).getARGB(), 0xff323232u);
    EXPECT_EQ (arrow.pathFills()[1].colour().getARGB(), 0x7fffffffu);
}

TEST_F (ToolbarLookTest, ListItemTickArrowAndShortcutAtScaleOneAndAHalf)
{
    look.scale = 1.5f;

    // A row lower than the font would want: the font keeps 14 × scale.
    const auto drawn = RecordingRenderer::draw (300, 20, [&] (juce::Graphics& g)
    {
        // The flags are, in order: separator, active, highlighted, ticked, has a sub-menu. The
        // font is 14 × 1.5 = 21 pixels high in a row of 20.
        look.drawPopupMenuItem (g, { 0, 0, 300, 20 }, false, true, false, true, true, "Factory 1", "F1", nullptr, nullptr);
    });

    const auto fills = drawn.fillsIn (juce::Colours::white);
    // Just the tick and the arrow are white paths, in that order; the text is recorded as glyphs
    // and isn't counted here.
    ASSERT_EQ (fills.size(), 2u);

    // The tick in the icon column (18 × 5 / 4 = 22 wide) inset by int (4.5 × 1.5) = 6.
    const juce::Rectangle<float> iconArea (7.0f, 7.0f, 10.0f, 6.0f);
    const auto tick = fills[0].pixelPath().getBounds();
    EXPECT_TRUE (iconArea.expanded (0.01f).contains (tick)) << tick.toString();

    // The sub-menu arrow at the right end of the row, int (0.6 × ascent) wide.
    const auto arrowWidth = (int) (0.6f * SharedFonts::getRegular (21.0f).getAscent());
    const auto arrowLeft = (float) (299 - arrowWidth);
    // Two points at half the row's height, one pixel either side of the expected left edge, pin
    // that edge down without knowing the arrow's exact outline.
    EXPECT_TRUE (fills[1].covers ({ arrowLeft + 1.0f, 10.0f }));
    EXPECT_FALSE (fills[1].covers ({ arrowLeft - 1.0f, 10.0f }));

    const auto glyphs = drawn.glyphsIn (juce::Colours::white);
    // "Factory 1" gives eight glyphs without its space and "F1" gives two.
    ASSERT_EQ (glyphs.size(), 8u + 2u);
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 21.0f);
    // Text starts where the icon column ends: 1 + 22 = 23.
    EXPECT_FLOAT_EQ (glyphs[0].position.x, 23.0f);

    // The shortcut in Regular 11 × scale, right-aligned int (3.5 × 1.5) = 5 short of the arrow.
    const auto& last = glyphs.back();
    // The comparison takes a glyph's number to be its character code.
    EXPECT_EQ (last.glyphNumber, (int) '1');
    EXPECT_FLOAT_EQ (last.font.getHeight(), 16.5f);
    EXPECT_TRUE (last.isOnTypeface (SharedFonts::getTypeface (SharedFonts::regular)));
    // A glyph's position is its left end, so the width of "1" is added to reach the right end of
    // the shortcut.
    EXPECT_NEAR (last.position.x + last.font.getStringWidthFloat ("1"), arrowLeft - 5.0f, 0.05f);
}

TEST_F (ToolbarLookTest, ListRowsFollowTheScaleNotTheMenu)
{
    // Rows that differ only in standardHeight expect the same height: 21 at scale 1 with either 0
    // or 16, and 32 at scale 1.5. The height offered by the menu must therefore have no effect.
    struct Case { float scale; int standardHeight; bool separator; int height; };
    const Case cases[] = {
        { 1.0f, 0, false, 21 }, { 1.25f, 0, false, 26 }, { 1.5f, 0, false, 32 },
        { 1.0f, 16, false, 21 }, { 1.5f, 16, false, 32 },
        { 1.25f, 0, true, 10 }, { 1.0f, 16, true, 8 },
    };

    for (const auto& c : cases)
    {
        look.scale = c.scale;
        // Both are filled in by reference. They start at 0, which no case expects, so a value left
        // unset fails.
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Factory 1", c.separator, c.standardHeight, w, h);
        EXPECT_EQ (h, c.height) << c.scale << " " << c.standardHeight;

        // A separator asks for a fixed 50. A text row takes its text width, rounded up so that the
        // text isn't cut, plus one row height at each end: at scale 1 that adds 2 × 21 = 42.
        const auto width = c.separator ? 50 : (int) std::ceil (SharedFonts::getRegular (14.0f * c.scale).getStringWidthFloat ("Factory 1")) + 2 * c.height;
        EXPECT_EQ (w, width) << c.scale;
    }
}

TEST_F (ToolbarLookTest, ListItemsAndSeparators)
{
    for (float scale : scales)
    {
        look.scale = scale;
        const auto inset = (float) scaledLength (15.5f, scale);

        const auto separator = RecordingRenderer::draw (200, 10, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });

        const auto fills = separator.pathFills();
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_EQ (fills[0].colour().getARGB(), 0x33000000u);
        // The dark line is one pixel high, from 4 to 5 in a row of 10, and stops short of both
        // ends by the same scaled inset. The faint white fill comes after it.
        EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (inset, 4.0f, 200.0f - 2.0f * inset, 1.0f));
        EXPECT_EQ (fills[1].colour().getARGB(), 0x22ffffffu);
    }

    look.scale = 1.0f;

    // Highlighted though inactive: the bar, and the text at opacity 0.3.
    const auto inactive = RecordingRenderer::draw (200, 21, [&] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 200, 21 }, false, false, true, false, false, "User 3", {}, nullptr, nullptr);
    });
    ASSERT_FALSE (inactive.pathFills().empty());
    // The same value as the look's highlighted background colour. Being inactive dims the text but
    // leaves the bar at full strength.
    EXPECT_EQ (inactive.pathFills()[0].colour().getARGB(), 0x99222222u);
    EXPECT_EQ (inactive.glyphsIn (juce::Colours::white.withAlpha (0.3f)).size(), 5u);
    // The inner height is 21 - 2 = 19, the icon column is 19 × 5 / 4 = 23 wide after truncation,
    // and it starts at 1, so the text begins at 24.
    EXPECT_FLOAT_EQ (inactive.glyphs()[0].position.x, 24.0f);

    // An icon wins over the tick.
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (juce::Colours::red);

    const auto withIcon = RecordingRenderer::draw (200, 21, [&] (juce::Graphics& g)
    {
        look.drawPopupMenuItem (g, { 0, 0, 200, 21 }, false, true, false, true, false, "Factory 1", {}, &icon, nullptr);
    });
    const auto iconFills = withIcon.fillsIn (juce::Colours::red);
    ASSERT_EQ (iconFills.size(), 1u);
    // The column of 23 by 19 starts at 1, 1 and loses int (4.5) = 4 on each side, which gives 5,
    // 5, 15, 11. The 10 by 10 square has to stay inside it.
    EXPECT_TRUE (juce::Rectangle<float> (5.0f, 5.0f, 15.0f, 11.0f).expanded (0.01f).contains (iconFills[0].pixelPath().getBounds()));
    // The item is passed as ticked, so a tick drawn beside the icon would show up here as a white
    // path.
    EXPECT_TRUE (withIcon.fillsIn (juce::Colours::white).empty());
}

TEST_F (ToolbarLookTest, LabelDrawsTwiceInOnePlace)
{
    juce::Label label ({}, "Factory 1");
    label.setLookAndFeel (&look);
    label.setSize (180, 20);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x11223344));

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);
        const auto drawn = RecordingRenderer::draw (180, 20, [&] (juce::Graphics& g) { look.drawLabel (g, label); });

        // Disabling halves both passes: the dark one goes from 85 to 42, truncated, and the white
        // one from 0xff to 0x80.
        const auto dark = drawn.glyphsIn (juce::Colours::black.withAlpha ((juce::uint8) (enabled ? 85 : 42)));
        const auto text = drawn.glyphsIn (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 0xff : 0x80)));
        ASSERT_EQ (dark.size(), 8u) << enabled;
        ASSERT_EQ (text.size(), 8u) << enabled;
        // The dark pass lies exactly under the text, unlike the button texts, whose shadow is one
        // pixel to the right and down.
        EXPECT_EQ (dark[0].position, text[0].position);
        // The background is painted first and keeps its own alpha whether or not the label is
        // enabled.
        EXPECT_EQ (drawn.pathFills()[0].colour().getARGB(), 0x11223344u);
    }
}

TEST_F (ToolbarLookTest, TooltipsOpenBelowRightOfTheMouse)
{
    const juce::String tip ("Copy the settings of state A into state B; the undo history keeps the old state B.");

    for (float scale : scales)
    {
        look.scale = scale;
        const auto layout = look.layoutTooltipText (tip, juce::Colours::black);
        // An upper limit and not an exact width, because where the lines break depends on the
        // font.
        EXPECT_LE (layout.getWidth(), (float) scaledLength (360.5f, scale));
        EXPECT_FLOAT_EQ (layout.getLine (0).runs[0]->font.getHeight(), 13.0f * scale);

        // Near the screen's corner the tip still extends right and down.
        const juce::Point<int> mouse (1900, 1070);
        const auto bounds = look.getTooltipBounds (tip, mouse, { 0, 0, 1920, 1080 });
        const auto offset = scaledLength (10.5f, scale);
        // The mouse is 20 pixels from the right edge and 10 from the bottom, so the expected
        // bounds run off the screen area. Moving the tip back inside or flipping it to the other
        // side of the mouse would fail here. The layout's size is cut to whole pixels before the
        // scaled padding is added.
        EXPECT_EQ (bounds, juce::Rectangle<int> (mouse.x + offset, mouse.y + offset,
                                                 (int) layout.getWidth() + scaledLength (16.5f, scale),
                                                 (int) layout.getHeight() + scaledLength (8.5f, scale))) << scale;
    }

    const auto drawn = RecordingRenderer::draw (200, 60, [&] (juce::Graphics& g) { look.drawTooltip (g, "Undo", 200, 60); });
    EXPECT_EQ (drawn.pathFills()[0].colour().getARGB(), 0xffffffffu);
    EXPECT_EQ (drawn.glyphsIn (juce::Colours::black).size(), 4u);
}

TEST_F (ToolbarLookTest, TickBoxesAndUnfocusedEditors)
{
    juce::ToggleButton toggle;
    const auto tick = RecordingRenderer::draw (20, 20, [&] (juce::Graphics& g)
    {
        look.drawTickBox (g, toggle, 0, 0, 20, 20, true, true, true, true);
    });
    // Nothing may be painted even though the box is passed as ticked, enabled, highlighted and
    // down.
    EXPECT_TRUE (tick.events.empty());

    juce::TextEditor editor;
    editor.setSize (100, 20);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff203040));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ff00));

    const auto background = RecordingRenderer::draw (100, 20, [&] (juce::Graphics& g) { look.fillTextEditorBackground (g, 100, 20, editor); });
    ASSERT_EQ (background.pathFills().size(), 1u);
    EXPECT_EQ (background.pathFills()[0].colour().getARGB(), 0xff203040u);
    EXPECT_FALSE (background.pathFills()[0].covers ({ 0.2f, 0.2f }));    // rounded

    // Not focused: a one-pixel outline and a bevel three deep (four strips per step).
    const auto outline = RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g) { look.drawTextEditorOutline (g, 100, 20, editor); });
    const auto fills = outline.pathFills();
    // One outline plus three bevel steps of four strips makes 13 fills.
    ASSERT_EQ (fills.size(), 1u + 4u * 3u);
    EXPECT_EQ (fills[0].colour().getARGB(), 0xff00ff00u);
    // The two points lie in the first and second pixel column at half the height, so together they
    // show that the outline is one pixel thick.
    EXPECT_TRUE (fills[0].covers ({ 0.5f, 10.0f }));
    EXPECT_FALSE (fills[0].covers ({ 1.5f, 10.0f }));

    editor.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g) { look.drawTextEditorOutline (g, 100, 20, editor); });
    // A disabled editor gets neither outline nor bevel.
    EXPECT_TRUE (disabled.events.empty());
}

//==============================================================================
TEST (ToolbarSymbolLook, GlyphHeightsByText)
{
    // Heights are given at scale 1. The match is on the whole text: one left arrow gives 10, but
    // two in a row fall back to 12.4, as does an ordinary letter.
    struct Case { juce::String text; float height; };
    const Case cases[] = {
        { makeIconText (IconGlyph::arrowLeft), 10.0f }, { makeIconText (IconGlyph::arrowRight), 10.0f },
        { makeIconText (IconGlyph::arrowUp), 10.0f },   { makeIconText (IconGlyph::arrowDown), 10.0f },
        { makeIconText (IconGlyph::caretUp), 10.0f },   { makeIconText (IconGlyph::caretDown), 10.0f },
        { makeIconText (IconGlyph::heart), 10.0f },     { makeIconText (0xf27e), 13.0f },
        { makeIconText (IconGlyph::question), 12.4f },  { makeIconText (IconGlyph::cog), 12.4f },
        { makeIconText (IconGlyph::arrowLeft) + makeIconText (IconGlyph::arrowLeft), 12.4f },
        { "A", 12.4f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LookAndFeelToolbarSymbol::getGlyphDesignHeight (c.text), c.height) << c.text;
}

TEST (ToolbarSymbolLook, ToggleGlyphsOnTheRaisedFace)
{
    // Declared before the buttons so that it is destroyed after them, since they are given this
    // look.
    LookAndFeelToolbarSymbol look;

    juce::ToggleButton undo (makeIconText (IconGlyph::arrowLeft));
    juce::ToggleButton help (makeIconText (IconGlyph::question));
    help.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffa500));
    undo.setLookAndFeel (&look);
    help.setLookAndFeel (&look);

    for (float scale : scales)
    {
        look.scale = scale;
        // Adding 0.5 before the floor rounds to the nearest pixel: at scale 1.25 the width is 30
        // and the height 27.5 becomes 28.
        const auto w = (int) std::floor (24.0f * scale + 0.5f);
        const auto h = (int) std::floor (22.0f * scale + 0.5f);
        undo.setSize (w, h);
        help.setSize (w, h);

        for (auto* button : { &undo, &help })
        {
            const auto drawn = RecordingRenderer::draw (w, h, [&] (juce::Graphics& g) { look.drawToggleButton (g, *button, false, false); });
            const auto glyphs = drawn.glyphsIn (juce::Colours::white);
            const auto shadows = drawn.glyphsIn (juce::Colour (0x99000000));
            ASSERT_EQ (glyphs.size(), 1u);
            ASSERT_EQ (shadows.size(), 1u);
            // The two buttons share one look and one size, so the difference in height comes from
            // the glyph alone: at scale 1.5 the arrow is 15 high and the question mark 18.6.
            EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), (button == &undo ? 10.0f : 12.4f) * scale);
            EXPECT_EQ (glyphs[0].font.getTypefacePtr(), getIconTypeface());
            EXPECT_NEAR (shadows[0].position.x - glyphs[0].position.x, 1.0f, 1.0e-4f);
            EXPECT_NEAR (shadows[0].position.y - glyphs[0].position.y, 1.0f, 1.0e-4f);
        }
    }

    // The help mode on: raised face, orange glyph; held down: pressed face.
    help.setToggleState (true, juce::dontSendNotification);
    // The loop has left the scale at 1.5 and the buttons at 36 by 33, which is why the drawing
    // area has that size from here on.
    const auto on = RecordingRenderer::draw (36, 33, [&] (juce::Graphics& g) { look.drawToggleButton (g, help, false, false); });
    // The same toggle state gives a pressed face in the plain toolbar look. Here it changes only
    // the glyph's colour, and the down flag is what presses the face.
    EXPECT_NEAR (outerTopBrightness (on), 0.208f, 0.005f);
    EXPECT_EQ (on.glyphsIn (juce::Colour (0xffffa500)).size(), 1u);

    const auto held = RecordingRenderer::draw (36, 33, [&] (juce::Graphics& g) { look.drawToggleButton (g, help, true, true); });
    EXPECT_NEAR (outerTopBrightness (held), 0.1456f, 0.005f);

    // Disabled undo: half-bright face, glyph alpha halved (the whole at half opacity).
    undo.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (36, 33, [&] (juce::Graphics& g) { look.drawToggleButton (g, undo, false, false); });
    EXPECT_EQ (disabled.glyphsIn (juce::Colours::white.withAlpha ((juce::uint8) 0x80)).size(), 1u);
    EXPECT_NEAR (stopBrightness (disabled.pathFills()[2]).first, 0.128f, 0.005f);

    // There is no fixture here to do it, so the test releases the shared fonts itself.
    SharedFonts::releaseInstance();
}

TEST (ToolbarSymbolLook, TextButtonGlyphStates)
{
    LookAndFeelToolbarSymbol look;
    juce::TextButton button (makeIconText (IconGlyph::cog));
    button.setSize (30, 30);
    // Half transparent on purpose, to show below whether the colour's own alpha survives.
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0x80ff0000));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));

    const auto draw = [&] (bool highlighted, bool down)
    {
        return RecordingRenderer::draw (30, 30, [&] (juce::Graphics& g) { look.drawButtonText (g, button, highlighted, down); });
    };

    const auto idle = draw (false, false);
    ASSERT_EQ (idle.glyphs().size(), 2u);
    EXPECT_EQ (idle.glyphs()[0].colour().getARGB(), 0x26000000u);
    // The shadow comes first and the glyph second. Idle, the glyph has the off colour at alpha
    // 0x59, about 0.35 of full opacity.
    EXPECT_EQ (idle.glyphs()[1].colour().getARGB(), 0x5900ff00u);
    EXPECT_FLOAT_EQ (idle.glyphs()[1].font.getHeight(), 15.0f);     // min (0.5 × 30, 18)

    const auto hovered = draw (true, false);
    // Hovering drops the shadow, so a single glyph is left, and raises its alpha to 0xe6, about
    // 0.9.
    ASSERT_EQ (hovered.glyphs().size(), 1u);
    EXPECT_EQ (hovered.glyphs()[0].colour().getARGB(), 0xe600ff00u);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = draw (false, false);
    ASSERT_EQ (on.glyphs().size(), 1u);
    // The colour was set with alpha 0x80 but is drawn fully opaque, so the look replaces the alpha
    // when the button is on.
    EXPECT_EQ (on.glyphs()[0].colour().getARGB(), 0xffff0000u);

    // Held down the glyph sinks by int (1.5 × scale).
    for (float scale : scales)
    {
        look.scale = scale;
        const auto up = draw (false, false);
        const auto down = draw (false, true);
        // The button is still toggled on, a state drawn without a shadow, so index 0 is the glyph
        // itself in both drawings.
        EXPECT_NEAR (down.glyphs()[0].position.y - up.glyphs()[0].position.y, (float) scaledLength (1.5f, scale), 1.0e-4f) << scale;
    }

    SharedFonts::releaseInstance();
}

//==============================================================================
TEST (StateButtonLooks, LetterPassesAtTheThreeScales)
{
    // d is how far each letter is moved from the button's centre, and yIndent is the space kept
    // above and below. The indent stays at 4 while the scale grows.
    struct Case { float scale; int d; int yIndent; };
    const Case cases[] = { { 1.0f, 5, 4 }, { 1.25f, 6, 4 }, { 1.5f, 8, 4 } };

    for (const auto& c : cases)
    {
        const auto w = (int) std::floor (36.0f * c.scale + 0.5f);
        const auto h = (int) std::floor (22.0f * c.scale + 0.5f);

        for (bool brightA : { true, false })
        {
            const auto passes = getStateLetterPasses (brightA, w, h, c.scale, true);
            // The order is A's shadow, A, B's shadow, B. At scale 1 the letter areas start at -4
            // and 6 and are 34 wide, so their middles are 13 and 23, five either side of the
            // centre at 18. B's shadow is one pixel right and down. A's shadow moves right only
            // when A is the bright letter, and otherwise just down.
            const juce::Rectangle<int> expected[] = {
                { brightA ? 2 - c.d : 1 - c.d, c.yIndent + 1, w - 2, h - 2 * c.yIndent },
                { 1 - c.d, c.yIndent, w - 2, h - 2 * c.yIndent },
                { c.d + 2, c.yIndent + 1, w - 2, h - 2 * c.yIndent },
                { c.d + 1, c.yIndent, w - 2, h - 2 * c.yIndent },
            };

            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (passes[(size_t) i].area, expected[i]) << c.scale << brightA << i;

            EXPECT_EQ (passes[0].letter, "A");
            EXPECT_EQ (passes[3].letter, "B");
            EXPECT_EQ (passes[0].colour.getARGB(), 0x55000000u);
            EXPECT_EQ (passes[1].colour.getARGB(), brightA ? 0xffffffffu : 0x7fffffffu);
            EXPECT_EQ (passes[3].colour.getARGB(), brightA ? 0x7fffffffu : 0xffffffffu);
        }
    }

    const auto disabled = getStateLetterPasses (true, 36, 22, 1.0f, false);
    // Disabling halves the alpha of both letters, bright from 0xff to 0x80 and dim from 0x7f to
    // 0x40, so they can still be told apart.
    EXPECT_EQ (disabled[1].colour.getARGB(), 0x80ffffffu);
    EXPECT_EQ (disabled[3].colour.getARGB(), 0x40ffffffu);
}

TEST (StateButtonLooks, LettersCentredEitherSideOfTheButtonCentre)
{
    LookAndFeelToolbarAB stateA;
    LookAndFeelToolbarBA stateB;

    juce::ToggleButton button;
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);     // not used
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff666666));
    button.setToggleState (true, juce::dontSendNotification);

    struct Case { float scale; int w, h, d; };
    const Case cases[] = { { 1.0f, 36, 22, 5 }, { 1.5f, 54, 33, 8 } };

    for (const auto& c : cases)
    {
        button.setSize (c.w, c.h);

        // The braces need a single element type, hence the casts. Drawing through the base pointer
        // also shows that each subclass's own letters are reached that way.
        for (LookAndFeelToolbar* look : { (LookAndFeelToolbar*) &stateA, (LookAndFeelToolbar*) &stateB })
        {
            look->scale = c.scale;
            const auto drawn = RecordingRenderer::draw (c.w, c.h, [&] (juce::Graphics& g) { look->drawToggleButton (g, button, false, false); });

            // Toggled on but not pressed: raised.
            EXPECT_NEAR (outerTopBrightness (drawn), 0.208f, 0.005f);

            const auto bright = drawn.glyphsIn (juce::Colours::white);
            const auto dim = drawn.glyphsIn (juce::Colours::white.withAlpha ((juce::uint8) 0x7f));
            ASSERT_EQ (bright.size(), 1u);
            ASSERT_EQ (dim.size(), 1u);

            const auto centreOf = [] (const Recording::Event& glyph)
            {
                // A recorded position is the glyph's left end, so half the letter's width is added
                // to compare centres.
                return glyph.position.x + glyph.font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) glyph.glyphNumber)) / 2.0f;
            };

            // Which letter is bright depends on the look: A with stateA and B with stateB. The
            // glyph numbers below confirm the choice before the positions are compared.
            const auto a = look == &stateA ? bright[0] : dim[0];
            const auto b = look == &stateA ? dim[0] : bright[0];
            EXPECT_EQ (a.glyphNumber, (int) 'A');
            EXPECT_EQ (b.glyphNumber, (int) 'B');
            // At scale 1.5 the centre is 54 / 2 = 27, which puts A at 27 - 8 = 19 and B at 35.
            EXPECT_NEAR (centreOf (a), (float) c.w / 2.0f - (float) c.d, 0.01f) << c.scale;
            EXPECT_NEAR (centreOf (b), (float) c.w / 2.0f + (float) c.d, 0.01f) << c.scale;
            EXPECT_FLOAT_EQ (a.font.getHeight(), 14.0f * c.scale);
        }
    }

    SharedFonts::releaseInstance();
}
