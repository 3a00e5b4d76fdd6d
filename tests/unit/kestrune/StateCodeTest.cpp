// The state code as text, what a pasted text must be to be read, the pasted preset name, and
// the share overlay without windows: its code with and without a name, its layout, and what
// its buttons hand the platform layer.

#include "kestrune/core/StateController.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/SharePresetOverlay.h"
#include "kestrune/editor/StateCode.h"
#include "support/OnScreen.h"
#include "support/StateFixtures.h"

#include <cstdlib>
#include <vector>

using namespace testsupport;

namespace
{
    /** Records what the overlay asks of the system. */
    class FakePlatform : public PlatformLayer
    {
    public:
        // Acts as the platform layer for as long as it lives and sets null when destroyed, so only
        // one may exist at a time.
        FakePlatform()  { PlatformLayer::setForTesting (this); }
        ~FakePlatform() override { PlatformLayer::setForTesting (nullptr); }

        bool openUrl (const juce::String& address) override     { opened.add (address); return true; }
        bool openFolder (const juce::File&) override             { return false; }
        juce::String getClipboardText() override                 { return clipboard; }
        void copyToClipboard (const juce::String& text) override { clipboard = text; ++copies; }

        juce::StringArray opened;
        juce::String clipboard;
        // Tells a second copy of the same text from none, which the clipboard text alone would not
        // show.
        int copies = 0;
    };

    class StateCodeFixture : public FreshDataFolderTest
    {
    protected:
        // Declared before the controller, because members are built in this order and the
        // controller's constructor takes the store.
        ProductSettingsStore store;
        StateController controller { makeSmallManager(), "Small", store };

        // Blanks come out of the tag; a value with '&' and '"' is escaped.
        juce::String code()
        {
            // Stays set in the controller after the call, so later builds from the same controller
            // contain the note too.
            controller.getParamManager().currentExtraKeys["note"] = "a&b\"c";
            return StateCode::build (controller, "Small Product");
        }
    };

    // Values stand as display texts, so the number of decimals differs between parameters and a
    // switch reads as a word.
    const juce::String smallCode = "<SmallProduct freq=\"21000\" mix=\"100.0\" kept=\"5\" gain=\"0.0\" display=\"On\" note=\"a&amp;b&quot;c\"/>";

    // Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    int countOf (const juce::String& text, const juce::String& part)
    {
        int n = 0;
        for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
            ++n;
        return n;
    }
}

//==============================================================================
TEST_F (StateCodeFixture, CodeIsOneEmptyElementInParameterOrderThenExtraKeys)
{
    EXPECT_EQ (code(), smallCode);
    EXPECT_EQ (StateCode::tagFor ("XOV Calderwisp"), "XOVCalderwisp");
}

TEST (StateCodeName, PutInReplacedAndTakenOutRightAfterTheTag)
{
    const juce::String plain = "<T a=\"1\" b=\"x y\"/>";
    struct Case { juce::String code, name, expected; };
    // An empty name means no attribute at all, whether or not the code had one. A new name takes
    // the place of the old one, so Foo followed by Bar leaves a single attribute.
    const Case cases[] = {
        { plain, "", plain },
        { plain, "Foo", "<T _preset_name=\"Foo\" a=\"1\" b=\"x y\"/>" },
        { "<T _preset_name=\"Foo\" a=\"1\" b=\"x y\"/>", "Bar", "<T _preset_name=\"Bar\" a=\"1\" b=\"x y\"/>" },
        { "<T _preset_name=\"Foo\" a=\"1\" b=\"x y\"/>", "", plain },
        { plain, "  ", "<T _preset_name=\"  \" a=\"1\" b=\"x y\"/>" },   // blanks only: as typed
        { "<T/>", "Foo", "<T _preset_name=\"Foo\"/>" },                  // a state without attributes
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateCode::withPresetName (c.code, c.name), c.expected) << c.code << " / " << c.name;
}

TEST (StateCodeName, PastedNameKeepsOnlyWhatTheNameFieldAccepts)
{
    struct Case { juce::String pasted, expected; };
    // Markup characters go but letters between them stay, so the quoted case keeps the b of both
    // tags and the amp of the entity. The limit is 32 characters: 26 capitals and a to f. In the
    // case with 30 blanks the cut leaves "abc" and 29 blanks, which trimming then removes. The
    // last literal is split because a hex escape would otherwise take in the following e.
    const Case cases[] = {
        { "My Preset (2)+,-", "My Preset (2)+,-" },
        { "  padded  ", "padded" },
        { "<b>\"quoted\"</b>&amp;", "bquotedbamp" },
        { "$`;|\\'\"\n\t", "" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef" },
        { "abc" + juce::String::repeatedString (" ", 30) + "xyz", "abc" },    // cut at 32, then trimmed
        { juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e"), "Gre" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateCode::cleanPresetName (c.pasted), c.expected) << c.pasted;
}

TEST (StateCodeRead, AcceptsTheOneElementWithItsName)
{
    // The count is taken after the preset name has been removed: the second case has two
    // attributes in its text and one in the state.
    struct Case { juce::String text, presetName; int numAttributes; };
    const Case cases[] = {
        { "<T a=\"1\" b=\"2\"/>", "", 2 },
        { "  \r\n<T _preset_name=\"Foo\" a=\"1\"/>\n\n", "Foo", 1 },
        { "<T a=\"x > y\"></T>", "", 1 },
        { "<?xml version=\"1.0\"?><T a=\"1\"/>", "", 1 },
    };

    for (const auto& c : cases)
    {
        const auto pasted = StateCode::read (c.text, "T");
        // Fatal, because the lines below dereference the state.
        ASSERT_NE (pasted.state, nullptr) << c.text;
        EXPECT_EQ (pasted.presetName, c.presetName) << c.text;
        EXPECT_EQ (pasted.state->getNumAttributes(), c.numAttributes) << c.text;
        // The name travels only in presetName, so whoever applies the state does not meet it as an
        // unknown key.
        EXPECT_FALSE (pasted.state->hasAttribute (StateCode::presetNameAttribute));
    }
}

TEST (StateCodeRead, RefusesEverythingElse)
{
    // The second entity repeats the first six times, so a short text would expand to 60
    // characters. The lower-case doctype below is refused even without any entity.
    const juce::String entities = "<!DOCTYPE T [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><T x=\"&b;\"/>";
    // Well formed, so only its length can be the reason for refusal: 1048576 characters of value
    // plus 9 of markup, just above 1 MiB.
    const juce::String large = "<T a=\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"/>";
    // The tag has to match in case, and nothing but blanks and an XML declaration may surround the
    // element. A repeated attribute is refused even when both values agree; with 17000 and 25000
    // for the same key there would be no telling which one applies.
    const juce::String cases[] = {
        "",
        "hello",
        "<Other a=\"1\"/>",
        "<t a=\"1\"/>",
        "<T a=\"1\"",
        "<T a=\"1\"><U/></T>",
        "<T a=\"1\">text</T>",
        entities,
        "<!doctype T><T a=\"1\"/>",
        large,
        "<T a=\"1\"/><T a=\"2\"/>",
        "<T a=\"1\"/> trailing",
        "leading <T a=\"1\"/>",
        "<T freq=\"17000\" freq=\"25000\"/>",
        "<T a=\"1\" b=\"2\" a=\"1\"/>",
        "<T _preset_name=\"A\" x=\"1\" _preset_name=\"B\"/>",
    };

    // The message is cut to 60 characters, which keeps the large case from flooding the output.
    for (const auto& text : cases)
        EXPECT_EQ (StateCode::read (text, "T").state, nullptr) << text.substring (0, 60);
}

TEST (StateCodeMail, AddressCarriesSubjectAndBodyPercentEncoded)
{
    // Letters, digits and _-.~() pass unchanged and the rest becomes %XX. A blank gives %20 and
    // not a plus sign, which a mail program may show literally.
    EXPECT_EQ (StateCode::percentEncode ("aZ09_-.~() &\"$`'\n/=?%"), "aZ09_-.~()%20%26%22%24%60%27%0A%2F%3D%3F%25");
    // Encoding works on UTF-8 bytes, so one letter outside ASCII gives two escapes here.
    EXPECT_EQ (StateCode::percentEncode (juce::String::fromUTF8 ("\xc3\xbc")), "%C3%BC");

    // There is no recipient, so the user fills it in. With the code encoded, an & or = inside it
    // cannot end the body or start another mail field.
    const auto address = StateCode::mailAddress ("XOV Calderwisp", "<C a=\"1\"/>");
    EXPECT_EQ (address,
               "mailto:?subject=XOV%20Calderwisp%20Preset&body="
               "This%20e-mail%20contains%20a%20XOV%20Calderwisp%20Preset.%20To%20load%20it%2C%20just%20copy%20and%20paste%20"
               "the%20code%20below%20into%20a%20XOV%20Calderwisp%20instance.%0A%0A"
               "--------%20copy%20code%20below%20this%20line%20--------%0A%0A"
               "%3CC%20a%3D%221%22%2F%3E"
               "%0A%0A--------%20copy%20code%20above%20this%20line%20--------%0A%0A%0A");
}

//==============================================================================
TEST_F (StateCodeFixture, ShareOverlayNameTableGivesOneOrNoPresetName)
{
    // Declared before the overlay, so it is in place when the overlay is built and is destroyed
    // after it.
    FakePlatform platform;
    const auto plain = code();
    SharePresetOverlay overlay ("SHARE PRESET", plain, "Small Product");
    EXPECT_EQ (overlay.getShareCode(), plain);
    EXPECT_EQ (overlay.getCodeEditor().getText(), plain);
    EXPECT_TRUE (overlay.getCodeEditor().isReadOnly());
    EXPECT_EQ (overlay.getTitle(), "SHARE PRESET");

    struct Step { juce::String typed; juce::String expected; };
    // Each step starts from the state the previous one left: put in, replace, remove, put in
    // again. The expected text is the plain code with everything up to its first blank, the tag,
    // exchanged for the tag with the name.
    const Step steps[] = {
        { "Foo", "<SmallProduct _preset_name=\"Foo\" " + plain.fromFirstOccurrenceOf (" ", false, false) },
        { "Bar", "<SmallProduct _preset_name=\"Bar\" " + plain.fromFirstOccurrenceOf (" ", false, false) },
        { "", plain },
        { "Foo", "<SmallProduct _preset_name=\"Foo\" " + plain.fromFirstOccurrenceOf (" ", false, false) },
    };

    for (const auto& s : steps)
    {
        // The editor tells its listeners through a posted message, so the share code changes only
        // once the pending messages have been dispatched.
        overlay.getNameEditor().setText (s.typed, true);
        dispatchPendingMessages();
        EXPECT_EQ (overlay.getShareCode(), s.expected) << s.typed;
        EXPECT_EQ (overlay.getCodeEditor().getText(), s.expected) << s.typed;
        EXPECT_EQ (countOf (overlay.getShareCode(), "_preset_name"), s.typed.isEmpty() ? 0 : 1) << s.typed;
    }

    // The name field refuses what a name may not hold, and a 33rd character.
    auto& name = overlay.getNameEditor();
    name.setText ({}, true);
    // Inserting at the caret passes through the editor's input filter, as typing does.
    name.insertTextAtCaret ("A\"b$c<d>" + juce::String::repeatedString ("x", 40));
    // Four of the first eight characters are accepted, which leaves room for 28 of the 40 x up to
    // the limit of 32.
    EXPECT_EQ (name.getText(), "Abcd" + juce::String::repeatedString ("x", 28));
}

TEST_F (StateCodeFixture, ShareOverlayCopiesAndMailsTheCodeShown)
{
    FakePlatform platform;
    // Characters a shell would act on, in a value of the state.
    controller.getParamManager().currentExtraKeys["note"] = "$(touch x) `id` 'q' \"d\"";
    const auto plain = StateCode::build (controller, "Small Product");
    SharePresetOverlay overlay ("SHARE PRESET", plain, "Small Product");
    overlay.getNameEditor().setText ("Foo", true);
    dispatchPendingMessages();
    // Makes sure the name has reached the code before the buttons are tried, so that both are
    // checked with the named version.
    ASSERT_TRUE (overlay.getShareCode().startsWith ("<SmallProduct _preset_name=\"Foo\" freq="));

    // The handler is called directly, so no window or mouse event is needed and the result is
    // there on return.
    overlay.buttonClicked (&overlay.getCopyButton());
    EXPECT_EQ (platform.copies, 1);
    EXPECT_EQ (platform.clipboard, overlay.getShareCode());
    // Copying also selects the whole code in the editor, from 0 to its full length.
    EXPECT_EQ (overlay.getCodeEditor().getHighlightedRegion(), juce::Range<int> (0, overlay.getShareCode().length()));

    overlay.buttonClicked (&overlay.getMailButton());
    ASSERT_EQ (platform.opened.size(), 1);
    const auto address = platform.opened[0];
    EXPECT_EQ (address, StateCode::mailAddress ("Small Product", overlay.getShareCode()));
    EXPECT_TRUE (address.startsWith ("mailto:?subject=Small%20Product%20Preset&body=This%20e-mail%20contains%20a%20Small%20Product%20Preset."));
    EXPECT_TRUE (address.contains (StateCode::percentEncode (overlay.getShareCode())));
    // None of these may appear unencoded. Parentheses are not in the list, because percentEncode
    // lets them through.
    for (const char* unsafe : { "\"", "$", "`", "'", " ", "<", "\n", ";", "|" })
        EXPECT_FALSE (address.contains (unsafe)) << unsafe;

    // Neither button sends anything else, nor does Return.
    overlay.textEditorReturnKeyPressed (overlay.getNameEditor());
    EXPECT_EQ (platform.copies, 1);
    EXPECT_EQ (platform.opened.size(), 1);
}

TEST_F (StateCodeFixture, ShareOverlayLayoutAtEachScale)
{
    struct Case { float scale; int width, height; juce::Rectangle<int> code, name, copy, mail; };
    // The larger rows are not simply the first one multiplied and rounded. At 1.25 the height
    // 462.5 becomes 463 while the name field's width 512.5 becomes 512, so a change in how edges
    // are rounded shows up here.
    const Case cases[] = {
        { 1.0f,  440, 370, { 12, 104, 416, 215 }, { 15, 75, 410, 20 }, { 15, 329, 197, 26 }, { 227, 329, 197, 26 } },
        { 1.25f, 550, 463, { 15, 130, 520, 269 }, { 19, 94, 512, 25 }, { 19, 412, 247, 33 }, { 285, 412, 247, 33 } },
        { 1.5f,  660, 555, { 18, 156, 624, 323 }, { 23, 113, 615, 30 }, { 23, 493, 296, 39 }, { 342, 493, 296, 39 } },
    };

    SharePresetOverlay overlay ("SHARE PRESET", code(), "Small Product");
    // One overlay goes through all scales, so each setScale has to lay out from the base sizes and
    // not from the previous result.
    for (const auto& c : cases)
    {
        overlay.setScale (c.scale);
        EXPECT_EQ (overlay.getWidth(), c.width) << c.scale;
        EXPECT_EQ (overlay.getHeight(), c.height) << c.scale;
        EXPECT_EQ (overlay.getCodeEditor().getBounds(), c.code) << c.scale;
        EXPECT_EQ (overlay.getNameEditor().getBounds(), c.name) << c.scale;
        EXPECT_EQ (overlay.getCopyButton().getBounds(), c.copy) << c.scale;
        EXPECT_EQ (overlay.getMailButton().getBounds(), c.mail) << c.scale;
        // The buttons are placed from the bottom edge with the offset cut to a whole number. At
        // 1.25 it is 51.875, cut to 51, and 463 - 51 gives 412, whereas scaling the top of 329
        // would give 411.25.
        EXPECT_EQ (overlay.getHeight() - overlay.getCopyButton().getY(), (int) (41.5f * c.scale)) << c.scale;
    }
}

TEST_F (StateCodeFixture, MailAddressReachesTheLauncherAsOneArgument)
{
    // A stand-in for the desktop's opener, first on PATH: it records its arguments.
    const auto bin = folder.getChildFile ("bin");
    const auto record = folder.getChildFile ("arguments");
    const auto marker = folder.getChildFile ("shell-ran");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    // Writes the argument count and the first argument to a temporary file and then renames it.
    // The wait below looks only for the final name, so it cannot read a half-written record.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + record.getFullPathName() + ".tmp'\n"
                                         "mv '" + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    // Without execute permission the search along PATH would pass over this file.
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Copied into a string, since the pointer from getenv may no longer be valid after setenv.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // If a shell read this value, either form of command substitution would create the marker
    // file.
    controller.getParamManager().currentExtraKeys["note"] = "$(touch '" + marker.getFullPathName() + "') `touch '"
                                                            + marker.getFullPathName() + "'` \"; touch x";
    SharePresetOverlay overlay ("SHARE PRESET", StateCode::build (controller, "Small Product"), "Small Product");
    // No FakePlatform is installed in this test, so the click goes through the real launcher.
    overlay.buttonClicked (&overlay.getMailButton());

    // The opener runs detached: wait for its record (bounded; no timing is checked).
    for (int i = 0; i < 1000 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    // Reached after about 10 seconds at most, 1000 waits of 10 ms. PATH is already restored,
    // because a fatal failure here leaves the test at once.
    ASSERT_TRUE (record.existsAsFile());
    // The leading 1 is the argument count: the address must arrive whole and not split at a blank
    // or quote.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + StateCode::mailAddress ("Small Product", overlay.getShareCode()));
    // Means something only after the record has been found, which shows that the launch took
    // place.
    EXPECT_FALSE (marker.exists());
}
