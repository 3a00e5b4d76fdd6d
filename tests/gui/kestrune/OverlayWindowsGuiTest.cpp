/*
 * Exercises one overlay look-and-feel from window creation down to single painted lines: alert
 * boxes, dialog frames, text-editor outlines and labels under edit, the last two set against other
 * looks. The fixture owns that look and installs it as the default, so alerts opened without
 * naming a look use it as well. Behaviour that needs messages or keyboard focus runs on real
 * desktop windows, while painting goes into a RecordingRenderer whose fills and glyphs are
 * compared with computed positions and exact colours. Tests that loop over scales set the look's
 * scale before the calls they measure.
 */
#include "gui/GuiTestSupport.h"
#include "support/OnScreen.h"
#include "kestrune/lookandfeel/LfTextEditor.h"
#include "kestrune/lookandfeel/LookAndFeelOverlay.h"
#include "kestrune/lookandfeel/LookAndFeelOverlayButton.h"
#include "kestrune/lookandfeel/LookAndFeelToolbar.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/RecordingRenderer.h"

#include <algorithm>
#include <memory>

namespace
{
    // The fractional scales show up rounding: a length of 22.5 becomes 22, 28 and 33, because the
    // scaled value is cut down to an int.
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

    class OverlayWindowsOnScreen : public guitest::DisplayTest
    {
    protected:
        void SetUp() override
        {
            DisplayTest::SetUp();

            // A skip raised in the base SetUp only leaves that function, so it has to be tested
            // for here before the look is installed.
            if (! IsSkipped())
                juce::ScalableLookAndFeel::makeDefaultLook (&overlayLook);
        }

        LookAndFeelOverlay overlayLook;
    };

    /** A window on the desktop holding one component that can take the keyboard focus. */
    template <typename Content>
    class FocusWindow : public juce::Component
    {
    public:
        FocusWindow()
        {
            addAndMakeVisible (content);
            content.setBounds (10, 10, 150, 24);
            setSize (200, 60);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        // The destructor body runs before content is destroyed, so a look set on the content is
        // detached while the component still exists.
        ~FocusWindow() override   { content.setLookAndFeel (nullptr); }

        // Focus arrives from the window system through messages, so the request is repeated while
        // messages are dispatched until the content, or a child of it, has the focus. Once it has,
        // the window is no longer raised. Callers must check the result, since the wait can end
        // without focus.
        bool focus()
        {
            return testsupport::dispatchMessagesUntil ([this]
            {
                if (! content.hasKeyboardFocus (true))
                {
                    toFront (true);
                    content.grabKeyboardFocus();
                }

                return content.hasKeyboardFocus (true);
            });
        }

        Content content;
    };

    // Matches the exact text among the alert's direct children and returns the first hit, or
    // nullptr if there is none. The alert keeps ownership of the button.
    juce::Button* buttonOf (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == text)
                    return button;

        return nullptr;
    }
}

// Each case fixes the number of buttons, their results and their shortcuts. A lone button gives 0,
// two give 1 and 0, three give 1, 2 and 0, so the last one, which also takes escape, yields 0.
// Counts of 0 and 4 produce no buttons at all.
TEST_F (OverlayWindowsOnScreen, AlertWindowButtonsAndKeys)
{
    struct Button { juce::String text; int result; std::vector<juce::KeyPress> keys; };
    struct Case { int numButtons; std::vector<Button> buttons; };

    const auto key = [] (int code) { return juce::KeyPress (code, 0, 0); };
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    // Return belongs to the first button when there are one or two; with three buttons none may
    // claim it.
    const auto enter = juce::KeyPress (juce::KeyPress::returnKey);

    const Case cases[] = {
        { 0, {} },
        { 1, { { "OK", 0, { escape, enter } } } },
        { 2, { { "Yes", 1, { enter, key ('y') } }, { "No", 0, { escape, key ('n') } } } },
        { 2, { { "Save", 1, { enter, key ('s') } }, { "Skip", 0, { escape } } } },      // same initial
        { 3, { { "Yes", 1, { key ('y') } }, { "No", 2, { key ('n') } }, { "Cancel", 0, { escape } } } },
        { 4, {} },
    };

    for (const auto& c : cases)
    {
        // Texts are filled in even for cases that expect no buttons, so an empty alert results
        // from the count passed in and not from missing names.
        const juce::String texts[] = { c.buttons.size() > 0 ? c.buttons[0].text : "Yes",
                                       c.buttons.size() > 1 ? c.buttons[1].text : "No",
                                       c.buttons.size() > 2 ? c.buttons[2].text : "Cancel" };

        const std::unique_ptr<juce::AlertWindow> alert (overlayLook.createAlertWindow ("DELETE USER PRESET", "Delete it?",
                                                                                       texts[0], texts[1], texts[2],
                                                                                       juce::MessageBoxIconType::QuestionIcon,
                                                                                       c.numButtons, nullptr));
        ASSERT_NE (alert, nullptr);
        EXPECT_FALSE (alert->isOpaque());
        ASSERT_EQ (alert->getNumButtons(), (int) c.buttons.size()) << c.numButtons;

        for (size_t i = 0; i < c.buttons.size(); ++i)
        {
            auto* button = buttonOf (*alert, c.buttons[i].text);
            ASSERT_NE (button, nullptr) << c.buttons[i].text;
            EXPECT_EQ (button->getCommandID(), c.buttons[i].result) << c.buttons[i].text;
            EXPECT_EQ (button->getHeight(), 22);

            for (const auto& k : c.buttons[i].keys)
                EXPECT_TRUE (button->isRegisteredForShortcut (k)) << c.buttons[i].text << " " << k.getTextDescription();

            // The reverse check: a probed key that isn't listed for the button must not trigger
            // it. For "Skip" this rules out s, which "Save" already holds, as well as enter, y and
            // n.
            for (const auto& other : { escape, enter, key ('y'), key ('n'), key ('s') })
                if (std::find (c.buttons[i].keys.begin(), c.buttons[i].keys.end(), other) == c.buttons[i].keys.end())
                    EXPECT_FALSE (button->isRegisteredForShortcut (other)) << c.buttons[i].text << " " << other.getTextDescription();
        }
    }
}

TEST_F (OverlayWindowsOnScreen, AlertsThroughTheDefaultLookAreAsynchronous)
{
    for (float scale : scales)
    {
        overlayLook.scale = scale;
        // No button yields -1, so this value marks the callback as not yet run. The callback
        // writes to this local by reference, which is why the loop waits for it before the next
        // pass.
        int result = -1;

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Import")
                                          .withMessage ("Replace the current settings?")
                                          .withButton ("Replace")
                                          .withButton ("Cancel"),
                                      [&result] (int chosen) { result = chosen; });

        juce::AlertWindow* alert = nullptr;
        // The window is looked up among the desktop windows while messages are dispatched, since
        // showAsync hands back no pointer to it.
        ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&alert]
        {
            alert = dynamic_cast<juce::AlertWindow*> (guitest::findDesktopWindow ([] (juce::Component& c)
                                                      { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr; }));
            return alert != nullptr;
        }));

        EXPECT_EQ (&alert->getLookAndFeel(), &overlayLook);
        ASSERT_EQ (alert->getNumButtons(), 2);
        auto* replace = buttonOf (*alert, "Replace");
        ASSERT_NE (replace, nullptr);
        EXPECT_EQ (replace->getHeight(), scaledLength (22.5f, scale));
        // Still -1 with the alert on screen: showing it neither blocked nor answered by itself.
        EXPECT_EQ (result, -1);

        // triggerClick only posts the click, so messages must be dispatched before the result can
        // arrive. The alert may be gone after that and is not touched again.
        replace->triggerClick();
        EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&result] { return result != -1; }));
        EXPECT_EQ (result, 1);
    }
}

TEST_F (OverlayWindowsOnScreen, AlertBoxTitleBandShadowLines)
{
    const std::unique_ptr<juce::AlertWindow> alert (overlayLook.createAlertWindow ("Import", "Replace the current settings?",
                                                                                   "OK", {}, {}, juce::MessageBoxIconType::NoIcon,
                                                                                   1, nullptr));
    alert->setSize (300, 150);
    // Left empty, so no message text is laid out and the recording holds just what the box itself
    // draws.
    juce::TextLayout layout;

    for (float scale : scales)
    {
        overlayLook.scale = scale;
        const auto drawn = RecordingRenderer::draw (300, 150, [&] (juce::Graphics& g)
        {
            overlayLook.drawAlertBox (g, *alert, { 20, 50, 260, 40 }, layout);
        });

        const auto one = scale == 1.0f;
        // Scale 1 has four shadow lines ending in 0x11; the larger scales have five, with 0x15 in
        // fourth place. The last entry is therefore not read at scale 1.
        const juce::uint32 shadow[] = { 0x99000000, 0x55000000, 0x22000000, one ? 0x11000000u : 0x15000000u, 0x10000000 };
        // Centre of the first shadow line, half a pixel below the end of the band's gradient: 34.5
        // against 34 at scale 1, 42.5 against 42 at 1.25, 50.5 against 50 at 1.5. The others
        // follow one pixel apart.
        const auto y0 = 32.0f * scale + 2.5f;

        for (int i = 0; i < (one ? 4 : 5); ++i)
        {
            // The height limit keeps taller fills of the same colour from being counted as shadow
            // lines.
            const auto lines = drawn.select ([&] (const Recording::Event& e)
            {
                return e.colour().getARGB() == shadow[i] && e.pixelPath().getBounds().getHeight() <= 1.01f;
            });
            ASSERT_EQ (lines.size(), 1u) << scale << " " << i;
            EXPECT_NEAR (lines[0].pixelPath().getBounds().getCentreY(), y0 + (float) i, 0.01f);
            EXPECT_NEAR (lines[0].pixelPath().getBounds().getX(), 3.0f, 0.01f);
            EXPECT_NEAR (lines[0].pixelPath().getBounds().getRight(), 296.5f, 0.01f);
        }

        // The fourth shade belonging to the other scales must not turn up anywhere.
        EXPECT_EQ (drawn.fillsIn (juce::Colour (one ? 0x15000000 : 0x11000000)).size(), 0u) << scale;

        // The title band's gradient from int (6.5 × scale) + 2 to int (32.5 × scale) + 2.
        const auto band = drawn.select ([] (const Recording::Event& e) { return e.fill.isGradient(); });
        ASSERT_EQ (band.size(), 1u);
        EXPECT_FLOAT_EQ (band[0].fill.gradient->point1.y, (float) (scaledLength (6.5f, scale) + 2));
        EXPECT_FLOAT_EQ (band[0].fill.gradient->point2.y, (float) (scaledLength (32.5f, scale) + 2));
        EXPECT_EQ (band[0].fill.gradient->getColour (1).getARGB(), 0xffd1d1d1u);
        EXPECT_EQ (band[0].pixelPath().getBounds().getHeight(), (float) scaledLength (40.5f, scale));
    }
}

TEST_F (OverlayWindowsOnScreen, DialogFrameHasOnlyACloseButton)
{
    for (float scale : scales)
    {
        overlayLook.scale = scale;

        juce::DocumentWindow dialog ("CREATE USER PRESET", juce::Colours::white, juce::DocumentWindow::allButtons, false);
        // The window asks for all buttons, but the look decides which are created. It must be set
        // before the buttons are queried, as changing the look rebuilds them.
        dialog.setLookAndFeel (&overlayLook);
        dialog.setUsingNativeTitleBar (false);
        dialog.setTitleBarHeight (scaledLength (30.5f, scale));
        dialog.setSize (400, 200);

        EXPECT_EQ (dialog.getMinimiseButton(), nullptr);
        EXPECT_EQ (dialog.getMaximiseButton(), nullptr);
        auto* close = dialog.getCloseButton();
        ASSERT_NE (close, nullptr);

        // bw = h − h / 8, bh = int (h / 2.6), right end bw + bw / 4 + int (3.5 × scale) from the bar's.
        const auto bar = dialog.getTitleBarArea();
        // At scale 1.5 the bar is 45 high: h / 8 is 5, so bw is 40 and bh is int (17.3) = 17. The
        // button then starts 40 + 10 + 5 = 55 left of the bar's right end and 16 below its top.
        const auto h = bar.getHeight();
        const auto bw = h - h / 8;
        const auto bh = (int) ((float) h / 2.6f);
        EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (bar.getRight() - bw - bw / 4 - scaledLength (3.5f, scale),
                                                             bar.getY() + bh - 1, bw, bh)) << scale;

        const auto drawn = RecordingRenderer::draw (400, h, [&] (juce::Graphics& g)
        {
            overlayLook.drawDocumentWindowTitleBar (dialog, g, 400, h, 7, 300, nullptr, true);
        });

        const auto band = drawn.select ([] (const Recording::Event& e) { return e.fill.isGradient(); });
        ASSERT_EQ (band.size(), 1u);
        // The same gradient as in the alert box, but without the offset of 2: it runs from 6 to 32
        // at scale 1.
        EXPECT_FLOAT_EQ (band[0].fill.gradient->point1.y, (float) scaledLength (6.5f, scale));
        EXPECT_FLOAT_EQ (band[0].fill.gradient->point2.y, (float) scaledLength (32.5f, scale));

        const auto title = drawn.glyphsIn (juce::Colour (0xff111111));
        // The title is drawn twice, in dark grey and in white one pixel lower, so both colours
        // must give the same number of glyphs.
        const auto white = drawn.glyphsIn (juce::Colours::white);
        ASSERT_FALSE (title.empty());
        ASSERT_EQ (title.size(), white.size());
        // The 7 is the title space's left edge passed to the draw call; with the scaled indent the
        // text starts at 17, 20 and 22.
        EXPECT_FLOAT_EQ (title[0].position.x, (float) (scaledLength (10.5f, scale) + 7));
        EXPECT_NEAR (white[0].position.y - title[0].position.y, 1.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ (title[0].font.getHeight(), 16.0f * scale);
        EXPECT_TRUE (title[0].isOnTypeface (SharedFonts::getTypeface (SharedFonts::bold)));

        // Detaches the dialog from the shared look before the dialog is destroyed at the end of
        // the pass.
        dialog.setLookAndFeel (nullptr);
    }

    // A 30-high bar: a 27 × 11 button 36 left of the bar's right end, 10 below its top.
    juce::DocumentWindow window ("Settings", juce::Colours::white, juce::DocumentWindow::closeButton, false);
    juce::ShapeButton close ("close", {}, {}, {});
    // The loop leaves the scale at 1.5, and the numbers below hold for 1.
    overlayLook.scale = 1.0f;
    overlayLook.positionDocumentWindowButtons (window, 0, 0, 400, 30, nullptr, nullptr, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (364, 10, 27, 11));

    // Without a close button the call must cope with the null pointer and leave the other two
    // buttons where they are.
    juce::ShapeButton untouched ("other", {}, {}, {});
    untouched.setBounds (1, 2, 3, 4);
    overlayLook.positionDocumentWindowButtons (window, 0, 0, 400, 30, &untouched, &untouched, nullptr, false);
    EXPECT_EQ (untouched.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST_F (OverlayWindowsOnScreen, FocusedTextEditorOutlines)
{
    FocusWindow<juce::TextEditor> window;
    auto& editor = window.content;
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffff0000));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ff00));

    LookAndFeelToolbar toolbarLook;
    LfTextEditor fieldLook;

    // Calls the look directly with the editor's current state, so several looks can be compared on
    // one focused editor without assigning them to it.
    const auto outline = [&editor] (juce::LookAndFeel_V2& look)
    {
        return RecordingRenderer::draw (150, 28, [&] (juce::Graphics& g) { look.drawTextEditorOutline (g, 150, 24, editor); });
    };

    // Must be recorded before the window takes the focus, because the look reads the focus state
    // at the time of drawing.
    const auto unfocusedOverlay = outline (overlayLook);
    ASSERT_TRUE (window.focus());

    // The overlay look: a one-pixel line in the focus colour, the bevel two deep.
    const auto focusedOverlay = outline (overlayLook);
    // One fill for the outline, then one per side for each step of the bevel: 1 + 4 × 2 = 9. The
    // outline comes first, so index 0 is its colour.
    ASSERT_EQ (focusedOverlay.pathFills().size(), 1u + 4u * 2u);
    EXPECT_EQ (focusedOverlay.pathFills()[0].colour().getARGB(), 0xffff0000u);
    // The point lies in the second pixel column at mid-height: a one-pixel line misses it, a
    // two-pixel line covers it.
    EXPECT_FALSE (focusedOverlay.pathFills()[0].covers ({ 1.5f, 12.0f }));
    EXPECT_EQ (unfocusedOverlay.pathFills()[0].colour().getARGB(), 0xbf00ff00u);

    // The toolbar look: two pixels in the focus colour over a bevel four deep.
    const auto focusedToolbar = outline (toolbarLook);
    ASSERT_EQ (focusedToolbar.pathFills().size(), 1u + 4u * 4u);
    EXPECT_EQ (focusedToolbar.pathFills()[0].colour().getARGB(), 0xffff0000u);
    EXPECT_TRUE (focusedToolbar.pathFills()[0].covers ({ 1.5f, 12.0f }));

    // The text-field look shows no outline, focused or not.
    for (const auto& fill : outline (fieldLook).pathFills())
        EXPECT_EQ (fill.colour().getAlpha(), 0);

    // A read-only editor with the focus is drawn as an unfocused one.
    editor.setReadOnly (true);
    // Confirms that the focus is still there, so the changed drawing below comes from the
    // read-only state alone. The toolbar bevel drops from four steps to three.
    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (outline (overlayLook).pathFills()[0].colour().getARGB(), 0xbf00ff00u);
    EXPECT_EQ (outline (toolbarLook).pathFills().size(), 1u + 4u * 3u);
}

TEST_F (OverlayWindowsOnScreen, LabelsBeingEdited)
{
    FocusWindow<juce::Label> window;
    auto& label = window.content;
    label.setText ("User 3", juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff445566));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xff0000ff));
    // Opens the label's own editor as a child, which shows the text during editing; a look that
    // also drew the label's text would put it on screen twice.
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    LookAndFeelToolbar toolbarLook;
    LfBubbleTextEditor bubbleLook;
    LookAndFeelOverlayButton buttonLook;

    const auto draw = [&label] (juce::LookAndFeel_V2& look)
    {
        return RecordingRenderer::draw (150, 24, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
    };

    // Overlay and bubble: no text, a frame in the outline colour.
    for (juce::LookAndFeel_V2* look : { (juce::LookAndFeel_V2*) &overlayLook, (juce::LookAndFeel_V2*) &bubbleLook })
    {
        const auto drawn = draw (*look);
        EXPECT_TRUE (drawn.glyphs().empty());
        EXPECT_EQ (drawn.fillsIn (juce::Colour (0xff0000ff)).size(), 1u);
    }

    // Toolbar and overlay button: only the background.
    for (juce::LookAndFeel_V2* look : { (juce::LookAndFeel_V2*) &toolbarLook, (juce::LookAndFeel_V2*) &buttonLook })
    {
        const auto drawn = draw (*look);
        EXPECT_TRUE (drawn.glyphs().empty());
        // Exactly one fill in the background colour proves that no frame was drawn, although the
        // label has an outline colour set.
        ASSERT_EQ (drawn.pathFills().size(), 1u);
        EXPECT_EQ (drawn.pathFills()[0].colour().getARGB(), 0xff445566u);
    }

    // Closes the editor and discards its contents while the label and the looks still exist.
    label.hideEditor (true);
}
