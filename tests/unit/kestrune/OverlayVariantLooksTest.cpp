/*
 * Draws text fields, labels, check boxes and buttons through the overlay look-and-feel variants,
 * then checks colours, fonts, positions and counts in what was drawn. The usual path is to set up
 * a JUCE component, set the look's scale, call one drawing method inside RecordingRenderer::draw
 * and filter the returned Recording with glyphsIn or fillsIn. Those filters work by colour, so
 * component colours are picked to differ from the white copies and black frames around them. A
 * look keeps its scale between draws, so checks with fixed sizes come after it is put back to 1.
 * The shared fonts are released after each test.
 */
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LfTextEditor.h"
#include "kestrune/lookandfeel/LookAndFeelOverlayButton.h"
#include "kestrune/lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "kestrune/lookandfeel/LookAndFeelOverlaySymbol.h"
#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace
{
    // GoogleTest calls TearDown after the test body has returned, so the looks, components and
    // recordings local to a test are already destroyed when the shared fonts are released. Each
    // test therefore starts without the previous one's font instance.
    class OverlayVariantTest : public ::testing::Test
    {
    protected:
        void TearDown() override   { SharedFonts::releaseInstance(); }
    };

    // These three factors are exact in binary floating point, so products such as 15 * 1.25 =
    // 18.75 carry no rounding error into the height checks.
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

    /** The centre of a glyph's box: its origin, half its advance right and half the font's
        height above the bottom of its descent. */
    juce::Point<float> glyphCentre (const Recording::Event& glyph)
    {
        // The recorded glyph number is used as a character code here, so the width is measured as
        // that of a one-character string. The recorded position is the left end of the baseline:
        // subtracting the ascent gives the top of the box, and half the height leads back down to
        // its middle.
        const auto width = glyph.font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) glyph.glyphNumber));
        return { glyph.position.x + 0.5f * width,
                 glyph.position.y - glyph.font.getAscent() + 0.5f * glyph.font.getHeight() };
    }

    // Has to be wider than every label it is put in: one test needs it squashed to fit, another
    // needs it to stay unsquashed on a single line.
    const juce::String longText ("A description that is far too long for the field it is shown in");
}

// Looks up colours without drawing. It separates the values a look has once constructed from those
// a short table overrides afterwards.
TEST_F (OverlayVariantTest, TextEditorLooksColours)
{
    const LfTextEditor fields;
    EXPECT_EQ (fields.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xffe3e3e3u);
    EXPECT_EQ (fields.findColour (juce::Label::textColourId).getARGB(), 0xff111111u);
    EXPECT_EQ (fields.findColour (juce::TextEditor::shadowColourId).getARGB(), 0x50000000u);

    // The bubble gets its short table from its owner; the ids outside it keep the overlay's.
    LfBubbleTextEditor bubble;
    // Applying the table overwrites the ids it lists and leaves the others alone. Label text goes
    // to pure black here, against 0xff111111 in the plain field look, while the editor background
    // stays 0xffe3e3e3 in both.
    bubble.applyColourTable (makeShortColourTable (LookColourScheme::bubbleTextEditor));
    EXPECT_EQ (bubble.findColour (juce::TextEditor::textColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (bubble.findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (bubble.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xffe3e3e3u);
    EXPECT_EQ (bubble.findColour (ExternalColourIds::codeEditorHighlight).getARGB(), 0x20000000u);

    // Same layering as for the bubble: the short table leaves the overlay's editor background in
    // place, and the button colour reads white once it has been applied.
    LookAndFeelOverlayCheckbox checkbox;
    checkbox.applyColourTable (makeShortColourTable (LookColourScheme::overlayCheckbox));
    EXPECT_EQ (checkbox.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xffe3e3e3u);
    EXPECT_EQ (checkbox.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffffffu);

    // No table is applied to this look, so the dark button colour is there from construction.
    const LookAndFeelOverlaySymbol symbol;
    EXPECT_EQ (symbol.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff111111u);
}

// The editor is given a red ground and a blue outline of its own, and neither may show up: the
// looks decide both.
TEST_F (OverlayVariantTest, TextFieldsShowTheirOwnGroundAndNoOutline)
{
    LfTextEditor fields;
    LfBubbleTextEditor bubble;

    juce::TextEditor editor;
    editor.setSize (120, 24);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::blue);

    // Holds the look by pointer to the shared base, so one loop can run both variants through the
    // same virtual drawing calls. The looks are declared before the table and outlive it.
    struct Case { LookAndFeelOverlay* look; juce::uint32 ground; size_t outlineFills; };
    // Neither ground equals the 0xffe3e3e3 that both looks return for the editor's background id,
    // so a fill taken from that id would fail here just as a red one would.
    const Case cases[] = { { &fields, 0xffeeeeee, 1 }, { &bubble, 0xffffffff, 0 } };

    for (const auto& c : cases)
    {
        // The fill is expected as exactly one path, and the count is asserted first because the
        // next check indexes it.
        const auto ground = RecordingRenderer::draw (120, 24, [&] (juce::Graphics& g) { c.look->fillTextEditorBackground (g, 120, 24, editor); });
        ASSERT_EQ (ground.pathFills().size(), 1u);
        EXPECT_EQ (ground.pathFills()[0].colour().getARGB(), c.ground);

        // No bevel, and whatever outline there is cannot be seen.
        const auto outline = RecordingRenderer::draw (120, 26, [&] (juce::Graphics& g) { c.look->drawTextEditorOutline (g, 120, 24, editor); });
        // The count is what gives the loop below its meaning: for the plain field there must be
        // one fill to inspect, while for the bubble there is none and the loop body never runs.
        ASSERT_EQ (outline.pathFills().size(), c.outlineFills);

        for (const auto& fill : outline.pathFills())
            EXPECT_EQ (fill.colour().getAlpha(), 0);
    }
}

// Checks that both editor looks shrink an overlong label sideways rather than cut its height, and
// that each draws one black frame around it. They differ in text colour: the field look follows
// the label, the bubble look does not.
TEST_F (OverlayVariantTest, TextEditorLabelsAreSquashedAndFramed)
{
    LfTextEditor fields;
    LfBubbleTextEditor bubble;

    juce::Label label ({}, longText);
    label.setSize (160, 22);
    // Permits squashing down to half width. The text is far wider than the 160 units available, so
    // the font drawn must have a horizontal scale below 1.
    label.setMinimumHorizontalScale (0.5f);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff123456));

    for (float scale : scales)
    {
        // Both looks are scaled together and must agree: 15, 18.75 and 22.5 for the three factors.
        fields.scale = bubble.scale = scale;
        EXPECT_FLOAT_EQ (fields.getLabelFont (label).getHeight(), 15.0f * scale);
        EXPECT_FLOAT_EQ (bubble.getLabelFont (label).getHeight(), 15.0f * scale);
    }

    // The drawing checks below expect a height of exactly 15, so the 1.5 left by the loop has to
    // go.
    fields.scale = bubble.scale = 1.0f;

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);

        const auto field = RecordingRenderer::draw (160, 22, [&] (juce::Graphics& g) { fields.drawLabel (g, label); });
        // Disabled text keeps its hue and drops to alpha 0x80, about half of 0xff. The cast picks
        // the 8-bit overload of withAlpha; a plain int would be ambiguous between that one and the
        // float one, where 1.0 means opaque.
        const auto fieldText = field.glyphsIn (juce::Colour (0xff123456).withAlpha ((juce::uint8) (enabled ? 0xff : 0x80)));
        ASSERT_FALSE (fieldText.empty());
        EXPECT_LT (fieldText[0].font.getHorizontalScale(), 1.0f);
        EXPECT_FLOAT_EQ (fieldText[0].font.getHeight(), 15.0f);
        // The text is 0xff123456, so the one black path is the frame.
        EXPECT_EQ (field.fillsIn (juce::Colours::black).size(), 1u);

        // The bubble draws in black, enabled or not.
        const auto tip = RecordingRenderer::draw (160, 22, [&] (juce::Graphics& g) { bubble.drawLabel (g, label); });
        const auto tipText = tip.glyphsIn (juce::Colours::black);
        ASSERT_FALSE (tipText.empty());
        // Equal counts mean that no glyph was drawn in the label's own colour or at a reduced
        // alpha.
        EXPECT_EQ (tipText.size(), tip.glyphs().size());
        EXPECT_LT (tipText[0].font.getHorizontalScale(), 1.0f);
        EXPECT_EQ (tip.fillsIn (juce::Colours::black).size(), 1u);
        EXPECT_EQ (tip.pathFills().size(), 1u);    // the frame only, no background
    }
}

// Checks the box and its tick apart by drawing the box alone first, then with the tick, and
// finally the whole toggle. The box is made of paths and the tick is a glyph from the icon
// typeface, so the two can be counted separately.
TEST_F (OverlayVariantTest, CheckboxFaceAndMark)
{
    LookAndFeelOverlayCheckbox look;
    look.applyColourTable (makeShortColourTable (LookColourScheme::overlayCheckbox));

    juce::ToggleButton box;
    // JUCE expects a look-and-feel to outlive the components that use it. Declaring the look first
    // ensures that, as locals are destroyed in reverse order.
    box.setLookAndFeel (&look);

    for (float scale : scales)
    {
        look.scale = scale;
        // The box side grows with the scale to 15, 18.75 and 22.5, but the offsets checked below
        // stay whole units at every scale.
        const auto side = 15.0f * scale;

        const auto unticked = RecordingRenderer::draw (60, 40, [&] (juce::Graphics& g)
        {
            // The first flag is the ticked state; the next three are enabled, highlighted and
            // down. Only the ticked one changes for the second drawing.
            look.drawTickBox (g, box, 0.0f, 2.0f, side, side, false, true, true, false);
        });
        EXPECT_TRUE (unticked.glyphs().empty());

        // The face at (0, 5), one unit less high than wide.
        const auto rim = unticked.fillsIn (juce::Colours::white);
        ASSERT_EQ (rim.size(), 1u);
        // The white rim lies one unit inside the face. With side 15 the face is (0, 5, 15, 14), so
        // the rim must be (1, 6, 13, 12).
        EXPECT_EQ (rim[0].pixelPath().getBounds(), juce::Rectangle<float> (1.0f, 6.0f, side - 2.0f, side - 3.0f));

        const auto ticked = RecordingRenderer::draw (60, 40, [&] (juce::Graphics& g)
        {
            look.drawTickBox (g, box, 0.0f, 2.0f, side, side, true, true, true, false);
        });

        // The tick is drawn twice, as an opaque black mark and as a faint shade in black at alpha
        // 0x22. The colour filter separates them although both are the same glyph.
        const auto mark = ticked.glyphsIn (juce::Colours::black);
        const auto shade = ticked.glyphsIn (juce::Colour (0x22000000));
        ASSERT_EQ (mark.size(), 1u);
        ASSERT_EQ (shade.size(), 1u);
        EXPECT_EQ (mark[0].glyphNumber, (int) IconGlyph::ok);
        // Compares typeface pointers, so the glyph must come from the shared icon typeface itself
        // and not from an equal copy.
        EXPECT_EQ (mark[0].font.getTypefacePtr(), getIconTypeface());
        EXPECT_FLOAT_EQ (mark[0].font.getHeight(), 13.0f * scale);

        // One unit right of and two above the face's centre; the shade one right and down of it.
        const juce::Point<float> faceCentre (side / 2.0f, 5.0f + side / 2.0f);
        EXPECT_NEAR (glyphCentre (mark[0]).x, faceCentre.x + 1.0f, 0.01f) << scale;
        EXPECT_NEAR (glyphCentre (mark[0]).y, faceCentre.y - 2.0f, 0.01f) << scale;
        // The shade's offset is one unit at scale 1.5 as well as at 1, so it must not be
        // multiplied by the scale.
        EXPECT_NEAR (shade[0].position.x - mark[0].position.x, 1.0f, 1.0e-4f);
        EXPECT_NEAR (shade[0].position.y - mark[0].position.y, 1.0f, 1.0e-4f);
    }

    // Disabled through the toggle: the face at a quarter, as the toggle dims it once more.
    look.scale = 1.0f;
    box.setSize (100, 24);
    // These checks read finished pixels instead of recorded events, because the final opacity is
    // what counts once both dimming steps have been applied.
    juce::Image enabledImage, disabledImage;
    RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, box, false, false); }, &enabledImage);
    box.setEnabled (false);
    RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, box, false, false); }, &disabledImage);
    // The sampled pixel must be fully opaque while enabled, which confirms that it lies on the
    // box. Disabled, 0x40 is 64, a quarter of 255, and the tolerance of 2 allows for rounding in
    // the blending.
    EXPECT_EQ (enabledImage.getPixelAt (7, 12).getAlpha(), 0xff);
    EXPECT_NEAR ((int) disabledImage.getPixelAt (7, 12).getAlpha(), 0x40, 2);
}

// Checks icon texts on two kinds of button. On a text button the symbol has a white copy one unit
// below and moves down when pressed; on a toggle it is drawn once, stays in place and takes its
// size from the symbol.
TEST_F (OverlayVariantTest, SymbolButtonsAndToggles)
{
    LookAndFeelOverlaySymbol look;

    juce::TextButton trash (makeIconText (IconGlyph::trash));
    trash.setLookAndFeel (&look);
    trash.setSize (30, 24);
    // A dark colour that is neither black nor white, so the filter finds the symbol without its
    // white copy.
    trash.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff202020));

    for (float scale : scales)
    {
        look.scale = scale;
        const auto up = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, trash, false, false); });
        const auto down = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, trash, false, true); });

        const auto glyph = up.glyphsIn (juce::Colour (0xff202020));
        const auto white = up.glyphsIn (juce::Colours::white);
        ASSERT_EQ (glyph.size(), 1u);
        ASSERT_EQ (white.size(), 1u);
        EXPECT_FLOAT_EQ (glyph[0].font.getHeight(), 11.0f * scale);
        EXPECT_NEAR (white[0].position.y - glyph[0].position.y, 1.0f, 1.0e-4f);
        // Pressing shifts the symbol down by one unit, the same at every scale.
        EXPECT_NEAR (down.glyphsIn (juce::Colour (0xff202020))[0].position.y - glyph[0].position.y, 1.0f, 1.0e-4f);
    }

    look.scale = 1.0f;

    struct Case { juce::String text; float height; };
    // The down arrow and the caret are drawn at 10, the other texts at 11. The last case has two
    // characters, which shows that a longer symbol text is still drawn glyph by glyph and at the
    // normal size.
    const Case cases[] = {
        { makeIconText (IconGlyph::arrowDown), 10.0f },
        { makeIconText (IconGlyph::caretDown), 10.0f },
        { makeIconText (IconGlyph::trash), 11.0f },
        { makeIconText (IconGlyph::arrowUp) + makeIconText (IconGlyph::arrowUp), 11.0f },
    };

    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&look);
    toggle.setSize (30, 24);

    for (const auto& c : cases)
    {
        toggle.setButtonText (c.text);
        const auto drawn = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, true, false); });

        // No face, no tick box, no white copy.
        EXPECT_TRUE (drawn.pathFills().empty());
        ASSERT_FALSE (drawn.glyphs().empty());
        EXPECT_FLOAT_EQ (drawn.glyphs()[0].font.getHeight(), c.height);
        // One glyph per character also rules out a white copy, which would double the count: the
        // two arrows give 2 glyphs, not 4.
        EXPECT_EQ (drawn.glyphs().size(), (size_t) c.text.length());
    }

    // A toggle's glyph does not move while pressed; disabled it is drawn at a quarter alpha.
    toggle.setButtonText (makeIconText (IconGlyph::globe));
    // The two drawings differ in both the highlighted and the down flag, so equal positions show
    // that neither moves the glyph.
    const auto up = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });
    const auto held = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, true, true); });
    EXPECT_EQ (up.glyphs()[0].position, held.glyphs()[0].position);

    toggle.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (30, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });
    EXPECT_EQ (disabled.glyphs()[0].colour().getAlpha(), 0x80);
}

// Checks that the overlay button look draws lettering with a white copy and nothing behind it.
// Push buttons use one fixed colour in any state, while toggles change colour when highlighted or
// switched on.
TEST_F (OverlayVariantTest, OverlayButtonsAreEmbossedTextOnly)
{
    LookAndFeelOverlayButton look;
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff383838u);
    EXPECT_EQ (look.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xffffffffu);

    juce::TextButton button ("Copy to Clipboard");
    button.setLookAndFeel (&look);
    button.setSize (160, 26);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);    // not used

    // The background call gets a strong colour and both state flags set, yet must record no event
    // of any kind.
    EXPECT_TRUE (RecordingRenderer::draw (160, 26, [&] (juce::Graphics& g)
                 { look.drawButtonBackground (g, button, juce::Colours::red, true, true); }).events.empty());

    for (float scale : scales)
    {
        look.scale = scale;
        EXPECT_FLOAT_EQ (look.getButtonFont().getHeight(), 14.0f * scale);
        // The font must use the shared bold typeface itself, as the pointers are compared.
        EXPECT_EQ (look.getButtonFont().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::bold));

        const auto up = RecordingRenderer::draw (160, 26, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
        const auto text = up.glyphsIn (juce::Colour (0xff111111));
        const auto white = up.glyphsIn (juce::Colours::white);
        ASSERT_FALSE (text.empty());
        // One white glyph for each glyph of text, so the copy covers the whole caption.
        ASSERT_EQ (white.size(), text.size());
        EXPECT_FLOAT_EQ (text[0].font.getHeight(), 14.0f * scale);
        EXPECT_TRUE (text[0].isOnTypeface (SharedFonts::getTypeface (SharedFonts::bold)));
        EXPECT_NEAR (white[0].position.y - text[0].position.y, 1.0f, 1.0e-4f);

        // Neither moved when pressed nor dimmed when disabled.
        button.setEnabled (false);
        const auto pressed = RecordingRenderer::draw (160, 26, [&] (juce::Graphics& g) { look.drawButtonText (g, button, true, true); });
        // Enabled again at once, so the next scale's reference drawing starts from the normal
        // state.
        button.setEnabled (true);
        ASSERT_EQ (pressed.glyphsIn (juce::Colour (0xff111111)).size(), text.size());
        EXPECT_EQ (pressed.glyphsIn (juce::Colour (0xff111111))[0].position, text[0].position);
    }

    look.scale = 1.0f;
    juce::ToggleButton tab ("Settings");
    tab.setSize (100, 24);

    // Draws the tab in its current toggle state and returns the colour of the last glyph recorded.
    // The white copy is drawn first, so the last glyph belongs to the text. The checks inside are
    // EXPECTs because a GoogleTest ASSERT returns without a value, which a function with a result
    // cannot do.
    const auto toggleColour = [&] (bool highlighted)
    {
        const auto drawn = RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, tab, highlighted, false); });
        EXPECT_TRUE (drawn.pathFills().empty());
        const auto glyphs = drawn.glyphs();
        // "Settings" has 8 letters, drawn twice.
        EXPECT_EQ (glyphs.size(), 16u);     // white copy and text
        EXPECT_FLOAT_EQ (glyphs.back().font.getHeight(), 16.0f);
        return glyphs.back().colour().getARGB();
    };

    // Grey is for the idle tab only: highlighting it or switching it on is enough to turn the text
    // black.
    EXPECT_EQ (toggleColour (false), 0xff999999u);
    EXPECT_EQ (toggleColour (true), 0xff000000u);
    tab.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (toggleColour (false), 0xff000000u);
}

// Runs two label looks through the same checks: text starts exactly at the label's border whatever
// the scale, has a white copy one unit below, and keeps its width even when it does not fit.
TEST_F (OverlayVariantTest, EmbossedLabelsStartAtTheBorderAndStayOnOneLine)
{
    LookAndFeelOverlayButton buttonLook;
    LookAndFeelBigLabel bigLook;

    // The big label keeps JUCE's own scheme.
    const juce::LookAndFeel_V4 juceDefault;
    EXPECT_EQ (bigLook.findColour (juce::PopupMenu::backgroundColourId), juceDefault.findColour (juce::PopupMenu::backgroundColourId));
    EXPECT_EQ (bigLook.findColour (juce::TextEditor::backgroundColourId), juceDefault.findColour (juce::TextEditor::backgroundColourId));

    juce::Label label ({}, "Presets");
    label.setSize (200, 40);
    // BorderSize takes top, left, bottom, right, so the text must start at x = 10 with its top at
    // y = 5. The two values differ so that a mix-up of the axes would show.
    label.setBorderSize ({ 5, 10, 0, 0 });
    label.setJustificationType (juce::Justification::topLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff335577));

    struct Case { juce::ScalableLookAndFeel* look; float height; juce::uint32 textColour; };
    const Case cases[] = {
        { &buttonLook, 16.0f, 0xff335577 },
        { &bigLook,    24.0f, 0xff111111 },    // the label's text colour is not used
    };

    for (const auto& c : cases)
    {
        for (float scale : scales)
        {
            c.look->scale = scale;
            const auto drawn = RecordingRenderer::draw (200, 40, [&] (juce::Graphics& g) { c.look->drawLabel (g, label); });
            const auto text = drawn.glyphsIn (juce::Colour (c.textColour));
            const auto white = drawn.glyphsIn (juce::Colours::white);
            ASSERT_EQ (text.size(), 7u);
            ASSERT_EQ (white.size(), 7u);
            EXPECT_FLOAT_EQ (text[0].font.getHeight(), c.height * scale);
            EXPECT_TRUE (text[0].isOnTypeface (SharedFonts::getTypeface (SharedFonts::bold)));
            EXPECT_FLOAT_EQ (text[0].position.x, 10.0f);
            // The glyph position lies on the baseline, so taking the ascent away gives the top of
            // the line. It stays at 5 for each scale, which means the border is not scaled with
            // the font.
            EXPECT_NEAR (text[0].position.y - text[0].font.getAscent(), 5.0f, 0.01f);
            EXPECT_NEAR (white[0].position.y - text[0].position.y, 1.0f, 1.0e-4f);
        }

        // Too long: one line, never squashed.
        c.look->scale = 1.0f;
        // The label is 200 wide and the text wider, so a look that fits text to its width would
        // lower the horizontal scale or start a second line.
        label.setText (longText, juce::dontSendNotification);
        const auto drawn = RecordingRenderer::draw (200, 40, [&] (juce::Graphics& g) { c.look->drawLabel (g, label); });
        const auto text = drawn.glyphsIn (juce::Colour (c.textColour));
        ASSERT_FALSE (text.empty());
        EXPECT_FLOAT_EQ (text[0].font.getHorizontalScale(), 1.0f);

        // A shared baseline is the test for a single line, because a wrapped glyph would have a
        // larger y.
        for (const auto& glyph : text)
            EXPECT_FLOAT_EQ (glyph.position.y, text[0].position.y);

        // Puts the short text back: the next look expects 7 glyphs, and so does the disabled check
        // after the loop.
        label.setText ("Presets", juce::dontSendNotification);
    }

    // A disabled overlay-button label has its text alpha halved.
    label.setEnabled (false);
    const auto disabled = RecordingRenderer::draw (200, 40, [&] (juce::Graphics& g) { buttonLook.drawLabel (g, label); });
    EXPECT_EQ (disabled.glyphsIn (juce::Colour (0xff335577).withAlpha ((juce::uint8) 0x80)).size(), 7u);
}
