// The hover help without windows: which document's text wins, the poll stepped with a scripted
// pointer, the tip's place beside its area on a fixed display, its sizes and its bubble.

#include "kestrune/editor/DynamicHelpOverlay.h"
#include "kestrune/editor/EmbeddedResources.h"
#include "kestrune/editor/KestruneEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** A desktop the test moves: focus, pointer, counters and one 1280 x 1024 display. */
    class ScriptedDesktop : public HelpDesktop
    {
    public:
        bool hasKeyboardFocus (juce::Component&) override           { return focused; }
        int getMouseClickCounter() override                          { return clicks; }
        int getMouseWheelCounter() override                          { return wheelMoves; }
        juce::Point<float> getMousePosition() override               { return pointer; }
        bool isAnyMouseButtonDown() override                         { return buttonDown; }
        juce::Array<juce::Rectangle<int>> getDisplayUserAreas() override { return displays; }

        // These fields are what a test writes. The overlay asks for them anew when it polls, so a
        // change takes effect at the next timerCallback.
        bool focused = true;
        int clicks = 0, wheelMoves = 0;
        juce::Point<float> pointer { 1000.0f, 900.0f };
        bool buttonDown = false;
        juce::Array<juce::Rectangle<int>> displays { juce::Rectangle<int> (0, 0, 1280, 1024) };
    };

    juce::var embeddedJson (const char* name)
    {
        int size = 0;
        const char* data = getNamedResource (name, size);
        juce::var document;
        EXPECT_TRUE (parseHelpJson (juce::String::fromUTF8 (data, size), document).wasOk()) << name;
        return document;
    }

    // Empty text counts as success and leaves the document void, so a table row can write "" for a
    // document that is not there.
    juce::var json (const char* text)
    {
        juce::var document;
        EXPECT_TRUE (parseHelpJson (text, document).wasOk()) << text;
        return document;
    }

    const juce::String lfcr ("\n\r");
}

//==============================================================================
TEST (HelpDocuments, FamilyJsonHoldsTheToolbarTextsWithLineFeedCarriageReturn)
{
    const auto document = embeddedJson ("defaultHelp_json");
    const auto help = document.getProperty ("help", {});

    struct Entry { const char* id; const char* title; juce::String description; };
    const Entry entries[] = {
        { "abStates", "A/B States",
          "A/B allows to switch between two parameter states, i.e. quickly compare alternative control settings."
              + lfcr + "A>B or B<A copies one state to another." },
        { "help", "Inline Help Tooltips",
          "Shows detailed information tooltips for all elements of the user interface." + lfcr
              + "Hover the mouse cursor over the control of interest to show additional information. Clicking the help button again hides the tooltips." },
        { "presetManagement", "Preset management",
          "Preset list. Alternatively, up/down buttons can be used to cycle through the list." + lfcr
              + "Right click to open a context menu with advanced management options for creation of user defined presets, overwriting the default preset, and more." },
        { "settings", "Preferences",
          "The preferences dialog offers access to various preferences, data import/export, version info, and more." },
        { "undoRedo", "Undo/Redo",
          "The undo/redo buttons allow to navigate previous control states. A detailed description of the event is shown in a tooltip."
              + lfcr + "Note: Certain controls are not being tracked by the undo history (e.g. \"Bypass\")." },
    };

    ASSERT_NE (help.getDynamicObject(), nullptr);
    EXPECT_EQ (help.getDynamicObject()->getProperties().size(), 5);

    // The family XML knows the same ids with texts of its own.
    DynamicHelpOverlay overlay;
    ASSERT_NE (overlay.familyHelpXml, nullptr);
    EXPECT_EQ (overlay.familyHelpXml->getTagName(), "helpResources");
    EXPECT_EQ (overlay.familyHelpXml->getNumChildElements(), 5);
    EXPECT_EQ (overlay.productHelpXml, nullptr);

    for (const auto& e : entries)
    {
        const auto entry = help.getProperty (e.id, {});
        EXPECT_EQ (entry.getProperty ("title", {}).toString(), e.title) << e.id;
        EXPECT_EQ (entry.getProperty ("description", {}).toString(), e.description) << e.id;

        auto* xmlEntry = overlay.familyHelpXml->getChildByName (e.id);
        ASSERT_NE (xmlEntry, nullptr) << e.id;
        EXPECT_TRUE (xmlEntry->getStringAttribute ("title").isNotEmpty()) << e.id;
        EXPECT_TRUE (xmlEntry->getAllSubText().isNotEmpty()) << e.id;
    }
}

TEST (HelpDocuments, LaterDocumentsReplaceEarlierOnes)
{
    // noTitle lacks the title and knob lacks the text, for the replacement wording in the table.
    // Settings has a capital because the XML lookup ignores case.
    const auto familyXml = "<helpResources><Settings title=\"Xml settings\"><![CDATA[From the family XML]]></Settings>"
                           "<noTitle><![CDATA[Described]]></noTitle><knob title=\"Knob\"/></helpResources>";
    // The nested element splits the text into three parts, which the lookup has to join again into
    // "all the text".
    const auto productXml = "<helpResources><SETTINGS title=\"Product\">all <b>the</b> text</SETTINGS>"
                            "<onlyProduct title=\"P\">all <b>the</b> text</onlyProduct></helpResources>";
    const auto familyJson = "{ \"help\": { \"settings\": { \"title\": \"Json settings\", \"description\": \"From JSON\" },"
                            " \"blind\": { \"title\": \"*BLIND*\", \"description\": \"\" },"
                            " \"noDescription\": { \"title\": \"T\" } } }";

    struct Case
    {
        const char* name;
        const char* productXml;
        const char* familyXml;
        const char* productJson;
        const char* familyJson;
        const char* userJson;
        const char* id;
        const char* title;
        const char* description;
    };

    // The document columns stand in rising priority: product XML, family XML, product JSON, family
    // JSON, user JSON. The last one with a usable entry supplies title and description together,
    // and nothing is filled in from a document below it: the user entry with only a description
    // shows "Error: title" although the family JSON has a title. An entry or help member of the
    // wrong type does not count as usable, so the document below it stays in force.
    const Case cases[] = {
        { "XML only, tag matched without case",       "",         familyXml, "", "",         "", "settings", "Xml settings", "From the family XML" },
        { "product XML gives all of its text",        productXml, "",        "", "",         "", "onlyproduct", "P", "all the text" },
        { "family XML replaces product XML",          productXml, familyXml, "", "",         "", "settings", "Xml settings", "From the family XML" },
        { "JSON present replaces XML",                productXml, familyXml, "", familyJson, "", "settings", "Json settings", "From JSON" },
        { "product JSON comes before family JSON",    "", "", "{\"help\":{\"settings\":{\"title\":\"Prod\",\"description\":\"p\"}}}",
                                                      familyJson, "", "settings", "Json settings", "From JSON" },
        { "user title for settings",                  "", familyXml, "", familyJson,
                                                      "{\"help\":{\"settings\":{\"title\":\"Mine\",\"description\":\"My text\"}}}",
                                                      "settings", "Mine", "My text" },
        { "user entry with only a description",       "", familyXml, "", familyJson,
                                                      "{\"help\":{\"settings\":{\"description\":\"Only text\"}}}",
                                                      "settings", "Error: title", "Only text" },
        { "JSON entry without a description",         "", "", "", familyJson, "", "noDescription", "T", "Error: description" },
        { "XML entry without a title",                "", familyXml, "", "", "", "noTitle", "Warning: Missing headline", "Described" },
        { "XML entry without text",                   "", familyXml, "", "", "", "knob", "Knob", "" },
        { "blind entry",                              "", "", "", familyJson, "", "blind", "*BLIND*", "" },
        { "JSON ids match case",                      "", "", "", familyJson, "", "Settings", "", "" },
        { "help member that is no object is skipped", "", familyXml, "", "{\"help\":[1,2]}", "{\"help\":\"x\"}",
                                                      "settings", "Xml settings", "From the family XML" },
        { "entry that is no object is skipped",       "", familyXml, "", "{\"help\":{\"settings\":\"Plain\"}}", "",
                                                      "settings", "Xml settings", "From the family XML" },
        { "unknown id",                               productXml, familyXml, "", familyJson, "", "nowhere", "", "" },
    };

    for (const auto& c : cases)
    {
        DynamicHelpOverlay overlay;
        // An empty string parses to a null pointer. Assigning the family XML also drops the one
        // the constructor loaded, so each row sees its own documents and no embedded text.
        overlay.productHelpXml = juce::parseXML (c.productXml);
        overlay.familyHelpXml = juce::parseXML (c.familyXml);
        overlay.productHelpJson = json (c.productJson);
        overlay.familyHelpJson = json (c.familyJson);
        overlay.userHelpJson = json (c.userJson);

        const auto text = overlay.lookUp (c.id);
        EXPECT_EQ (text.title, c.title) << c.name;
        EXPECT_EQ (text.description, c.description) << c.name;
    }
}

TEST (HelpDocuments, BrokenTextGivesTheReadersPosition)
{
    struct Case { juce::String text; juce::String error; };
    // Positions are line:column, both counted from 1. In the first row the bracket is the tenth
    // character; in the second, three line feeds have been read, so the text ends at 4:1. In the
    // nesting row 200 brackets pass and the 201st is refused. A bad number is reported at its
    // first digit, so a minus sign moves the column from 7 to 8. The digits of
    // -9223372036854775808 alone are one more than the largest signed 64-bit value, so it is
    // refused although the negative number would fit.
    const Case cases[] = {
        { "{\"help\": ]", "1:10: error: Syntax error" },
        { "{\n  \"help\": {\n    \"a\": \"b\n", "4:1: error: Unexpected EOF in string constant" },
        { "help", "1:1: error: Expected '{' or '['" },
        // Deep nesting is refused before the recursive reader could run out of stack.
        { juce::String::repeatedString ("[", 100000), "1:201: error: Nesting too deep" },
        // Numbers beyond the reader's arithmetic, instead of a wrapped-around value.
        { "{\"n\": " + juce::String::repeatedString ("9", 5000) + "}", "1:7: error: Number out of range" },
        { "{\"n\": -9223372036854775808}", "1:8: error: Number out of range" },
        { "{\"n\": [1, 18446744073709551616]}", "1:11: error: Number out of range" },
        { "{\"n\": 1e400}", "1:7: error: Number out of range" },
        { "{\"n\": " + juce::String::repeatedString ("1", 400) + ".5}", "1:7: error: Number out of range" },
        { "{\"n\": 1e-99999999999}", "1:7: error: Number out of range" },
        // The reader stops after the first document; what follows is not ignored.
        { "{\"help\":{}} trailing", "1:13: error: Unexpected text after the document" },
        { "[]\n\n{}", "3:1: error: Unexpected text after the document" },
    };

    for (const auto& c : cases)
    {
        // Starting from 42 shows that a failed parse clears the old value rather than leaving it
        // in place.
        juce::var document (42);
        const auto result = parseHelpJson (c.text, document);
        EXPECT_FALSE (result.wasOk()) << c.text.substring (0, 40);
        EXPECT_EQ (result.getErrorMessage(), c.error) << c.text.substring (0, 40);
        EXPECT_TRUE (document.isVoid());
    }

    juce::var document (42);
    EXPECT_TRUE (parseHelpJson ({}, document).wasOk());
    EXPECT_TRUE (document.isVoid());

    // Brackets inside strings do not count.
    const auto quoted = "{\"help\":{\"x\":{\"title\":\"" + juce::String::repeatedString ("[", 500) + "\"}}}";
    // 500 brackets are more than the 200 levels allowed, so a depth count that looked inside
    // strings would refuse this.
    EXPECT_TRUE (parseHelpJson (quoted, document).wasOk());
    EXPECT_EQ (document["help"]["x"]["title"].toString().length(), 500);

    // Numbers the reader holds exactly, or as a finite double, stay; so do digits in strings
    // and blanks after the document.
    const juce::String fine = "{\"a\": 9223372036854775807, \"b\": -9223372036854775807, \"c\": 1.5e308, \"d\": 1e-99999,"
                              " \"e\": 0." + juce::String::repeatedString ("0", 5000) + "1, \"f\": \""
                              + juce::String::repeatedString ("9", 5000) + "\"}\n \t\r\n";
    // These values approach the limits from the accepted side. b is one above the refused
    // -9223372036854775808, and c stays below the largest double, near 1.8e308. d underflows to 0
    // and is accepted, while the table refuses 1e-99999999999, so the size of the exponent counts
    // as well as the value.
    ASSERT_TRUE (parseHelpJson (fine, document).wasOk());
    EXPECT_EQ ((juce::int64) document["a"], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) document["b"], -std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((double) document["c"], 1.5e308);
    EXPECT_EQ ((double) document["d"], 0.0);
    EXPECT_EQ (document["f"].toString().length(), 5000);
}

TEST (HelpTip, ShowsAtMostALimitedTextWithoutLongUnbrokenRuns)
{
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const juce::String ellipsis = juce::String::charToString (0x2026);
    const juce::String words = juce::String::repeatedString ("word ", 1000);   // 5000 characters

    struct Case { const char* name; juce::String description; juce::String shown; };
    // Two limits apply: 4096 characters in all, and 256 in a run without a blank or line break.
    // The cut comes first and counts the source text: the 16 KiB word is cut to 4096 = 16 x 256
    // characters, and the 15 blanks are added afterwards, giving 4111 and the ellipsis. Breaking
    // first would leave only 241 characters of the last run. The cut takes no notice of words: 819
    // times "word " is 4095, so the long text ends in a single w before the ellipsis.
    const Case cases[] = {
        { "a real tip", "Shows detailed information.\nHover the mouse.", "Shows detailed information.\nHover the mouse." },
        { "a run at the limit", x (256) + " " + x (256), x (256) + " " + x (256) },
        { "a run over it", x (300), x (256) + " " + x (44) },
        { "a line break ends a run", x (200) + "\n" + x (200), x (200) + "\n" + x (200) },
        { "a 16 KiB word", x (16384), juce::String::repeatedString (x (256) + " ", 15) + x (256) + ellipsis },
        { "text at the limit", words.substring (0, 4096), words.substring (0, 4096) },
        { "text over it", words, words.substring (0, 4096) + ellipsis },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedDesktop desktop;
        DynamicHelpOverlay overlay { desktop };
        overlay.setSize (600, 400);
        overlay.userHelpJson = juce::JSON::parse ("{\"help\":{\"settings\":{\"title\":\"" + words
                                                  + "\",\"description\":" + juce::JSON::toString (c.description) + "}}}");
        overlay.addHelpItem ({ 300, 100, 40, 20 }, "settings", HelpItem::below);
        // The first item added has index 0. Setting it by hand and updating takes the place of the
        // polls, so no waiting is involved.
        overlay.hoveredIndex = 0;
        overlay.updateTipText();

        EXPECT_TRUE (overlay.tip.descriptionEditor.getText() == c.shown);   // (not printed: too long)
        EXPECT_TRUE (overlay.tip.title == words.substring (0, 4096) + ellipsis);
        EXPECT_TRUE (overlay.tip.isVisible());
    }
}

//==============================================================================
namespace
{
    /** An overlay over an editor-sized area with the toolbar's items and the real documents. */
    class HoverPoll : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            overlay.familyHelpJson = embeddedJson ("defaultHelp_json");
            // The overlay has no parent and sits at the origin, so its own coordinates equal the
            // screen's and pollAt can pass overlay points as the desktop's pointer.
            overlay.setBounds (0, 0, 600, 400);

            layout = KestruneEditor::computeToolbarLayout (600, 1.0f, 0, 0);
            // Items are numbered in the order they are added, 0 to 4. Undo and redo share one
            // item, so moving between the two buttons does not change the hovered area.
            overlay.addHelpItem (layout.undo.getUnion (layout.redo), "undoRedo", HelpItem::below);
            overlay.addHelpItem (layout.settings, "settings", HelpItem::below);
            overlay.addHelpItem (layout.help, "help", HelpItem::below);
            overlay.addHelpItem ({ 100, 200, 50, 50 }, "blind", HelpItem::below);
            overlay.addHelpItem ({ 200, 200, 50, 50 }, "unknown", HelpItem::below);

            overlay.userHelpJson = json ("{\"help\":{\"blind\":{\"title\":\"*BLIND*\",\"description\":\"\"}}}");
        }

        /** One poll with the pointer at a point of the overlay; true when the tip is visible. */
        bool pollAt (juce::Point<int> p)
        {
            // The timer's callback is called directly, so a poll is one step of the test and no
            // time has to pass. A blind tip counts as visible here: it is shown with alpha 0,
            // which the result does not tell.
            desktop.pointer = p.toFloat();
            overlay.timerCallback();
            return overlay.tip.isVisible();
        }

        bool pollAt (juce::Rectangle<int> area)      { return pollAt (area.getCentre()); }

        /** Polls outside every area until the idle count is over the quick-show limit. */
        void restOutside()
        {
            // The tip must be gone at the first of the three polls, so this also ends whatever an
            // earlier round left showing. A failed ASSERT leaves only this helper, not the calling
            // test.
            for (int i = 0; i < 3; ++i)
                ASSERT_FALSE (pollAt (juce::Point<int> (300, 350 + i)));
        }

        /** How many polls resting on the area it takes until the tip shows (0: not within 20). */
        int pollsUntilShown (juce::Rectangle<int> area)
        {
            // The pointer swings by one pixel within the area, so it moves between polls, yet the
            // wait lasts as long as with a still pointer. On success the tip is left showing and
            // the pointer stays on the area, one pixel below its centre after an odd count.
            for (int n = 1; n <= 20; ++n)
                if (pollAt (area.getCentre() + juce::Point<int> (0, n % 2)))
                    return n;
            return 0;
        }

        // The overlay goes on using the desktop it is given, so desktop is declared first and
        // destroyed last.
        ScriptedDesktop desktop;
        DynamicHelpOverlay overlay { desktop };
        KestruneEditor::ToolbarLayout layout;
    };
}

TEST_F (HoverPoll, RestingOnTheHelpButtonShowsItsTipOnTheSeventhPoll)
{
    restOutside();

    for (int n = 1; n <= 6; ++n)
        EXPECT_FALSE (pollAt (layout.help)) << "poll " << n;

    EXPECT_TRUE (pollAt (layout.help));
    EXPECT_EQ (overlay.tip.title, "Inline Help Tooltips");
    EXPECT_TRUE (overlay.tip.descriptionEditor.getText().startsWith ("Shows detailed information tooltips"));
    EXPECT_EQ (overlay.tip.getAlpha(), 1.0f);

    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE (pollAt (layout.help));
}

TEST_F (HoverPoll, AShownTipFollowsThePointerIntoAnotherAreaInTheSamePoll)
{
    restOutside();
    ASSERT_EQ (pollsUntilShown (layout.help), 7);

    // Straight from the help button onto the settings button beside it.
    EXPECT_TRUE (pollAt (layout.settings));
    EXPECT_EQ (overlay.tip.title, "Preferences");
    EXPECT_EQ (overlay.tip.targetArea, layout.settings);

    // A blind area shows an invisible tip; the next area still shows at once.
    EXPECT_TRUE (pollAt (juce::Point<int> (120, 220)));
    EXPECT_EQ (overlay.tip.title, "*BLIND*");
    EXPECT_EQ (overlay.tip.getAlpha(), 0.0f);

    EXPECT_TRUE (pollAt (layout.undo));
    EXPECT_EQ (overlay.tip.title, "Undo/Redo");
    EXPECT_EQ (overlay.tip.getAlpha(), 1.0f);

    // An id no document knows leaves the shown tip as it was.
    EXPECT_TRUE (pollAt (juce::Point<int> (220, 220)));
    EXPECT_EQ (overlay.tip.title, "Undo/Redo");
}

TEST_F (HoverPoll, AClickOrAWheelMoveHidesTheTipUntilAnotherAreaIsEntered)
{
    // Both rounds run on one overlay, and restOutside takes down the Preferences tip the first one
    // leaves. The conditional below yields the counter itself, not a copy, so exactly one of the
    // two goes up.
    for (const bool wheel : { false, true })
    {
        restOutside();
        ASSERT_EQ (pollsUntilShown (layout.help), 7);

        (wheel ? desktop.wheelMoves : desktop.clicks) += 1;
        EXPECT_FALSE (pollAt (layout.help)) << wheel;

        // Resting, or moving within the same area, brings nothing back.
        for (int n = 0; n < 10; ++n)
            EXPECT_FALSE (pollAt (layout.help.getTopLeft() + juce::Point<int> (n, 2))) << wheel;

        // Eleven polls in a row have found no tip, but all of them were inside the help area. They
        // do not count as idle, so the next area shows at once and not after seven.
        EXPECT_TRUE (pollAt (layout.settings)) << wheel;
        EXPECT_EQ (overlay.tip.title, "Preferences");
    }
}

TEST_F (HoverPoll, LosingTheFocusHidesTheTipWithinOnePoll)
{
    restOutside();
    ASSERT_EQ (pollsUntilShown (layout.help), 7);

    // Seven polls have left the pointer one pixel below the centre. Polling that exact point again
    // matters: going back to the centre would be a move, and a move after the focus returns starts
    // a new hover.
    const auto resting = desktop.pointer.roundToInt();
    desktop.focused = false;
    EXPECT_FALSE (pollAt (resting));
    EXPECT_EQ (overlay.hoveredIndex, -1);
    EXPECT_EQ (overlay.shownIndex, -1);

    // Back in focus the tip stays away while the pointer rests, and comes once it moves onto
    // an area (at once: it vanished only two polls before).
    desktop.focused = true;
    EXPECT_FALSE (pollAt (resting));
    EXPECT_FALSE (pollAt (resting));
    EXPECT_EQ (pollsUntilShown (layout.settings), 1);
}

TEST_F (HoverPoll, ANewAreaWithinTwoIdlePollsShowsAtOnce)
{
    struct Case { int pollsOutside; int pollsUntilShown; };
    // The rows stand on both sides of the limit: two polls outside still allow the quick show,
    // three bring back the full wait of seven.
    const Case cases[] = { { 1, 1 }, { 2, 1 }, { 3, 7 }, { 8, 7 } };

    for (const auto& c : cases)
    {
        restOutside();
        ASSERT_EQ (pollsUntilShown (layout.help), 7);

        for (int n = 0; n < c.pollsOutside; ++n)
            ASSERT_FALSE (pollAt (juce::Point<int> (300, 300 + n)));

        EXPECT_EQ (pollsUntilShown (layout.settings), c.pollsUntilShown) << c.pollsOutside << " polls outside";
        EXPECT_EQ (overlay.tip.title, "Preferences");
    }
}

TEST_F (HoverPoll, EnteringAnAreaWithAButtonHeldShowsNothing)
{
    restOutside();

    desktop.buttonDown = true;
    for (int n = 0; n < 10; ++n)
        EXPECT_FALSE (pollAt (layout.help)) << n;
    // The area is not taken as entered while a button is down, so these ten polls do not count
    // towards the wait.
    EXPECT_EQ (overlay.hoveredIndex, -1);

    // Released and moved on within the area, the wait starts.
    desktop.buttonDown = false;
    // The first poll here is one pixel off the centre used above, which is the move that starts
    // the wait.
    EXPECT_EQ (pollsUntilShown (layout.help), 7);
}

TEST_F (HoverPoll, TheTipSitsBelowItsAreaWithTheShadowMargin)
{
    restOutside();
    ASSERT_EQ (pollsUntilShown (layout.settings), 7);

    // maxTextWidth 250 for a 600 wide overlay: the field is 232 wide, the bubble 250.
    auto& field = overlay.tip.descriptionEditor;
    EXPECT_EQ (overlay.tip.maxTextWidth, 250);
    // The field keeps 9 pixels free on either side: 250 - 2 x 9 = 232. Its position counts from
    // the tip's corner, which lies 14 outside the bubble: 14 + 9 = 23 across and 14 + 38 = 52
    // down.
    EXPECT_EQ (field.getWidth(), 232);
    EXPECT_EQ (field.getPosition(), juce::Point<int> (23, 52));
    EXPECT_GT (field.getHeight(), 2);

    const auto s = layout.settings;
    // The bubble is centred under the button with a gap of 14. Of the 47 added to the field's
    // height, 38 lie above it, where the title goes, and 9 below. The component is larger by 14 on
    // each side, which leaves room for shadow and pointer.
    const juce::Rectangle<int> bubble (s.getX() + s.getWidth() / 2 - 125, s.getBottom() + 14, 250, field.getHeight() + 47);
    EXPECT_EQ (overlay.tip.getBounds(), bubble.expanded (14));
}

//==============================================================================
TEST (HelpLayout, TextWidthFollowsTheOverlayAndTheFontTheScale)
{
    struct WidthCase { int overlayWidth; int maxTextWidth; };
    // The width is five twelfths of the overlay's, cut to a whole number and held at 360. 863 is
    // the last width below that limit: 863 x 5 / 12 = 359.6 gives 359, while 1200 would give 500.
    for (const auto& c : { WidthCase { 600, 250 }, WidthCase { 1200, 360 }, WidthCase { 863, 359 }, WidthCase { 240, 100 } })
    {
        DynamicHelpOverlay overlay;
        overlay.setSize (c.overlayWidth, 300);
        EXPECT_EQ (overlay.tip.maxTextWidth, c.maxTextWidth) << c.overlayWidth;
    }

    struct ScaleCase { float scale; float fontHeight; int fieldWidth; int margin; };
    // The sizes are the unscaled ones times the scale, rounded: 15 x 1.25 = 18.75 gives 19, and 14
    // x 1.25 = 17.5 gives 18.
    const ScaleCase scales[] = { { 1.0f, 15.0f, 232, 14 }, { 1.25f, 19.0f, 290, 18 }, { 1.5f, 23.0f, 348, 21 } };

    for (const auto& c : scales)
    {
        ScriptedDesktop desktop;
        DynamicHelpOverlay overlay { desktop };
        overlay.familyHelpJson = embeddedJson ("defaultHelp_json");
        overlay.setSize (600, 400);
        overlay.setScale (c.scale);

        EXPECT_EQ (overlay.tip.fontScale, c.scale);
        EXPECT_EQ (overlay.tip.descriptionEditor.getFont().getHeight(), c.fontHeight) << c.scale;

        overlay.addHelpItem ({ 300, 100, 40, 20 }, "settings", HelpItem::below);
        overlay.hoveredIndex = 0;
        overlay.updateTipText();

        auto& field = overlay.tip.descriptionEditor;
        EXPECT_EQ (field.getWidth(), c.fieldWidth) << c.scale;
        EXPECT_EQ (field.getFont().getHeight(), c.fontHeight) << c.scale;

        // The bubble without its margin is what placeNearTarget answers.
        const auto bubble = overlay.tip.getBounds().reduced (c.margin);
        // Asking again after the tip has been placed must not move it: the answer depends on the
        // target, the field and the display, not on where the tip is now.
        EXPECT_EQ (bubble, overlay.tip.placeNearTarget()) << c.scale;
    }
}

//==============================================================================
namespace
{
    /** A tip whose description field has a fixed size, over an editor placed on the display. */
    struct Placement
    {
        Placement (juce::Rectangle<int> editorOnScreen)
        {
            // The editor has no parent, so its bounds are its place on the screen, and the overlay
            // fills it from its origin. An area's screen position is therefore its own plus the
            // editor's.
            editor.setBounds (editorOnScreen);
            editor.addAndMakeVisible (overlay);
            overlay.setBounds (editor.getLocalBounds());
            // This has to follow setBounds, since resizing the overlay works out maxTextWidth
            // anew; a 1280 wide one would get 360.
            overlay.tip.maxTextWidth = 300;
        }

        juce::Rectangle<int> place (juce::Rectangle<int> area, int placement, int fieldWidth, int fieldHeight)
        {
            overlay.tip.targetArea = area;
            overlay.tip.placement = placement;
            overlay.tip.descriptionEditor.setSize (fieldWidth, fieldHeight);
            return overlay.tip.placeNearTarget();
        }

        ScriptedDesktop desktop;
        juce::Component editor;
        DynamicHelpOverlay overlay { desktop };
    };
}

TEST (HelpPlacement, BesideTheAreaOnAFixedDisplay)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        int placement;
        int fieldWidth, fieldHeight;
        // Places are worked out from centres, with halves cut to whole numbers. Half of 107 is 53,
        // so above the area the centre is 300 - 14 - 53 = 233 and the top 180; below it, the top
        // is 340 + 14 = 354. The width is the field's plus 18, held between 180 and maxTextWidth:
        // 118 becomes 180, and 418 becomes 300.
        juce::Rectangle<int> expected;
        // How far the first choice stuck out of the display, with the sign pointing back in. It
        // keeps that value when the bubble then changes side: a bubble below at 1004 would end at
        // 1111, 87 past 1024, so the shift is -87 although the bubble goes up to 830.
        juce::Point<int> shift;
    };

    // Bubble 250 x 107 for a 232 x 60 field; gap 14.
    const Case cases[] = {
        { "below",                { 400, 300, 100, 40 }, 0, 232, 60, { 325, 354, 250, 107 }, {} },
        { "left",                 { 400, 300, 100, 40 }, 1, 232, 60, { 136, 267, 250, 107 }, {} },
        { "above",                { 400, 300, 100, 40 }, 2, 232, 60, { 325, 180, 250, 107 }, {} },
        { "right",                { 400, 300, 100, 40 }, 3, 232, 60, { 514, 267, 250, 107 }, {} },
        { "below the centre line", { 400, 300, 100, 40 }, 4, 232, 60, { 325, 334, 250, 107 }, {} },
        { "at least 180 wide",    { 400, 300, 100, 40 }, 0, 100, 60, { 360, 354, 180, 107 }, {} },
        { "no wider than the limit", { 400, 300, 100, 40 }, 0, 400, 60, { 300, 354, 300, 107 }, {} },
        { "below moves right at the left edge", { 0, 300, 40, 40 }, 0, 232, 60, { 0, 354, 250, 107 }, { 105, 0 } },
        { "above moves left at the right edge", { 1240, 300, 40, 40 }, 2, 232, 60, { 1030, 180, 250, 107 }, { -105, 0 } },
        { "below turns above at the bottom", { 400, 950, 100, 40 }, 0, 232, 60, { 325, 830, 250, 107 }, { 0, -87 } },
        { "above turns below at the top",    { 400, 60, 100, 40 }, 2, 232, 60, { 325, 114, 250, 107 }, { 0, 60 } },
        { "left turns right at the left edge", { 100, 300, 40, 40 }, 1, 232, 60, { 154, 267, 250, 107 }, { 164, 0 } },
        { "right moves down at the top", { 400, 0, 40, 20 }, 3, 232, 60, { 454, 0, 250, 107 }, { 0, 43 } },
        { "below the centre line is centred when it does not fit", { 400, 950, 100, 40 }, 4, 232, 60, { 325, 917, 250, 107 }, { 0, -67 } },
        { "above an area at the top, wholly off the display, turns below", { 400, 10, 100, 40 }, 2, 232, 60, { 325, 64, 250, 107 }, { 0, 110 } },
        { "larger than the display: centred on the area", { 400, 300, 100, 40 }, 0, 232, 1100, { 325, -253, 250, 1147 }, { 0, -477 } },
    };

    for (const auto& c : cases)
    {
        Placement p ({ 0, 0, 1280, 1024 });
        EXPECT_EQ (p.place (c.area, c.placement, c.fieldWidth, c.fieldHeight), c.expected) << c.name;
        EXPECT_EQ (p.overlay.tip.pointerShift, c.shift) << c.name;
        EXPECT_EQ (p.overlay.tip.descriptionEditor.getPosition(), juce::Point<int> (23, 52)) << c.name;
    }
}

TEST (HelpPlacement, AutomaticSideAndItsFlipNearTheRightEdge)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> editorOnScreen;
        juce::Rectangle<int> area;
        // Given in the overlay's coordinates, while the fit is tested on the screen: with the
        // editor at 200, a tip at 938 would end at 200 + 938 + 250 = 1388, past 1280, so it goes
        // to 900 - 14 - 250 = 636.
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        // 900 lies beyond 0.82 of the width and right of the middle: the tip goes right...
        { "right of an area near the right edge", { 0, 0, 1000, 700 }, { 900, 50, 24, 22 }, { 938, 8, 250, 107 } },
        // ...unless that leaves the display: then it turns to the left.
        { "turned left when the right leaves the display", { 200, 0, 1000, 700 }, { 900, 50, 24, 22 }, { 636, 8, 250, 107 } },
        // Left of an area near the left edge would leave the display: turned right.
        { "turned right near the left edge", { 0, 0, 1000, 700 }, { 100, 300, 24, 22 }, { 138, 258, 250, 107 } },
        { "below in the middle of the lower half", { 0, 0, 1000, 700 }, { 500, 400, 24, 22 }, { 387, 436, 250, 107 } },
        { "above in the middle of the upper half", { 0, 0, 1000, 700 }, { 500, 200, 24, 22 }, { 387, 80, 250, 107 } },
    };

    for (const auto& c : cases)
    {
        Placement p (c.editorOnScreen);
        EXPECT_EQ (p.place (c.area, HelpItem::automatic, 232, 60), c.expected) << c.name;
        // The side is chosen on each call and not written back, so the same item can get another
        // side once the editor has moved.
        EXPECT_EQ (p.overlay.tip.placement, HelpItem::automatic) << c.name;
    }
}

//==============================================================================
TEST (HelpTip, PointerFacesTheTarget)
{
    using Side = DynamicHelpTip::PointerSide;
    const juce::Rectangle<int> tip (100, 100, 200, 100);

    struct Case { juce::Rectangle<int> target; Side side; };
    // The tip spans 100 to 300 across. Targets clear of it to the right or left give those sides;
    // those over or under it are told apart by the height of their centre against the tip's, 150.
    const Case cases[] = {
        { { 320, 120, 20, 20 }, Side::right },
        { { 40, 120, 20, 20 }, Side::left },
        { { 150, 20, 40, 20 }, Side::above },
        { { 150, 240, 40, 20 }, Side::below },
        { { 150, 140, 40, 20 }, Side::below },      // centre at the tip's centre height counts as below
        { { 90, 90, 300, 300 }, Side::none },       // the tip lies wholly inside the target
    };

    for (const auto& c : cases)
        EXPECT_EQ (DynamicHelpTip::choosePointerSide (tip, c.target), c.side) << c.target.toString();
}

TEST (HelpTip, BubbleShadowsPointerAndTitle)
{
    ScriptedDesktop desktop;
    DynamicHelpOverlay overlay { desktop };
    overlay.setBounds (0, 0, 600, 400);

    auto& tip = overlay.tip;
    tip.setBounds (100, 200, 278, 135);      // a 250 x 107 bubble and its margins
    tip.targetArea = { 209, 150, 60, 30 };   // above the bubble's centre
    tip.title = "Preferences";

    const auto render = [&tip]
    {
        // paint is called directly, so the image holds what the tip draws itself and not the
        // description field. It starts out transparent, so the alpha of a shadow can be read as it
        // was drawn.
        juce::Image image (juce::Image::ARGB, tip.getWidth(), tip.getHeight(), true);
        juce::Graphics g (image);
        tip.paint (g);
        return image;
    };

    auto image = render();
    // The image is captured by reference, so after the second render this reads the new one.
    const auto alpha = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };

    // Inside the bubble: white.
    EXPECT_EQ (image.getPixelAt (60, 20).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (250, 110).getARGB(), 0xffffffffu);

    // One row above the bubble: the first shadow alone; one row past the bottom, the darker
    // ones lie over each other; two rows past it, only the last one remains.
    EXPECT_EQ (alpha (60, 13), 0x30);
    EXPECT_EQ (image.getPixelAt (60, 13).getRed(), 0);
    EXPECT_EQ (alpha (60, 122), 0x15);
    EXPECT_EQ (alpha (60, 124), 0);
    EXPECT_EQ (alpha (60, 5), 0);

    // The pointer rises from the top edge towards the target, centred on the bubble.
    EXPECT_EQ (image.getPixelAt (139, 8).getARGB(), 0xffffffffu);
    EXPECT_EQ (alpha (125, 8), 0);
    EXPECT_EQ (alpha (139, 127), 0);

    // A tip moved 40 pixels to the right points 40 pixels further left.
    tip.pointerShift = { 40, 0 };
    image = render();
    EXPECT_EQ (image.getPixelAt (99, 8).getARGB(), 0xffffffffu);
    EXPECT_EQ (alpha (139, 8), 0);

    // The title: dark glyphs in its band, none below it.
    int darkInTitle = 0, darkBelow = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 14; x < image.getWidth() - 14; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Full opacity leaves out the shadows. The second counter takes every dark pixel
            // outside the title's rows, those over the band as well as those under it.
            if (p.getAlpha() == 0xff && p.getRed() < 0x80)
                (y >= 22 && y < 42 ? darkInTitle : darkBelow) += 1;
        }
    EXPECT_GT (darkInTitle, 20);
    EXPECT_EQ (darkBelow, 0);
}
