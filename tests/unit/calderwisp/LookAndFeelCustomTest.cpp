/*
 * Checks the custom look's colours, fonts, sizes, layouts and drawing. Measurements are read
 * straight from the look after setting its scale, while drawing goes through a RecordingRenderer
 * that keeps glyphs and path fills as events, so tests can compare colour, font and position
 * instead of pixels. Where the look should behave as JUCE does, the result is compared with JUCE's
 * own. Typefaces come from SharedFonts, which is released after each test, and a component that
 * was given the look has it removed again before the test ends.
 */
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookAndFeelCustom.h"
#include "kestrune/lookandfeel/LookAndFeelCustomSymbol.h"
#include "kestrune/lookandfeel/LookAndFeelGRSlider.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "kestrune/lookandfeel/ThemePalette.h"
#include "support/LookChecks.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Gives each test a fresh look, so a scale set in one test does not carry over to the next.
    class ProductLookTest : public ::testing::Test
    {
    protected:
        // Runs after the test's local fonts and components are gone, but before the look itself is
        // destroyed.
        void TearDown() override   { SharedFonts::releaseInstance(); }

        LookAndFeelCustom look;
    };

    // Picks glyphs by exact colour, which is how a text and its shadow are told apart although
    // both draw the same letters.
    std::vector<Recording::Event> glyphsIn (const Recording& r, juce::Colour colour)
    {
        return r.select ([colour] (const Recording::Event& e)
                         { return e.kind == Recording::Kind::glyph && e.colour() == colour; });
    }
}

TEST_F (ProductLookTest, ColourTableFromThePalette)
{
    // Colours are compared as packed ARGB numbers, so a difference of one step in any channel,
    // alpha included, fails.
    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { juce::TextButton::textColourOnId,            0xe6ffffff },   // white × 0.9, 229.5 rounded to even
        { juce::TextButton::buttonOnColourId,          ThemePalette::get (17).getARGB() },
        { juce::PopupMenu::backgroundColourId,         0xff36383a },
        { juce::ComboBox::outlineColourId,             0xb2808080 },
        { juce::Slider::textBoxOutlineColourId,        0xb2808080 },
        { juce::Label::textWhenEditingColourId,        0xffffffff },
        { juce::Label::backgroundColourId,             0xff141414 },
        { juce::Slider::rotarySliderFillColourId,      0xff4b8699 },
        { juce::HyperlinkButton::textColourId,         0xcc1111ee },   // a common value
        { juce::ResizableWindow::backgroundColourId,   0xff777777 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // Compared with each other rather than with a number: a combo box's button has to match a text
    // button, whatever that colour is.
    EXPECT_EQ (look.findColour (juce::ComboBox::buttonColourId), look.findColour (juce::TextButton::buttonColourId));
    // Pins the number of entries, so adding or removing one means updating this count as well.
    EXPECT_EQ (LookAndFeelCustom::getColourTable().size(), 98u);

    // Ids the table does not name keep JUCE's own values.
    const juce::LookAndFeel_V4 juceDefault;
    // A plain LookAndFeel_V4 serves as the reference, so the test does not depend on the actual
    // value of JUCE's default.
    EXPECT_EQ (look.findColour (juce::ToggleButton::tickColourId), juceDefault.findColour (juce::ToggleButton::tickColourId));

    // The subclasses share the table.
    const LookAndFeelGRSlider centreLook;
    const LookAndFeelCustomSymbol symbolLook;
    EXPECT_EQ (centreLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff36383au);
    EXPECT_EQ (symbolLook.findColour (juce::TextButton::textColourOnId).getARGB(), 0xe6ffffffu);
}

TEST_F (ProductLookTest, EveryFontResolvesToOpenSansAndNoShadowsAreMade)
{
    // A named italic face and a font with just a height both end up at the regular typeface: name
    // and style are ignored here.
    for (const auto& font : { juce::Font ("Arial", 12.0f, juce::Font::italic), juce::Font (30.0f) })
        EXPECT_EQ (look.getTypefaceForFont (font), SharedFonts::getTypeface (SharedFonts::regular));

    juce::Component window;
    EXPECT_EQ (look.createDropShadowerForComponent (window), nullptr);
}

TEST_F (ProductLookTest, ScaledSizes)
{
    struct Case { float scale; int thumbRadius; int separatorWidth; int separatorHeight; int itemHeight; };
    // Halves round up in the separator sizes: 50 × 1.25 = 62.5 gives 63 and 10 × 1.25 = 12.5 gives
    // 13. The item height is 17 × 1.5 × scale, so 25.5 gives 26, 31.875 gives 32 and 38.25 gives
    // 38.
    const Case cases[] = { { 1.0f, 8, 50, 10, 26 }, { 1.25f, 10, 63, 13, 32 }, { 1.5f, 12, 75, 15, 38 } };

    juce::Slider slider;

    for (const auto& c : cases)
    {
        look.scale = c.scale;
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.thumbRadius) << c.scale;

        int w = 0, h = 0;
        // A standard height of 0 means none is given, so the separator takes its own scaled size.
        look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, c.separatorWidth) << c.scale;
        EXPECT_EQ (h, c.separatorHeight) << c.scale;

        // With a standard height the separator is half of it, 24 / 2 = 12, and the scale no longer
        // matters.
        look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
        EXPECT_EQ (h, 12) << c.scale;

        // Measured in Bold 17 × scale, 1.5 lines high.
        look.getIdealPopupMenuItemSize ("Linear", false, 24, w, h);
        // The standard height of 24 does not limit a text item, which is already 26 high at scale
        // 1 and 38 at scale 1.5.
        EXPECT_EQ (h, c.itemHeight) << c.scale;
        const auto textWidth = SharedFonts::getBold (17.0f * c.scale).getStringWidthFloat ("Linear");
        // The text width is rounded up so the last letter is not cut, and one item height is added
        // for each side.
        EXPECT_EQ (w, (int) std::ceil (textWidth) + 2 * c.itemHeight) << c.scale;
    }
}

TEST_F (ProductLookTest, SliderLayouts)
{
    struct Case
    {
        juce::Slider::SliderStyle style; juce::Slider::TextEntryBoxPosition position;
        int width, height, boxWidth, boxHeight;
        juce::Rectangle<int> textBox, sliderArea;
    };

    // A box below a knob lies over the knob's area, which keeps the full 80 by 100; a box above
    // takes its 20 pixels away. A requested width of 90 shrinks to 64 and is centred at (80 − 64)
    // / 2 = 8. Linear sliders lose the box and then a thumb radius of 8 at both ends of their
    // travel: 200 − 50 − 16 = 134, starting at 58. A bar ignores the requested position and size:
    // the text box covers it all, and the slider area is inset by 1.
    const Case cases[] = {
        { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow, 80, 100, 60, 20, { 10, 47, 60, 20 }, { 0, 0, 80, 100 } },
        { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow, 80, 100, 90, 20, { 8, 47, 64, 20 }, { 0, 0, 80, 100 } },
        { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxAbove, 80, 100, 60, 20, { 10, 0, 60, 20 }, { 0, 20, 80, 80 } },
        { juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, 200, 40, 50, 20, { 0, 11, 50, 20 }, { 58, 0, 134, 40 } },
        { juce::Slider::LinearVertical, juce::Slider::TextBoxRight, 100, 200, 40, 20, { 60, 106, 40, 20 }, { 0, 8, 60, 184 } },
        { juce::Slider::LinearBar, juce::Slider::TextBoxBelow, 120, 30, 60, 20, { 0, 0, 120, 30 }, { 1, 1, 118, 28 } },
        { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, 80, 100, 60, 20, { 0, 0, 0, 0 }, { 0, 0, 80, 100 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (c.style);
        slider.setTextBoxStyle (c.position, false, c.boxWidth, c.boxHeight);
        slider.setSize (c.width, c.height);

        // The layout is read back from the slider's style, text box settings and size, so all of
        // these have to be set first.
        const auto layout = look.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.style << " " << c.position << " " << c.boxWidth;
        EXPECT_EQ (layout.sliderBounds, c.sliderArea) << c.style << " " << c.position << " " << c.boxWidth;

        // The slider does not own the look, so it lets go of it before it is destroyed.
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (ProductLookTest, SliderTextBoxColoursAndSize)
{
    look.scale = 1.25f;

    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    bar.setLookAndFeel (&look);
    knob.setLookAndFeel (&look);

    // The look hands over a new label that the caller has to delete, hence the unique_ptr.
    const std::unique_ptr<juce::Label> barBox (look.createSliderTextBox (bar));
    const std::unique_ptr<juce::Label> knobBox (look.createSliderTextBox (knob));

    // A bar's text box covers the whole bar, so its label ground is fully transparent and the
    // editor's ground partly so. The knob's box below uses the opaque label ground from the colour
    // table.
    EXPECT_EQ (barBox->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0xb2);
    EXPECT_EQ (barBox->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (knobBox->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff141414u);
    EXPECT_EQ (knobBox->findColour (juce::Label::backgroundWhenEditingColourId), ThemePalette::get (9));
    EXPECT_EQ (knobBox->findColour (juce::TextEditor::highlightedTextColourId), ThemePalette::get (0));
    EXPECT_EQ (knobBox->getWidth(), 80);
    EXPECT_EQ (knobBox->getHeight(), 25);
    // 16 × 1.25 = 20, the same base height as the menu and combo box fonts.
    EXPECT_FLOAT_EQ (knobBox->getFont().getHeight(), 20.0f);
    EXPECT_EQ (knobBox->getJustificationType(), juce::Justification::centred);

    bar.setLookAndFeel (nullptr);
    knob.setLookAndFeel (nullptr);
}

TEST_F (ProductLookTest, ButtonTextAtScaleOneAndAHalf)
{
    look.scale = 1.5f;
    juce::TextButton button ("Bypass");
    button.setSize (100, 40);

    // The button was never given this look, so the colour comes from the button's own lookup. The
    // drawing has to use that same lookup for the glyphs to be found below.
    const auto mainText = button.findColour (juce::TextButton::textColourOffId);

    // Each call uses a new renderer, so the two recordings hold one drawing each and can be
    // compared glyph by glyph.
    const auto draw = [&] (bool down)
    {
        RecordingRenderer renderer (100, 40);
        juce::Graphics g (renderer);
        look.drawButtonText (g, button, false, down);
        return renderer.recording;
    };

    const auto up = draw (false);
    const auto down = draw (true);

    const auto upText = glyphsIn (up, mainText);
    const auto downText = glyphsIn (down, mainText);
    const auto upShadow = glyphsIn (up, juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    const auto downShadow = glyphsIn (down, juce::Colours::black.withAlpha ((juce::uint8) 0x4c));

    // One glyph event per letter of "Bypass". These checks stop the test before the indexing below
    // could run past an empty list.
    ASSERT_EQ (upText.size(), 6u);
    ASSERT_EQ (downText.size(), 6u);
    ASSERT_EQ (upShadow.size(), 6u);
    ASSERT_EQ (downShadow.size(), 6u);

    // 15 × 1.5 = 22.5, not rounded to a whole pixel.
    EXPECT_FLOAT_EQ (upText[0].font.getHeight(), 22.5f);
    EXPECT_EQ (upText[0].font.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::bold));

    // Down moves the text by int (2.5 × 1.5) − int (1.5 × 1.5) = 1; the shadow sits one pixel off.
    EXPECT_FLOAT_EQ (downText[0].position.y - upText[0].position.y, 1.0f);
    EXPECT_FLOAT_EQ (upShadow[0].position.y - upText[0].position.y, 1.0f);
    EXPECT_FLOAT_EQ (upShadow[0].position.x - upText[0].position.x, 1.0f);

    // Centred in a text area 9 pixels shorter than the button, starting 2 down.
    const auto font = upText[0].font;
    // A glyph's position is its baseline. Taking off the ascent gives the top of the line, and
    // half the font height then gives its middle: 2 + 31 / 2 = 17.5.
    EXPECT_NEAR (upText[0].position.y - font.getAscent() + font.getHeight() * 0.5f, 2.0f + 31.0f * 0.5f, 0.01f);
}

TEST_F (ProductLookTest, ToggleBoxesGlyphsAndTexts)
{
    const auto drawToggle = [this] (juce::ToggleButton& button)
    {
        RecordingRenderer renderer (200, 18);
        juce::Graphics g (renderer);
        look.drawToggleButton (g, button, false, false);
        return renderer.recording;
    };

    juce::ToggleButton plain, radio;
    plain.setSize (120, 18);
    radio.setSize (120, 18);
    // Any group id other than zero makes this a radio button to JUCE, and that alone separates it
    // from the plain toggle.
    radio.setRadioGroupId (3);
    plain.setToggleState (true, juce::dontSendNotification);
    radio.setToggleState (true, juce::dontSendNotification);

    const auto plainDrawn = drawToggle (plain);
    const auto radioDrawn = drawToggle (radio);

    // The box only: a rounded square for a toggle, a circle for a radio button.
    ASSERT_EQ (plainDrawn.pathFills().size(), 1u);
    ASSERT_EQ (radioDrawn.pathFills().size(), 1u);
    EXPECT_TRUE (plainDrawn.pathFills()[0].covers ({ 2.5f, 2.5f }));
    // The point (2.5, 2.5) is about 9.2 pixels from the centre at (9, 9), outside a circle that
    // fits the 18 pixel height, yet still inside the rounded square.
    EXPECT_FALSE (radioDrawn.pathFills()[0].covers ({ 2.5f, 2.5f }));
    EXPECT_TRUE (radioDrawn.pathFills()[0].covers ({ 9.0f, 9.0f }));
    EXPECT_EQ (plainDrawn.pathFills()[0].colour().getAlpha(), 0x66);

    // These buttons have no text, so the one glyph is the mark itself: a tick at 0.42 of the
    // height, 7.56, and for the radio button a dot at 0.28, 5.04.
    ASSERT_EQ (plainDrawn.glyphs().size(), 1u);
    EXPECT_EQ (plainDrawn.glyphs()[0].glyphNumber, (int) IconGlyph::ok);
    EXPECT_EQ (plainDrawn.glyphs()[0].font.getTypefacePtr(), getIconTypeface());
    EXPECT_FLOAT_EQ (plainDrawn.glyphs()[0].font.getHeight(), 18.0f * 0.42f);
    ASSERT_EQ (radioDrawn.glyphs().size(), 1u);
    EXPECT_EQ (radioDrawn.glyphs()[0].glyphNumber, (int) IconGlyph::circle);
    EXPECT_FLOAT_EQ (radioDrawn.glyphs()[0].font.getHeight(), 18.0f * 0.28f);

    // A text follows the box in SemiBold 16; an untoggled button has no glyph.
    juce::ToggleButton withText ("Dynamic");
    withText.setSize (120, 18);
    const auto textDrawn = drawToggle (withText);
    // An exact match also shows that no icon glyph was drawn before or after the letters.
    EXPECT_EQ (textDrawn.glyphText(), "Dynamic");
    EXPECT_EQ (textDrawn.glyphs()[0].font.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::semiBold));
    EXPECT_FLOAT_EQ (textDrawn.glyphs()[0].position.x, 24.0f);
}

TEST_F (ProductLookTest, NoTickBoxAndJucesOwnToggleWidth)
{
    juce::ToggleButton toggle ("Dynamic");
    toggle.setBounds (5, 6, 10, 20);

    const auto tick = RecordingRenderer::draw (20, 20, [&] (juce::Graphics& g)
    {
        // Ticked and enabled are both true, so an empty recording means the function draws nothing
        // even when there is a tick to show.
        look.drawTickBox (g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, true, true, true, false);
    });
    EXPECT_TRUE (tick.events.empty());

    // JUCE's V4 rule: a font of min (15, 0.75 × height), the text, 1.1 × that for the tick, and 14.
    look.changeToggleButtonWidthToFitText (toggle);
    // A height of 20 gives 0.75 × 20 = 15, so both sides of the minimum agree on the font size.
    // Position and height stay, and the old width of 10 has no influence.
    const auto textWidth = juce::Font (15.0f).getStringWidth ("Dynamic");
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (5, 6, textWidth + juce::roundToInt (15.0f * 1.1f) + 14, 20));
}

TEST_F (ProductLookTest, BarSlidersAreNotDrawn)
{
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    RecordingRenderer renderer (100, 20);
    juce::Graphics g (renderer);
    look.drawLinearSlider (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
    // The slider is half full, so a bar would have been visible. The layout test shows that such a
    // slider is wholly covered by its text box.
    EXPECT_TRUE (renderer.events.empty());
}

TEST_F (ProductLookTest, SymbolLookDrawsIconTexts)
{
    LookAndFeelCustomSymbol symbolLook;

    // Draws a button that holds a single icon and returns the icon's font height. The glyph drawn
    // last is the one examined, so a shadow drawn before it does not affect the result.
    const auto iconHeight = [&symbolLook] (int buttonHeight)
    {
        juce::TextButton button (makeIconText (IconGlyph::desktop));
        button.setSize (60, buttonHeight);
        RecordingRenderer renderer (60, buttonHeight);
        juce::Graphics g (renderer);
        symbolLook.drawButtonText (g, button, false, false);
        const auto glyphs = renderer.glyphs();
        EXPECT_FALSE (glyphs.empty());
        EXPECT_EQ (glyphs.back().glyphNumber, (int) IconGlyph::desktop);
        EXPECT_EQ (glyphs.back().font.getTypefacePtr(), getIconTypeface());
        return glyphs.empty() ? 0.0f : glyphs.back().font.getHeight();
    };

    EXPECT_NEAR (iconHeight (40), 40.0f / 2.4f, 1.0e-4f);
    // 60 / 2.4 would be 25, so this case shows the cap of 17. The 40 pixel button gives about
    // 16.67 and stays just under it.
    EXPECT_FLOAT_EQ (iconHeight (60), 17.0f);

    // A toggle whose on-colour is transparent gets no dark plate and a larger glyph.
    juce::ToggleButton toggle (makeIconText (IconGlyph::cog));
    toggle.setSize (40, 32);
    // The colour is set on the button itself, so it overrides the look's table for this toggle
    // alone.
    toggle.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    RecordingRenderer renderer (40, 32);
    juce::Graphics g (renderer);
    symbolLook.drawToggleButton (g, toggle, false, false);

    const auto fills = renderer.pathFills();
    ASSERT_EQ (fills.size(), 3u);
    // The first fill is still recorded, but with zero alpha, so it leaves no visible plate.
    EXPECT_EQ (fills[0].colour().getAlpha(), 0);
    ASSERT_FALSE (renderer.glyphs().empty());
    // 32 / 1.6 = 20, which also shows that the cap of 17 for text buttons does not apply here.
    EXPECT_FLOAT_EQ (renderer.glyphs().back().font.getHeight(), 32.0f / 1.6f);

    juce::Label label;
    EXPECT_FLOAT_EQ (symbolLook.getLabelFont (label).getHeight(), 14.0f);
    EXPECT_EQ (symbolLook.getLabelFont (label).getTypefacePtr(), getIconTypeface());
}

TEST_F (ProductLookTest, MenuAndComboBoxFontsAndTheBoxText)
{
    juce::ComboBox box;
    box.setSize (160, 30);
    box.setJustificationType (juce::Justification::centredRight);

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        look.scale = scale;
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 16.0f * scale);
        EXPECT_EQ (look.getPopupMenuFont().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::semiBold));
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 16.0f * scale);
        EXPECT_EQ (look.getComboBoxFont (box).getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::semiBold));

        // Room for the arrow at the right; the box's own justification.
        juce::Label label;
        look.positionComboBoxText (box, label);
        // Offsets scale with the look while the box stays 160 by 30. Of the 16.5 units taken from
        // the width, 3.5 are the left margin, which leaves about 13 for the arrow.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (scaledLength (3.5f, scale), 0,
                                                            160 - scaledLength (16.5f, scale),
                                                            30 - scaledLength (2.5f, scale))) << scale;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 16.0f * scale);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredRight);
    }

    // The scale is still 1.5 from the last round of the loop when this check runs.
    testsupport::expectPlainComboTextBox (look, box);
}

// The ground colour expected here is the same one the colour table gives for
// PopupMenu::backgroundColourId.
TEST_F (ProductLookTest, MenuGroundHasAFaintFrameAndALitTopEdge)
{
    // Only the top edge is lit.
    testsupport::expectMenuGround (look, 100, 50, 0xff36383a, true, 0x19);
}

TEST_F (ProductLookTest, TooltipsAndScrollArrowsAreJucesOwn)
{
    const juce::String tip ("Shows the input spectrum before and after the filter.");

    for (float scale : { 1.0f, 1.5f })
    {
        look.scale = scale;
        // Naming the base class in the call skips virtual dispatch, so JUCE's own version runs on
        // the same object and with the same colours. Equal results at both scales show that the
        // look's scale has no effect here.
        EXPECT_EQ (look.getTooltipBounds (tip, { 300, 200 }, { 0, 0, 800, 600 }),
                   look.juce::LookAndFeel_V4::getTooltipBounds (tip, { 300, 200 }, { 0, 0, 800, 600 }));

        const auto tooltip = [&] (bool juceOwn)
        {
            return RecordingRenderer::draw (220, 40, [&] (juce::Graphics& g)
            {
                if (juceOwn) look.juce::LookAndFeel_V4::drawTooltip (g, tip, 220, 40);
                else         look.drawTooltip (g, tip, 220, 40);
            });
        };
        // Two empty recordings would also compare as equal, so this makes sure something was
        // drawn.
        EXPECT_FALSE (tooltip (false).events.empty());
        EXPECT_TRUE (tooltip (false).drawsTheSameAs (tooltip (true))) << scale;

        // Both directions are compared, since the flag decides which way the arrow points.
        for (bool up : { true, false })
        {
            const auto arrow = [&] (bool juceOwn)
            {
                return RecordingRenderer::draw (100, 20, [&] (juce::Graphics& g)
                {
                    if (juceOwn) look.juce::LookAndFeel_V4::drawPopupMenuUpDownArrow (g, 100, 20, up);
                    else         look.drawPopupMenuUpDownArrow (g, 100, 20, up);
                });
            };
            EXPECT_FALSE (arrow (false).events.empty());
            EXPECT_TRUE (arrow (false).drawsTheSameAs (arrow (true))) << scale << up;
        }
    }
}
