/*
 * Pins down the drawing, fonts and sizes of a look with dark menus, light gradient button faces
 * and round toggle knobs, most of it at three scales. Draw methods run through RecordingRenderer,
 * and the tests pick out events by colour or gradient, so each part of a control is recognised by
 * its fill. Opacity and the window button are judged by rendered pixels instead. Popup items are
 * compared with JUCE's own drawing on the same object. The scale must be set before each call
 * being checked, and it stays in force for the rest of that test.
 */
#include "kestrune/lookandfeel/LookAndFeelOverlay.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/LookChecks.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
    // Gives each test a look of its own. Components that are handed this look through
    // setLookAndFeel are locals of the test body, so they are gone before the look is destroyed,
    // as JUCE requires.
    class OverlayLookTest : public ::testing::Test
    {
    protected:
        // Runs after the test's local components are gone but before the look itself is destroyed.
        void TearDown() override   { SharedFonts::releaseInstance(); }

        LookAndFeelOverlay look;
    };

    // Several tables are paired with these by index, such as shadowRadius and textLeft, so their
    // order and number must stay in step.
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

    // Picks out faces and knobs without knowing their position in the drawing order: in the
    // controls tested here they are the parts filled with a gradient.
    std::vector<Recording::Event> gradientFills (const Recording& r)
    {
        return r.select ([] (const Recording::Event& e) { return e.fill.isGradient(); });
    }

    // Both helpers need an event with a gradient fill, because JUCE leaves the gradient pointer
    // null for plain colours. The last stop is read at index 1, which is the end of the gradient
    // only if it has exactly two stops.
    juce::uint32 firstStop (const Recording::Event& e)   { return e.fill.gradient->getColour (0).getARGB(); }
    juce::uint32 lastStop (const Recording::Event& e)    { return e.fill.gradient->getColour (1).getARGB(); }
}

TEST_F (OverlayLookTest, ColoursFontsAndShadow)
{
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff111111u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff383838u);
    EXPECT_EQ (look.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xfff2f2f2u);
    EXPECT_EQ (look.findColour (juce::AlertWindow::outlineColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (9.0f)), SharedFonts::getTypeface (SharedFonts::regular));

    // Both tables hold rounded products, not truncated ones: a radius of 1.5 gives 2, and a button
    // height of 22 × 1.25 = 27.5 gives 28.
    const int shadowRadius[] = { 1, 1, 2 };
    const int alertButtonHeight[] = { 22, 28, 33 };

    for (int i = 0; i < 3; ++i)
    {
        look.scale = scales[i];
        EXPECT_FLOAT_EQ (look.getButtonFont().getHeight(), 14.0f * scales[i]);
        EXPECT_FLOAT_EQ (look.getAlertWindowMessageFont().getHeight(), 14.0f * scales[i]);
        EXPECT_FLOAT_EQ (look.getAlertWindowFont().getHeight(), 14.0f * scales[i]);
        EXPECT_EQ (look.getAlertWindowButtonHeight(), alertButtonHeight[i]);
        EXPECT_EQ (look.getWindowShadow().radius, shadowRadius[i]);
        EXPECT_EQ (look.getWindowShadow().colour.getARGB(), 0xff000000u);
        EXPECT_EQ (look.getWindowShadow().offset, juce::Point<int>());
    }

    // The loop has left the scale at 1.5, hence 14 × 1.5 = 21, written out here as a plain number.
    EXPECT_FLOAT_EQ (look.getButtonFont().getHeight(), 21.0f);
    // Zero means that no window style flags are requested for alert boxes.
    EXPECT_EQ (look.getAlertBoxWindowFlags(), 0);

    juce::Component window;
    EXPECT_NE (look.createDropShadowerForComponent (window), nullptr);
}

TEST_F (OverlayLookTest, ButtonFaceStates)
{
    // Hovering lightens both gradient stops, and pressing darkens them even while the button is
    // highlighted. A pressed face also loses one of its two shadows, and its rim grows from 30 − 3
    // = 27 to 28.
    struct Case { bool highlighted, down; juce::uint32 top, bottom; size_t shadows; float rimHeight; };
    const Case cases[] = {
        { false, false, 0xffeaeaea, 0xffdddddd, 2, 27.0f },
        { true,  false, 0xfff9f9f9, 0xffebebeb, 2, 27.0f },
        { true,  true,  0xffe7e7e7, 0xffd9d9d9, 1, 28.0f },   // pressed: one unit taller
    };

    for (const auto& c : cases)
    {
        const auto drawn = RecordingRenderer::draw (120, 60, [&] (juce::Graphics& g)
        {
            // The face is placed at (10, 20) rather than at the origin, so that offsets show up in
            // the expected bounds: the rim, inset by 1, starts at (11, 21) and is 100 − 2 = 98
            // wide.
            look.drawButtonFace (g, 10.0f, 20.0f, 100.0f, 30.0f, c.highlighted, c.down, true);
        });

        EXPECT_EQ (drawn.fillsIn (juce::Colour (0x33000000)).size(), c.shadows);

        const auto rim = drawn.fillsIn (juce::Colours::white);
        ASSERT_EQ (rim.size(), 1u);
        EXPECT_EQ (rim[0].pixelPath().getBounds(), juce::Rectangle<float> (11.0f, 21.0f, 98.0f, c.rimHeight));

        const auto faces = gradientFills (drawn);
        ASSERT_EQ (faces.size(), 1u);
        EXPECT_EQ (firstStop (faces[0]), c.top);
        EXPECT_EQ (lastStop (faces[0]), c.bottom);

        // The gradient runs in the component's coordinates, x and y not added.
        EXPECT_FLOAT_EQ (faces[0].fill.gradient->point1.y, 2.0f);
        EXPECT_FLOAT_EQ (faces[0].fill.gradient->point2.y, 26.0f);
    }

    // Disabled: the whole face at half opacity.
    juce::Image enabledImage, disabledImage;
    RecordingRenderer::draw (100, 30, [&] (juce::Graphics& g) { look.drawButtonFace (g, 0, 0, 100, 30, false, false, true); }, &enabledImage);
    RecordingRenderer::draw (100, 30, [&] (juce::Graphics& g) { look.drawButtonFace (g, 0, 0, 100, 30, false, false, false); }, &disabledImage);
    EXPECT_EQ (enabledImage.getPixelAt (50, 15).getAlpha(), 0xff);
    // Half of 255 is no whole number, so a difference of 1 from 0x80 is accepted.
    EXPECT_NEAR ((int) disabledImage.getPixelAt (50, 15).getAlpha(), 0x80, 1);
}

TEST_F (OverlayLookTest, ButtonTextSitsOnAWhiteCopy)
{
    juce::TextButton button ("Save");
    // The text colour is looked up through the component, so the button needs this look to find
    // 0xff111111.
    button.setLookAndFeel (&look);
    button.setSize (80, 24);

    // Reads the look's scale and the button's enabled state at the time of the call, so the same
    // lambda serves the loop and the disabled case after it.
    const auto draw = [&] (bool down)
    {
        return RecordingRenderer::draw (80, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, down); });
    };

    for (float scale : scales)
    {
        look.scale = scale;
        const auto up = draw (false);
        const auto down = draw (true);

        const auto white = up.glyphsIn (juce::Colours::white);
        const auto text = up.glyphsIn (juce::Colour (0xff111111));
        ASSERT_EQ (white.size(), 4u);
        ASSERT_EQ (text.size(), 4u);
        // The white copy lies exactly one pixel below the text and is not shifted sideways. The
        // distance stays 1 at each scale, although the font grows.
        EXPECT_NEAR (white[0].position.y - text[0].position.y, 1.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ (white[0].position.x, text[0].position.x);
        EXPECT_FLOAT_EQ (text[0].font.getHeight(), 14.0f * scale);
        // Pressing moves the text down by one pixel, again regardless of the scale.
        EXPECT_NEAR (down.glyphsIn (juce::Colour (0xff111111))[0].position.y - text[0].position.y, 1.0f, 1.0e-4f);
    }

    // Disabled: the text colour's alpha halves, the white copy stays.
    button.setEnabled (false);
    const auto disabled = draw (false);
    EXPECT_EQ (disabled.glyphsIn (juce::Colour (0xff111111).withAlpha ((juce::uint8) 0x80)).size(), 4u);
    EXPECT_EQ (disabled.glyphsIn (juce::Colours::white).size(), 4u);
}

TEST_F (OverlayLookTest, TogglesAreRoundKnobsWithTheHoverGradient)
{
    juce::ToggleButton toggle ("Check for updates");
    toggle.setLookAndFeel (&look);
    toggle.setSize (200, 24);

    // The text starts at 22 × scale with the fraction dropped: 22 × 1.25 = 27.5 gives 27, unlike
    // the alert button height, where 27.5 becomes 28.
    const int textLeft[] = { 22, 27, 33 };

    for (int i = 0; i < 3; ++i)
    {
        look.scale = scales[i];
        // Ticked in the middle pass alone, so one loop covers both the knob with a dot and the
        // knob without.
        toggle.setToggleState (i == 1, juce::dontSendNotification);

        const auto drawn = RecordingRenderer::draw (200, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });

        // Not hovered, yet the hover gradient.
        const auto knob = gradientFills (drawn);
        ASSERT_EQ (knob.size(), 1u);
        EXPECT_EQ (firstStop (knob[0]), 0xfff9f9f9u);
        EXPECT_EQ (lastStop (knob[0]), 0xffebebebu);
        EXPECT_EQ (drawn.fillsIn (juce::Colours::black).size(), i == 1 ? 1u : 0u);   // the dot

        const auto white = drawn.glyphsIn (juce::Colours::white);
        const auto text = drawn.glyphsIn (juce::Colours::black);
        ASSERT_FALSE (white.empty());
        ASSERT_EQ (white.size(), text.size());
        EXPECT_FLOAT_EQ (white[0].position.x, (float) textLeft[i]) << scales[i];
        // Here the white copy lies above the black text, the reverse of push buttons, where it
        // lies below.
        EXPECT_NEAR (text[0].position.y - white[0].position.y, 1.0f, 1.0e-4f);
    }

    // Highlighted and pressed together, the knob does change to the gradient of a pressed button
    // face.
    const auto held = RecordingRenderer::draw (200, 24, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, true, true); });
    EXPECT_EQ (firstStop (gradientFills (held)[0]), 0xffe7e7e7u);
}

TEST_F (OverlayLookTest, TickedKnobHasACentredDot)
{
    look.scale = 1.5f;
    const auto drawn = RecordingRenderer::draw (40, 40, [&] (juce::Graphics& g)
    {
        juce::Component owner;
        look.drawTickBox (g, owner, 0.0f, 2.0f, 22.5f, 22.5f, true, true, false, false);
    });

    // Y = 2 + scale, W = H = w + 2 × scale; the dot inset by 6 × scale.
    const auto dot = drawn.fillsIn (juce::Colours::black);
    ASSERT_EQ (dot.size(), 1u);
    // With y = 2, w = 22.5 and scale 1.5 the knob starts at y = 3.5 and measures 22.5 + 3 = 25.5.
    // The dot is inset by 9, so it lies at (9, 3.5 + 9 = 12.5) and measures 25.5 − 18 = 7.5.
    EXPECT_EQ (dot[0].pixelPath().getBounds(), juce::Rectangle<float> (9.0f, 12.5f, 7.5f, 7.5f));
    EXPECT_EQ (drawn.fillsIn (juce::Colour (0x22000000)).size(), 3u);
    // This is the top colour that the button face test lists for a pressed face, although the
    // highlighted and down arguments are both false here. The toggle test expects a different one
    // for an unpressed toggle, so the two values are not interchangeable.
    EXPECT_EQ (firstStop (gradientFills (drawn)[0]), 0xffe7e7e7u);
}

TEST_F (OverlayLookTest, SizesAtTheThreeScales)
{
    struct Case { float scale; int toggleExtra; int separatorWidth; int itemHeight; int comboInset; };
    // Halves go up here: a separator 50 × 1.25 = 62.5 wide gives 63, and a combo inset of 2.5
    // gives 3. The item height is 1.3 × the font, rounded: 17.5 × 1.3 = 22.75 gives 23.
    const Case cases[] = {
        { 1.0f,  20 + 8,  50, 18, 2 },
        { 1.25f, 25 + 10, 63, 23, 3 },
        { 1.5f,  30 + 12, 75, 27, 3 },
    };

    juce::ComboBox box;
    box.setSize (150, 24);

    for (const auto& c : cases)
    {
        look.scale = c.scale;

        juce::ToggleButton toggle ("Linear");
        toggle.setBounds (3, 4, 10, 20);
        look.changeToggleButtonWidthToFitText (toggle);
        // The text is measured at a fixed 12 for each scale; what grows is the space added for the
        // knob and the margin, 20 × scale and 8 × scale.
        const auto textWidth = (int) std::ceil (juce::Font (12.0f).getStringWidthFloat ("Linear"));
        EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (3, 4, textWidth + c.toggleExtra, 20)) << c.scale;

        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, c.separatorWidth);
        // A separator's height does not follow the scale as its width does: it is 10 without a
        // standard height and half the standard height otherwise, so 24 gives 12.
        EXPECT_EQ (h, 10);
        look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
        EXPECT_EQ (h, 12);

        look.getIdealPopupMenuItemSize ("100%", false, 0, w, h);
        EXPECT_EQ (h, c.itemHeight) << c.scale;
        EXPECT_EQ (w, (int) std::ceil (SharedFonts::getRegular (14.0f * c.scale).getStringWidthFloat ("100%")) + 2 * h);

        // A standard height is kept, the font shrunk to it.
        look.getIdealPopupMenuItemSize ("100%", false, 16, w, h);
        EXPECT_EQ (h, 16);
        // 16 / 1.3 = 12.3 is smaller than the unshrunk font at each of the three scales, so the
        // expected width is the same in each pass. The 32 is twice the row height.
        EXPECT_EQ (w, (int) std::ceil (SharedFonts::getRegular (16.0f / 1.3f).getStringWidthFloat ("100%")) + 32);

        juce::Label label;
        look.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 150 - c.comboInset, 24 - c.comboInset));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);   // min (15, 0.85 × 24), not scaled
        EXPECT_EQ (label.getFont().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));

        // The label has just been given a font of height 15, so a result of 14 × scale shows that
        // the look does not return the label's own font.
        EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 14.0f * c.scale);
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 14.0f * c.scale);
    }

    // The box's text is a plain label.
    testsupport::expectPlainComboTextBox (look, box);
}

TEST_F (OverlayLookTest, LabelsAreFramedAndNeverSquashed)
{
    juce::Label label ({}, "A label text that is much longer than its label");
    label.setLookAndFeel (&look);
    label.setSize (120, 20);
    // Permits squashing to half the width, and the text is far too long for 120 pixels. The
    // horizontal scale of 1 expected below therefore shows that the look ignores this setting.
    label.setMinimumHorizontalScale (0.5f);
    // A fully transparent outline colour, yet a black frame is still expected: the label's own
    // colour has no effect on it.
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));

    const auto drawn = RecordingRenderer::draw (120, 20, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
    const auto frame = drawn.fillsIn (juce::Colours::black);
    ASSERT_EQ (frame.size(), 1u);
    EXPECT_EQ (frame[0].pixelPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 20.0f));
    // The frame is a single path with an open middle, and its sides are thinner than 1.5 pixels.
    EXPECT_FALSE (frame[0].covers ({ 1.5f, 10.0f }));

    const auto glyphs = drawn.glyphs();
    ASSERT_FALSE (glyphs.empty());
    EXPECT_FLOAT_EQ (glyphs[0].font.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 14.0f);
}

TEST_F (OverlayLookTest, TextEditorGroundAndUnfocusedOutline)
{
    juce::TextEditor editor;
    editor.setSize (100, 20);
    // Red is there to be ignored: the ground is expected in 0xffe0e0e0 whatever background the
    // editor asks for. The outline colour set next is used, but with its alpha reduced.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ff00));

    const auto ground = RecordingRenderer::draw (100, 20, [&] (juce::Graphics& g) { look.fillTextEditorBackground (g, 100, 20, editor); });
    ASSERT_EQ (ground.pathFills().size(), 1u);
    EXPECT_EQ (ground.pathFills()[0].colour().getARGB(), 0xffe0e0e0u);

    // The outline at three quarters alpha, a bevel two deep.
    const auto outline = RecordingRenderer::draw (100, 22, [&] (juce::Graphics& g) { look.drawTextEditorOutline (g, 100, 20, editor); });
    // One fill for the frame, then four sides for each of the two bevel levels. The frame's alpha
    // is 255 × 0.75 = 191, or 0xbf.
    ASSERT_EQ (outline.pathFills().size(), 1u + 4u * 2u);
    EXPECT_EQ (outline.pathFills()[0].colour().getARGB(), 0xbf00ff00u);

    editor.setEnabled (false);
    // A disabled editor gets no outline at all, neither frame nor bevel.
    EXPECT_TRUE (RecordingRenderer::draw (100, 22, [&] (juce::Graphics& g) { look.drawTextEditorOutline (g, 100, 20, editor); }).events.empty());
}

TEST_F (OverlayLookTest, LinearSliderIsAFramedBevelAndTextBoxesFollowTheStyle)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff0000ff));

    const auto drawn = RecordingRenderer::draw (100, 24, [&] (juce::Graphics& g)
    {
        look.drawLinearSlider (g, 5, 5, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    });
    const auto fills = drawn.pathFills();
    // One frame and a bevel four levels deep with four sides each, 17 fills in all. The slider
    // position of 50 adds no thumb or track to them.
    ASSERT_EQ (fills.size(), 1u + 4u * 4u);
    EXPECT_EQ (fills[0].colour().getARGB(), 0xff0000ffu);
    // The two probes bracket the inner edge of the frame's left side, which has to lie between x =
    // 1.5 and x = 2.5.
    EXPECT_TRUE (fills[0].covers ({ 1.5f, 10.0f }));
    EXPECT_FALSE (fills[0].covers ({ 2.5f, 10.0f }));

    // The horizontal bar alone gets a see-through label and an editor at 0xb2, about 70 % opaque,
    // over the bar. The vertical bar is treated like a rotary slider, with an opaque background
    // for both.
    struct Case { juce::Slider::SliderStyle style; juce::uint32 labelBackground; juce::uint8 editorAlpha; };
    const Case cases[] = {
        { juce::Slider::LinearBar,          0x00000000, 0xb2 },
        { juce::Slider::LinearBarVertical,  0xff203040, 0xff },
        { juce::Slider::RotaryVerticalDrag, 0xff203040, 0xff },
    };

    // Raised so that the bounds of 50 × 20 and the font of 14 checked below show that slider text
    // boxes do not scale.
    look.scale = 1.5f;

    for (const auto& c : cases)
    {
        juce::Slider styled (c.style, juce::Slider::NoTextBox);
        styled.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff203040));
        styled.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff445566));
        styled.setColour (juce::Label::textColourId, juce::Colour (0xff778899));

        // The look returns a raw pointer that the caller must delete, which the unique_ptr takes
        // care of.
        const std::unique_ptr<juce::Label> box (look.createSliderTextBox (styled));
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), c.labelBackground) << c.style;
        EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff203040).withAlpha (c.editorAlpha));
        // The two text colours have different sources: the editor takes the slider's text box
        // colour, while the label takes the slider's label text colour. Distinct values are set
        // above so that a mix-up shows.
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId).getARGB(), 0xff445566u);
        EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xff778899u);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getARGB(), 0u);
        EXPECT_EQ (box->findColour (juce::TextEditor::outlineColourId).getARGB(), 0u);
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 50, 20));
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    }
}

TEST_F (OverlayLookTest, TooltipsAndDarkMenus)
{
    const juce::String tip ("Shows where the plug-in keeps its settings, presets and the backup of the last import.");

    for (float scale : scales)
    {
        look.scale = scale;
        const auto bounds = look.getTooltipBounds (tip, { 700, 500 }, { 0, 0, 1920, 1080 });
        EXPECT_EQ (bounds.getPosition(), juce::Point<int>());
        // The limit is 300, 375 and 450 at the three scales, as int (300.5 × 1.25 = 375.625) gives
        // 375. A height above one font height shows that the tip wrapped.
        EXPECT_LE (bounds.getWidth(), scaledLength (300.5f, scale));
        EXPECT_GT (bounds.getHeight(), (int) (14.0f * scale));
    }

    const auto menu = RecordingRenderer::draw (80, 40, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 80, 40); });
    ASSERT_EQ (menu.pathFills().size(), 1u);
    EXPECT_EQ (menu.pathFills()[0].colour().getARGB(), 0xff383838u);

    // A dark strip with a half-transparent white triangle.
    const auto arrow = RecordingRenderer::draw (80, 20, [&] (juce::Graphics& g) { look.drawPopupMenuUpDownArrow (g, 80, 20, false); });
    ASSERT_EQ (arrow.pathFills().size(), 2u);
    EXPECT_EQ (arrow.pathFills()[1].colour().getARGB(), 0x7fffffffu);
    // The first fill has to be a gradient, since firstStop reads its stops; it starts in the
    // menu's background colour.
    EXPECT_EQ (firstStop (arrow.pathFills()[0]), 0xff383838u);
}

TEST_F (OverlayLookTest, OnlyACloseButtonForWindows)
{
    const std::unique_ptr<juce::Button> close (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<juce::ShapeButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");

    for (int type : { (int) juce::DocumentWindow::minimiseButton, (int) juce::DocumentWindow::maximiseButton })
        EXPECT_EQ (std::unique_ptr<juce::Button> (look.createDocumentWindowButton (type)), nullptr);

    // A cross of two thin strokes, in near black.
    close->setSize (20, 20);
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        close->paintEntireComponent (g, false);
    }
    // The strokes cross at the centre, while (10, 3) lies between the two upper arms. Full
    // transparency there shows thin strokes and no background behind the cross.
    EXPECT_GT (image.getPixelAt (10, 10).getAlpha(), 0x80);
    EXPECT_EQ (image.getPixelAt (10, 3).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (10, 10).getBrightness(), 0.1f);
}

TEST_F (OverlayLookTest, TooltipsAreLeftAlignedBalancedLinesInTheTooltipColours)
{
    const juce::String tip ("Shows where the plug-in keeps its settings, presets and the backup of the last import, "
                            "and which of them the buttons below export, import or delete.");

    for (float scale : scales)
    {
        look.scale = scale;

        // Regular 14 × scale, the attributed string's own left alignment, lines balanced
        // within int (300.5 × scale).
        juce::AttributedString text;
        // Builds the layout independently from the same font, text and limit, so a change to any
        // of them in the look shows up as different bounds.
        text.append (tip, SharedFonts::getRegular (14.0f * scale), juce::Colours::black);
        juce::TextLayout expected;
        expected.createLayoutWithBalancedLineLengths (text, (float) scaledLength (300.5f, scale));
        // With a single line the check of the left edge further down would hold for any alignment,
        // so the tip must stay long enough to wrap at each scale.
        ASSERT_GT (expected.getNumLines(), 1);

        const auto bounds = look.getTooltipBounds (tip, { 700, 500 }, { 0, 0, 1920, 1080 });
        // Width and height are the layout's own, truncated to whole pixels, with no margin added;
        // the position is the origin, not the mouse.
        EXPECT_EQ (bounds, juce::Rectangle<int> ((int) expected.getWidth(), (int) expected.getHeight())) << scale;

        const auto drawn = RecordingRenderer::draw (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g)
        {
            look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        });

        const auto fills = drawn.pathFills();
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_EQ (fills[0].colour().getARGB(), 0xffffffffu);
        EXPECT_EQ (fills[0].pixelPath().getBounds(), bounds.toFloat());

        const auto glyphs = drawn.glyphs();
        ASSERT_FALSE (glyphs.empty());
        std::set<float> lineStarts;
        float lastY = -1.0f;

        for (const auto& glyph : glyphs)
        {
            EXPECT_EQ (glyph.colour().getARGB(), 0xff000000u);
            EXPECT_FLOAT_EQ (glyph.font.getHeight(), 14.0f * scale);

            // A change of baseline marks a new line, which relies on the glyphs being recorded
            // line by line. Starting lastY at -1 makes the first glyph count as a line start too.
            if (glyph.position.y != lastY)
                lineStarts.insert (glyph.position.x);

            lastY = glyph.position.y;
        }

        // Every line starts at the left edge.
        EXPECT_EQ (lineStarts.size(), 1u) << scale;
        EXPECT_NEAR (*lineStarts.begin(), 0.0f, 0.01f) << scale;
    }
}

TEST_F (OverlayLookTest, MenuItemsAreJucesOwn)
{
    // The items of this look's (dark) menus are drawn by JUCE's own V4 look, on this look's
    // colours and fonts.
    struct Case { bool separator, active, highlighted, ticked, subMenu; const char* shortcut; };
    // The rows cover a separator, a ticked item, a highlighted item with arrow and shortcut, and
    // an inactive item that is highlighted and ticked.
    const Case cases[] = {
        { true,  true,  false, false, false, "" },
        { false, true,  false, true,  false, "" },
        { false, true,  true,  false, true,  "Ctrl+Z" },
        { false, false, true,  true,  false, "" },
    };

    for (float scale : scales)
    {
        look.scale = scale;

        for (const auto& c : cases)
        {
            const auto draw = [&] (bool juceOwn)
            {
                return RecordingRenderer::draw (240, 24, [&] (juce::Graphics& g)
                {
                    const juce::Rectangle<int> area (0, 0, 240, 24);

                    if (juceOwn)
                        look.juce::LookAndFeel_V4::drawPopupMenuItem (g, area, c.separator, c.active, c.highlighted, c.ticked,
                                                                      c.subMenu, "Rename", c.shortcut, nullptr, nullptr);
                    else
                        look.drawPopupMenuItem (g, area, c.separator, c.active, c.highlighted, c.ticked,
                                                c.subMenu, "Rename", c.shortcut, nullptr, nullptr);
                });
            };

            const auto drawn = draw (false);
            // Two empty recordings would also compare as equal, so this makes sure that something
            // was drawn.
            EXPECT_FALSE (drawn.events.empty());
            EXPECT_TRUE (drawn.drawsTheSameAs (draw (true))) << scale << " " << c.separator << c.highlighted;
        }
    }
}
