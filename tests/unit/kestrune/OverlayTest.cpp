// The overlay base, the framed window overlay, the preset and instance-name dialogs and the
// information banner, without windows: geometry, drawing through the recording renderer, the
// enabling rules of the name fields and the order of the messages they send.

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/EditInstanceNameOverlay.h"
#include "kestrune/editor/InfoBanner.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "support/OnScreen.h"
#include "support/RecordingRenderer.h"
#include "support/StateFixtures.h"
#include "support/kestrune/TestProduct.h"

using namespace testsupport;

namespace
{
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

    /** Every message an overlay sends, in the order they arrive. */
    struct MessageLog  : juce::ActionListener, juce::ChangeListener
    {
        // Listens from construction to destruction. The overlay is held by reference and has to
        // outlive the log, since the destructor unregisters from it.
        explicit MessageLog (AbstractOverlay& o) : overlay (o)
        {
            overlay.addActionListener (this);
            overlay.addChangeListener (this);
        }

        ~MessageLog() override
        {
            overlay.removeActionListener (this);
            overlay.removeChangeListener (this);
        }

        void actionListenerCallback (const juce::String& message) override  { events.add (message); }
        // A change message carries no text, so it is recorded as the word "close", which the
        // expected strings in the tests rely on.
        void changeListenerCallback (juce::ChangeBroadcaster*) override      { events.add ("close"); }

        // Runs the queue, returns the messages since the previous call joined by blanks, and
        // empties the log. An action followed by a close request reads "action close"; a second
        // call straight after gives an empty string.
        juce::String delivered()
        {
            // JUCE posts action messages and triggered clicks to the message queue, so without
            // this the log would still be empty.
            dispatchPendingMessages();
            auto text = events.joinIntoString (" ");
            events.clear();
            return text;
        }

        AbstractOverlay& overlay;
        juce::StringArray events;
    };

    juce::Rectangle<float> boundsOf (const Recording::Event& e)
    {
        return e.pixelPath().getBounds();
    }

    /** Typing or pasting: the text goes through the field's input filter. */
    void type (juce::TextEditor& field, const juce::String& text)
    {
        // setText() does not run the input filter and, with false, tells no listener, whereas
        // insertTextAtCaret() does run the filter. Emptying the field first keeps the text from
        // being added to that of the previous case. The dispatch at the end lets the field's
        // listeners update the buttons before the caller looks at them.
        field.setText ({}, false);
        field.insertTextAtCaret (text);
        dispatchPendingMessages();
    }

    // Builds the event by hand: releaseX becomes its current position and pressX the position of
    // the press, both at a height of 5. It counts as a single click without a drag, even when the
    // two positions differ.
    juce::MouseEvent mouseUpAt (juce::Component& target, float pressX, float releaseX)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { releaseX, 5.0f }, juce::ModifierKeys(),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &target, &target, now, { pressX, 5.0f }, now, 1, false };
    }

    class OverlayFixture : public FreshDataFolderTest
    {
    protected:
        // Declared before the controller, whose constructor is given the store: members are built
        // in this order and destroyed in reverse.
        ProductSettingsStore store;
        StateController controller { makeSmallManager(), "Small", store };
    };
}

//==============================================================================
TEST (WindowOverlayGeometry, FollowsTheScaleNotTheOverlaysSize)
{
    struct Case { float scale; int windowWidth, windowHeight, margin, contentMargin; juce::Rectangle<int> content; };
    // The content box starts at y 0 and loses one content margin on the left, one on the right and
    // two at the bottom. At 1.25 that is 525 - 2 x 18 = 489 wide and 250 - 2 x 18 = 214 high.
    const Case cases[] = {
        { 1.0f,  420, 200, 2, 14, { 14, 0, 392, 172 } },
        { 1.25f, 525, 250, 3, 18, { 18, 0, 489, 214 } },
        { 1.5f,  630, 300, 3, 21, { 21, 0, 588, 258 } },
    };

    for (const auto& c : cases)
    {
        WindowOverlay overlay ("T");
        // Matches none of the window sizes in the table, so values taken from the component's own
        // size would fail.
        overlay.setSize (330, 140);
        overlay.setScale (c.scale);
        // setScale() does nothing for the scale of 1 an overlay starts with, so the layout is
        // asked for directly.
        overlay.resized();

        const auto g = WindowOverlay::computeGeometry (c.scale);
        EXPECT_EQ (g.windowWidth, c.windowWidth) << c.scale;
        EXPECT_EQ (g.windowHeight, c.windowHeight) << c.scale;
        EXPECT_EQ (g.margin, c.margin) << c.scale;
        EXPECT_EQ (overlay.getContentMargin(), c.contentMargin) << c.scale;
        EXPECT_EQ (overlay.getContentBounds(), c.content) << c.scale;
        // The area is one margin wider than the window, 420 + 2 = 422 at scale 1, but no higher.
        EXPECT_EQ (overlay.getWindowArea(), juce::Rectangle<int> (0, 0, c.windowWidth + c.margin, c.windowHeight)) << c.scale;
    }
}

TEST (WindowOverlayFrame, ShadowLinesAtEachScale)
{
    struct Line { float x; juce::uint32 argb; };
    // One entry for each pixel row from the top. Scale 1 has four rows starting at x 0; the larger
    // scales have five, starting at x 1 and fainter from the second row on.
    const std::vector<Line> atOne   { { 0, 0x99000000u }, { 0, 0x55000000u }, { 0, 0x22000000u }, { 0, 0x11000000u } };
    const std::vector<Line> larger  { { 1, 0x99000000u }, { 1, 0x50000000u }, { 1, 0x20000000u }, { 1, 0x10000000u }, { 1, 0x09000000u } };

    for (float s : scales)
    {
        SCOPED_TRACE (s);
        WindowOverlay overlay ("T");
        overlay.setScale (s);
        overlay.setSize (330, 140);

        const auto recording = RecordingRenderer::draw (330, 140, [&] (juce::Graphics& g) { overlay.paint (g); });
        const auto fills = recording.pathFills();
        ASSERT_FALSE (fills.empty());

        // The panel reaches 10 pixels above the top; the renderer clips it to the overlay.
        EXPECT_EQ (fills.front().colour(), juce::Colour (0xffeeeeeeu));
        // Two opposite corners, taken half a pixel inside, show that the panel spans the whole
        // overlay.
        EXPECT_TRUE (fills.front().covers ({ 0.5f, 0.5f }));
        EXPECT_TRUE (fills.front().covers ({ 329.5f, 139.5f }));

        const auto& expected = s == 1.0f ? atOne : larger;
        std::vector<Recording::Event> shadow;
        // Picks out the translucent black fills. The light panel and the translucent white
        // highlight have a red value above 0 and drop out.
        for (const auto& e : fills)
            if (e.colour().getRed() == 0 && e.colour().getAlpha() < 0xff)
                shadow.push_back (e);

        // Has to stop the test on a mismatch, because the loop indexes shadow by the length of
        // expected.
        ASSERT_EQ (shadow.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (shadow[i].colour(), juce::Colour (expected[i].argb)) << i;
            // The rows end at 329.5, half a pixel short of the overlay, wherever they start: from
            // x 1 the width is 328.5.
            EXPECT_EQ (boundsOf (shadow[i]), juce::Rectangle<float> (expected[i].x, (float) i, 329.5f - expected[i].x, 1.0f)) << i;
        }

        const auto highlight = recording.fillsIn (juce::Colour (0xeeffffffu));
        ASSERT_EQ (highlight.size(), 1u);
        EXPECT_EQ (boundsOf (highlight[0]), juce::Rectangle<float> (0, 0, 330, 1));
        // Once painted, the overlay reports its own size as the window area. The geometry test
        // does not paint and gets 422 x 200 at scale 1.
        EXPECT_EQ (overlay.getWindowArea(), juce::Rectangle<int> (0, 0, 330, 140));
    }
}

TEST (WindowOverlayFrame, APressOnTheOverlayNeverClosesIt)
{
    WindowOverlay overlay ("T");
    overlay.setSize (330, 140);
    overlay.resized();
    MessageLog log (overlay);

    // Two opposite corners and the centre. withNewPosition() puts the whole point in place of the
    // fixed height that mouseUpAt() uses.
    for (auto p : { juce::Point<float> (0, 0), { 330, 140 }, { 165, 70 } })
        overlay.mouseDown (mouseUpAt (overlay, p.x, p.x).withNewPosition (p));

    EXPECT_EQ (log.delivered(), "");
}

TEST (AbstractOverlayScale, TheSameScaleLaysNothingOut)
{
    struct Counting : AbstractOverlay
    {
        void resized() override { ++layouts; }
        int layouts = 0;
    };

    Counting overlay;
    // The cached image is there from construction, before a layout or a change of scale.
    EXPECT_NE (overlay.getCachedComponentImage(), nullptr);
    overlay.setScale (1.0f);
    EXPECT_EQ (overlay.layouts, 0);
    overlay.setScale (1.5f);
    overlay.setScale (1.5f);
    EXPECT_EQ (overlay.layouts, 1);
    // NaN compares unequal to itself, so the check for an unchanged scale lets it through both
    // times: 1 + 2 = 3 layouts.
    overlay.setScale (std::numeric_limits<float>::quiet_NaN());
    overlay.setScale (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (overlay.layouts, 3);
}

TEST (AbstractOverlayText, ShadowOnePixelBelowAndEllipsis)
{
    struct Plain : AbstractOverlay {};
    Plain overlay;

    // Draws the label into a fresh recording; the width decides whether its 14 characters fit or
    // are shortened.
    const auto draw = [&] (bool useColour, int width)
    {
        return RecordingRenderer::draw (300, 60, [&] (juce::Graphics& g)
        {
            overlay.drawTextWithShadow (g, "Instance name:", 10, 10, width, 20, 14.0f, false,
                                        juce::Justification::centredLeft, useColour, juce::Colour (0xff102030u));
        });
    };

    for (bool useColour : { false, true })
    {
        const auto r = draw (useColour, 200);
        const auto shadow = r.glyphsIn (juce::Colour (0x7fffffffu));
        // With useColour false the colour passed in is ignored and the text comes out in
        // translucent black.
        const auto text = r.glyphsIn (juce::Colour (useColour ? 0xff102030u : 0x55000000u));
        ASSERT_EQ (shadow.size(), 13u);   // the blank draws no glyph
        ASSERT_EQ (text.size(), 13u);
        // Shadow and text are drawn in the same glyph order, so an index means the same letter in
        // both.
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ (shadow[i].position, text[i].position + juce::Point<float> (0, 1)) << i;
        EXPECT_EQ (text[0].font.getHeight(), 14.0f);
    }

    juce::String shortened;
    // The recording's glyph numbers are read back as characters, which puts the dots of the
    // ellipsis into the string as well.
    for (const auto& e : draw (false, 50).glyphsIn (juce::Colour (0x55000000u)))
        shortened += juce::String::charToString ((juce::juce_wchar) e.glyphNumber);
    EXPECT_TRUE (shortened.endsWith ("...")) << shortened;
    // Shorter than the full label even with the dots counted, so letters really were dropped.
    EXPECT_LT (shortened.length(), 14);

    // The paragraph wraps and keeps every word; its font follows the overlay's scale.
    overlay.setScale (1.5f);
    const auto paragraph = RecordingRenderer::draw (300, 200, [&] (juce::Graphics& g)
    {
        overlay.drawLabelText (g, "one two three four five six", 0, 30, 80, juce::Colour (0xff000000u));
    });
    const auto black = paragraph.glyphsIn (juce::Colour (0xff000000u));
    ASSERT_FALSE (black.empty());
    // The font is scaled, 14 x 1.5 = 21, but the y of 30 passed in is not: it is the baseline of
    // the first line as it stands.
    EXPECT_EQ (black.front().font.getHeight(), 21.0f);
    EXPECT_EQ (black.front().position.y, 30.0f);
    // The last glyph sits lower than the first, so a width of 80 took more than one line.
    EXPECT_GT (black.back().position.y, 30.0f);
    juce::String words;
    for (const auto& e : black)
        words += juce::String::charToString ((juce::juce_wchar) e.glyphNumber);
    // Blanks draw no glyph, so the words run together; a word lost in wrapping would be missing
    // here.
    EXPECT_EQ (words, "onetwothreefourfivesix");
    // The shadow stays one pixel below the text at scale 1.5 as well.
    EXPECT_EQ (paragraph.glyphsIn (juce::Colour (0x99ffffffu)).front().position.y, 31.0f);
}

//==============================================================================
TEST_F (OverlayFixture, NameOverlayLayoutsAtEachScale)
{
    struct Case { float scale; juce::Rectangle<int> size, field, accept, cancel; };
    // The accepting button ends one content margin before the right edge, and Cancel ends one
    // margin before that button, with the margins from the geometry test. At 1.25 this gives 282 +
    // 150 = 432 = 450 - 18 and 179 + 100 = 279 = 282 - 3.
    const Case cases[] = {
        { 1.0f,  { 0, 0, 360, 140 }, { 114, 66, 230, 20 }, { 226, 102, 120, 26 }, { 144, 102, 80, 26 } },
        { 1.25f, { 0, 0, 450, 175 }, { 142, 83, 288, 25 }, { 282, 128, 150, 33 }, { 179, 128, 100, 33 } },
        { 1.5f,  { 0, 0, 540, 210 }, { 171, 99, 345, 30 }, { 339, 152, 180, 39 }, { 216, 152, 120, 39 } },
    };

    testsupport::TestProduct processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        AddUserPresetOverlay add ("CREATE USER PRESET", controller);
        EditInstanceNameOverlay rename ("RENAME INSTANCE", processor);
        // No size is set here: the overlays size themselves, on construction for scale 1 and in
        // setScale() for the larger scales.
        add.setScale (c.scale);
        rename.setScale (c.scale);

        EXPECT_EQ (add.getLocalBounds(), c.size);
        EXPECT_EQ (add.getNameEditor().getBounds(), c.field);
        EXPECT_EQ (add.getAddButton().getBounds(), c.accept);
        EXPECT_EQ (add.getCancelButton().getBounds(), c.cancel);
        EXPECT_EQ (rename.getLocalBounds(), c.size);
        EXPECT_EQ (rename.getNameEditor().getBounds(), c.field);
        EXPECT_EQ (rename.getRenameButton().getBounds(), c.accept);
        EXPECT_EQ (rename.getCancelButton().getBounds(), c.cancel);
        // The font height is not cut to whole pixels: 14 x 1.25 = 17.5.
        EXPECT_EQ (add.getNameEditor().getFont().getHeight(), 14.0f * c.scale);
    }
}

TEST_F (OverlayFixture, ConfirmationLayoutsAtScaleOneAndOneAndAHalf)
{
    struct Case { const char* what; float scale; juce::Rectangle<int> size, confirm, cancel; };
    // The gap between the confirm button and the right edge depends on the dialog: at scale 1 it
    // is 330 - 316 = 14 for overwriting and 320 - 311 = 9 for deleting. Cancel ends 2 pixels
    // before the confirm button, or 3 at scale 1.5. The empty rectangle stands for a dialog
    // without a Cancel button.
    const Case cases[] = {
        { "overwrite default", 1.0f, { 0, 0, 330, 140 }, { 196, 102, 120, 26 }, { 114, 102, 80, 26 } },
        { "overwrite default", 1.5f, { 0, 0, 495, 210 }, { 294, 152, 180, 39 }, { 171, 152, 120, 39 } },
        { "delete",            1.0f, { 0, 0, 320, 110 }, { 201, 73, 110, 26 },  { 119, 73, 80, 26 } },
        { "delete",            1.5f, { 0, 0, 480, 165 }, { 301, 109, 165, 39 }, { 178, 109, 120, 39 } },
        { "revert default",    1.0f, { 0, 0, 360, 140 }, { 241, 103, 110, 26 }, { 159, 103, 80, 26 } },
        { "revert default",    1.5f, { 0, 0, 540, 210 }, { 361, 154, 165, 39 }, { 238, 154, 120, 39 } },
        { "slots in use",      1.0f, { 0, 0, 320, 110 }, { 226, 74, 80, 22 },   {} },
        { "slots in use",      1.5f, { 0, 0, 480, 165 }, { 339, 111, 120, 33 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + " " + juce::String (c.scale));
        std::unique_ptr<WindowOverlay> overlay;
        // Both point into the dialog that overlay owns and are valid as long as it is. cancel
        // stays null for the dialog with a single button.
        juce::Button* confirm = nullptr;
        juce::Button* cancel = nullptr;
        const juce::String what (c.what);

        if (what == "overwrite default")
        {
            // The button getters are called through the concrete type; after that the dialog is
            // handled as a WindowOverlay.
            auto* o = new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET");
            overlay.reset (o); confirm = &o->getConfirmButton(); cancel = &o->getCancelButton();
        }
        else if (what == "delete")
        {
            auto* o = new DeleteUserPresetOverlay ("DELETE USER PRESET", controller);
            overlay.reset (o); confirm = &o->getConfirmButton(); cancel = &o->getCancelButton();
        }
        else if (what == "revert default")
        {
            auto* o = new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET");
            overlay.reset (o); confirm = &o->getConfirmButton(); cancel = &o->getCancelButton();
        }
        else
        {
            auto* o = new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE");
            overlay.reset (o); confirm = &o->getOkButton();
        }

        overlay->setScale (c.scale);
        EXPECT_EQ (overlay->getLocalBounds(), c.size);
        EXPECT_EQ (confirm->getBounds(), c.confirm);
        if (cancel != nullptr)
            EXPECT_EQ (cancel->getBounds(), c.cancel);
    }
}

TEST_F (OverlayFixture, DialogTextsAndButtons)
{
    // The delete dialog puts the current preset's name into its question, so slot 4 gets a name
    // with blanks and brackets before the dialogs are made.
    controller.getParamManager().currentPreset = 4;
    controller.getParamManager().presets[4].name = "My (Best) one";

    // make returns a new dialog, which the loop takes over in a unique_ptr. question is the black
    // text in drawing order, so separate labels follow one another without a blank.
    struct Case { std::function<WindowOverlay*()> make; const char* question; juce::StringArray buttons; };
    const Case cases[] = {
        { [&] { return new AddUserPresetOverlay ("CREATE USER PRESET", controller); },
          "You are about to create a new global user preset.New preset name:", { "Create preset", "Cancel" } },
        { [&] { return new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller); },
          "You are about to overwrite the user preset.New preset name:", { "Overwrite preset", "Cancel" } },
        { [&] { return new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"); },
          "You are about to overwrite the default preset. Are you sure?(the default present can be reset to factory any time).",
          { "Yes, overwrite", "Cancel" } },
        { [&] { return new DeleteUserPresetOverlay ("DELETE USER PRESET", controller); },
          "You are about to delete \"My (Best) one\", are you sure?", { "Yes, Delete", "Cancel" } },
        { [&] { return new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"); },
          "You are about to revert your default preset back to the factory setting, are you sure?", { "Yes, Delete", "Cancel" } },
        { [&] { return new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"); },
          "All available preset slots are already in use. You'll have to delete at least one preset before creating a new one.",
          { "Ok" } },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<WindowOverlay> overlay (c.make());
        SCOPED_TRACE (overlay->getTitle());

        for (float s : { 1.0f, 1.5f })
        {
            overlay->setScale (s);
            // paint() draws the dialog without its children, so the button labels stay out of the
            // recording.
            const auto r = RecordingRenderer::draw (overlay->getWidth(), overlay->getHeight(),
                                                    [&] (juce::Graphics& g) { overlay->paint (g); });

            juce::String black;
            // Shadows have another colour and stay out of the comparison. Blanks are removed on
            // both sides, so the result does not depend on where the lines wrap.
            for (const auto& e : r.glyphsIn (juce::Colour (0xff000000u)))
                if (e.glyphNumber != ' ')
                    black += juce::String::charToString ((juce::juce_wchar) e.glyphNumber);
            EXPECT_EQ (black, juce::String (c.question).removeCharacters (" ")) << s;

            // The delete question keeps its baseline 30 pixels down at every scale.
            if (dynamic_cast<DeleteUserPresetOverlay*> (overlay.get()) != nullptr)
                EXPECT_EQ (r.glyphsIn (juce::Colour (0xff000000u)).front().position.y, 30.0f) << s;
        }

        juce::StringArray buttons;
        // The buttons are collected in child order, so the table also fixes that the accepting
        // button comes before Cancel.
        for (auto* child : overlay->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.add (b->getButtonText());
        EXPECT_EQ (buttons, c.buttons);
    }
}

TEST_F (OverlayFixture, ConfirmButtonsSendTheirActionBeforeTheCloseRequest)
{
    controller.getParamManager().currentPreset = 4;

    OverwriteDefaultPresetOverlay overwrite ("T");
    DeleteUserPresetOverlay remove ("T", controller);
    RevertDefaultPresetOverlay revert ("T");
    CannotCreatePresetOverlay full ("T");

    // Holds references, so the dialogs have to outlive the table. One dialog can serve two cases
    // because a close request is just a message and leaves the dialog intact.
    struct Case { AbstractOverlay& overlay; juce::Button& button; const char* sent; };
    const Case cases[] = {
        { overwrite, overwrite.getConfirmButton(), "overwriteDefaultPresetOverlay_overwrite close" },
        { overwrite, overwrite.getCancelButton(), "close" },
        { remove, remove.getConfirmButton(), "deleteUserPresetOverlay_delete close" },
        { remove, remove.getCancelButton(), "close" },
        { revert, revert.getConfirmButton(), "revertDefaultPresetOverlay_revert close" },
        { revert, revert.getCancelButton(), "close" },
        { full, full.getOkButton(), "close" },
    };

    for (const auto& c : cases)
    {
        // Unregisters itself at the end of the pass, so a dialog used twice has one log listening
        // at a time.
        MessageLog log (c.overlay);
        c.button.triggerClick();
        // The joined string also fixes the order: a receiver that drops the dialog on the close
        // request has already had the action.
        EXPECT_EQ (log.delivered(), c.sent);
    }
}

//==============================================================================
TEST_F (OverlayFixture, NameFieldsTakeOnlyTheAllowedCharactersTypedOrPasted)
{
    testsupport::TestProduct processor;
    AddUserPresetOverlay add ("T", controller);
    EditInstanceNameOverlay rename ("T", processor);

    struct Case { const char* input; const char* kept; };
    // Dropped characters leave no gap, and the limit of 32 cuts off the 33rd digit. When editing
    // the UTF-8 strings, note that a hex escape swallows following hex digits, so the character
    // right after one must not be 0-9 or a-f.
    const Case cases[] = {
        { "Lead (soft) -3+4, v2", "Lead (soft) -3+4, v2" },
        { "under_score!", "underscore" },
        { "tab\tnew\nline\"quote\"<&>", "tabnewlinequote" },
        { "123456789012345678901234567890123", "12345678901234567890123456789012" },
        { "\xc3\xa9t\xc3\xa9 ok", "t ok" },
    };

    // One loop holds both dialogs to the same rules; the casts give the list a single element
    // type.
    for (auto* field : { (juce::TextEditor*) &add.getNameEditor(), (juce::TextEditor*) &rename.getNameEditor() })
    {
        for (const auto& c : cases)
        {
            type (*field, juce::String::fromUTF8 (c.input));
            EXPECT_EQ (field->getText(), juce::String::fromUTF8 (c.kept)) << c.input;
        }

        // A paste into a full field adds nothing.
        type (*field, "12345678901234567890123456789012");
        // Inserted directly, because type() would empty the field first.
        field->insertTextAtCaret ("more");
        EXPECT_EQ (field->getText().length(), 32);
    }

    // The rule also works without a field: the underscore, the exclamation mark and the euro sign
    // go, the blank stays.
    EXPECT_EQ (NameRules::filter (juce::String::fromUTF8 ("a_b!c\xe2\x82\xac d")), "abc d");
}

TEST_F (OverlayFixture, CreateAndOverwriteEnablingTables)
{
    auto& m = controller.getParamManager();
    // Set before the dialogs are built, because the overwrite dialog takes its starting text from
    // the current preset's name.
    m.currentPreset = 4;
    m.presets[4].name = "Mine";

    AddUserPresetOverlay add ("T", controller);
    EXPECT_TRUE (add.getNameEditor().isEmpty());
    EXPECT_FALSE (add.getAddButton().isEnabled());

    OverwriteUserPresetOverlay overwrite ("T", controller);
    EXPECT_EQ (overwrite.getNameEditor().getText(), "Mine");
    EXPECT_EQ (overwrite.getPresetName(), "Mine");
    EXPECT_TRUE (overwrite.getAddButton().isEnabled());

    struct Case { const char* typed; bool add, overwrite; };
    // Names are compared trimmed and without regard to case. The overwrite dialog lets the current
    // name through in its exact spelling: "Mine " trims to it and passes, while "mine" matches a
    // used name without being that spelling.
    const Case cases[] = {
        { "", false, false },
        { "   ", false, false },
        { "Fresh", true, true },
        { "  Fresh  ", true, true },
        { "bright", false, false },      // a factory preset's name in another case
        { "Dark", false, false },
        { "USER001", false, false },     // an unused user slot's name still counts
        { "Mine", false, true },         // the current preset's own name
        { "Mine ", false, true },
        { "mine", false, false },        // only its case changed
    };

    for (const auto& c : cases)
    {
        type (add.getNameEditor(), c.typed);
        type (overwrite.getNameEditor(), c.typed);
        EXPECT_EQ (add.getAddButton().isEnabled(), c.add) << "'" << c.typed << "'";
        EXPECT_EQ (overwrite.getAddButton().isEnabled(), c.overwrite) << "'" << c.typed << "'";
    }
}

TEST_F (OverlayFixture, AcceptingSendsTheTrimmedNameBeforeTheCloseRequest)
{
    controller.getParamManager().currentPreset = 4;

    AddUserPresetOverlay add ("T", controller);
    OverwriteUserPresetOverlay overwrite ("T", controller);

    // The overwrite dialog can stand in for an AddUserPresetOverlay, so one loop covers both; what
    // differs here is the action text.
    struct Case { AddUserPresetOverlay& overlay; const char* action; };
    for (const auto& c : { Case { add, "addUserPresetOverlay_add" }, Case { overwrite, "overwriteUserPresetOverlay_add" } })
    {
        MessageLog log (c.overlay);
        const juce::String accepted = juce::String (c.action) + " close";

        type (c.overlay.getNameEditor(), "  Fresh one ");
        c.overlay.getAddButton().triggerClick();
        EXPECT_EQ (log.delivered(), accepted);
        // The action text does not carry the name, so a receiver has to ask the overlay for it.
        EXPECT_EQ (c.overlay.getPresetName(), "Fresh one");

        // The overlay still works after its close request, and Cancel sends that request without
        // the action.
        c.overlay.getCancelButton().triggerClick();
        EXPECT_EQ (log.delivered(), "close");

        // Return accepts a name in use too, but never an empty one.
        type (c.overlay.getNameEditor(), "Dark");
        // Makes sure the next step tests Return itself, as the button would not accept this name.
        ASSERT_FALSE (c.overlay.getAddButton().isEnabled());
        c.overlay.textEditorReturnKeyPressed (c.overlay.getNameEditor());
        EXPECT_EQ (log.delivered(), accepted);
        EXPECT_EQ (c.overlay.getPresetName(), "Dark");

        // Neither message goes out for a blank name, so nothing asks for the dialog to be closed.
        for (const char* blank : { "", "    " })
        {
            type (c.overlay.getNameEditor(), blank);
            c.overlay.textEditorReturnKeyPressed (c.overlay.getNameEditor());
            EXPECT_EQ (log.delivered(), "");
        }
    }
}

TEST_F (OverlayFixture, InstanceNameEnablingAndRenaming)
{
    // Both have to stay alive throughout, since it is the second one's name that counts as taken.
    testsupport::TestProduct first, second;
    first.setInstanceName ("Kick bus", false);
    second.setInstanceName ("Snare", false);

    EditInstanceNameOverlay overlay ("RENAME INSTANCE", first);
    dispatchPendingMessages();
    EXPECT_EQ (overlay.getNameEditor().getText(), "Kick bus");
    // The field starts with the instance's own name, which leaves nothing to rename.
    EXPECT_FALSE (overlay.getRenameButton().isEnabled());

    struct Case { const char* typed; bool enabled; };
    // Unlike preset names, the text is compared exactly as typed. "snare" passes although "Snare"
    // is taken, and a trailing blank is enough to make "Kick bus " count as a change.
    for (const auto& c : { Case { "Snare", false }, Case { "snare", true }, Case { "Kick bus ", true },
                           Case { "", false }, Case { "Toms", true } })
    {
        type (overlay.getNameEditor(), c.typed);
        EXPECT_EQ (overlay.getRenameButton().isEnabled(), c.enabled) << "'" << c.typed << "'";
    }

    MessageLog log (overlay);

    // A trailing blank is trimmed away: the name stays as it was.
    type (overlay.getNameEditor(), "Kick bus ");
    overlay.getRenameButton().triggerClick();
    // Both messages go out even when the name stays the same, so they do not tell a receiver
    // whether a rename took place.
    EXPECT_EQ (log.delivered(), "editInstanceNamerOverlay_rename close");
    EXPECT_EQ (first.getInstanceName(), "Kick bus");

    // Return with another instance's name asks the processor, whose rule keeps the old name.
    type (overlay.getNameEditor(), "Snare");
    overlay.textEditorReturnKeyPressed (overlay.getNameEditor());
    EXPECT_EQ (log.delivered(), "editInstanceNamerOverlay_rename close");
    EXPECT_EQ (first.getInstanceName(), "Kick bus");

    // Return with an empty field does nothing; a blank name never replaces the instance's.
    type (overlay.getNameEditor(), "");
    overlay.textEditorReturnKeyPressed (overlay.getNameEditor());
    EXPECT_EQ (log.delivered(), "");
    // A field of blanks still sends both messages here, whereas the preset dialogs stay silent.
    type (overlay.getNameEditor(), "   ");
    overlay.getRenameButton().triggerClick();
    EXPECT_EQ (log.delivered(), "editInstanceNamerOverlay_rename close");
    EXPECT_EQ (first.getInstanceName(), "Kick bus");

    type (overlay.getNameEditor(), " Toms ");
    overlay.getRenameButton().triggerClick();
    EXPECT_EQ (log.delivered(), "editInstanceNamerOverlay_rename close");
    // The blanks on both sides are trimmed off before the name is stored.
    EXPECT_EQ (first.getInstanceName(), "Toms");
}

//==============================================================================
TEST (InfoBannerLooks, ColourIsLightenedTwoThirdsTowardsWhite)
{
    struct Case { juce::uint8 in, out; };
    // Each channel moves two thirds of the way to 255 and is cut to a whole number: 64 + 191 x 2 /
    // 3 = 191.33 gives 191, and 128 + 127 x 2 / 3 = 212.67 gives 212. The alpha of 0x80 is left
    // alone.
    for (const auto& c : { Case { 0, 170 }, Case { 64, 191 }, Case { 128, 212 }, Case { 200, 236 }, Case { 255, 255 } })
    {
        const auto lit = InfoBanner::lightened (juce::Colour (c.in, c.in, c.in, (juce::uint8) 0x80));
        EXPECT_EQ (lit, juce::Colour (c.out, c.out, c.out, (juce::uint8) 0x80)) << (int) c.in;
    }

    InfoBanner banner (juce::Colour (0xffff0000u), "Red", {});
    banner.setBounds (0, 0, 400, 28);
    const auto r = RecordingRenderer::draw (400, 28, [&] (juce::Graphics& g) { banner.paint (g); });
    ASSERT_FALSE (r.pathFills().empty());
    // The first fill is the background: red is at 255 already, while green and blue rise from 0 to
    // 170.
    EXPECT_EQ (r.pathFills().front().colour(), juce::Colour (255, 170, 170));

    const auto text = r.glyphsIn (juce::Colour (0xff000000u));
    // One glyph for each letter of the text; the close button is a child, which paint() does not
    // draw.
    ASSERT_EQ (text.size(), 3u);
    EXPECT_EQ (text[0].font.getHeight(), 15.5f);
}

TEST (InfoBannerLooks, CloseGlyphPlaceAtEachScale)
{
    struct Case { float scale; int height; juce::Rectangle<int> bounds; };
    // The gap to the right edge equals the button's y: at 1.25, 400 - (371 + 25) = 4. The size is
    // 20 x 22 times the scale, cut to whole pixels, so 22 x 1.25 = 27.5 gives 27.
    for (const auto& c : { Case { 1.0f, 28, { 377, 3, 20, 22 } }, Case { 1.25f, 35, { 371, 4, 25, 27 } },
                           Case { 1.5f, 42, { 365, 5, 30, 33 } } })
    {
        InfoBanner banner (juce::Colours::yellowgreen, "x", {});
        banner.setBounds (0, 0, 400, c.height);
        // The bounds are already set, so a new scale has to move the button although the banner's
        // size does not change.
        banner.setScale (c.scale);
        EXPECT_EQ (banner.getCloseButton().getBounds(), c.bounds) << c.scale;
        EXPECT_EQ (banner.getCloseButton().getButtonText(), juce::String::charToString ((juce::juce_wchar) 0xf00d));
    }
}

TEST (InfoBannerClicks, ThePressPositionDecides)
{
    for (float s : scales)
    {
        SCOPED_TRACE (s);
        InfoBanner withAction (juce::Colours::yellowgreen, "Update", "updateNotificationBanner_download");
        InfoBanner plain (juce::Colours::yellowgreen, "Note", {});
        for (auto* b : { &withAction, &plain })
        {
            // The size stays the same at each scale, so the pixel positions in the table hold for
            // all three rounds.
            b->setBounds (0, 0, 400, 28);
            b->setScale (s);
        }

        MessageLog actions (withAction);
        MessageLog closes (plain);

        struct Case { float press, release; bool counts; };
        // For a banner 400 wide the limit lies between 365 and 366. A press at 10 released at 390
        // counts and a press at 380 released at 10 does not, so the place of the release has no
        // say.
        for (const auto& c : { Case { 365, 365, true }, Case { 366, 366, false }, Case { 399, 399, false },
                               Case { 10, 390, true }, Case { 380, 10, false } })
        {
            withAction.mouseUp (mouseUpAt (withAction, c.press, c.release));
            plain.mouseUp (mouseUpAt (plain, c.press, c.release));
            // A banner with an action sends just that and no close request; one without an action
            // asks to be closed.
            EXPECT_EQ (actions.delivered(), c.counts ? "updateNotificationBanner_download" : "") << c.press;
            EXPECT_EQ (closes.delivered(), c.counts ? "close" : "") << c.press;
        }

        // The close button keeps its meaning on a banner with an action: the action is not sent.
        withAction.getCloseButton().triggerClick();
        EXPECT_EQ (actions.delivered(), "close");
    }
}

TEST (InfoBannerClicks, TimeoutOfZeroStartsNoTimer)
{
    InfoBanner banner (juce::Colours::yellowgreen, "x", {});
    banner.startTimeout (0);
    EXPECT_FALSE (banner.isTimeoutRunning());
    // Long enough not to run out during the test; the callback is called by hand instead.
    banner.startTimeout (60000);
    EXPECT_TRUE (banner.isTimeoutRunning());

    MessageLog log (banner);
    banner.timerCallback();
    // A JUCE timer repeats until it is stopped, so without this the close request would be sent
    // again.
    EXPECT_FALSE (banner.isTimeoutRunning());
    EXPECT_EQ (log.delivered(), "close");
}
