// The help button on a real editor: the overlay over the whole editor with its toolbar areas,
// tooltips off while it is open, the user's help file and its error box, and a tip shown for
// the real pointer.

#include "gui/GuiTestSupport.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"
#include "support/Watchdog.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "support/kestrune/TestProduct.h"
#include "kestrune/editor/DynamicHelpOverlay.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/PlatformLayer.h"

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Every call gives a fixed answer: time stands still, opening a URL or folder is reported as
    // failed and the clipboard is empty, so no test here depends on the desktop it runs on.
    class StillClock : public PlatformLayer
    {
    public:
        int64_t currentTimeMillis() override                      { return 1700000000000; }
        bool openUrl (const juce::String&) override               { return false; }
        bool openFolder (const juce::File&) override              { return false; }
        juce::String getClipboardText() override                  { return {}; }
        void copyToClipboard (const juce::String&) override       {}
    };

    // Matches on the component's name, which for an alert is the title it was created with. The
    // result is null when no such window is on the desktop, so callers can also use it to wait for
    // a box to go away.
    juce::AlertWindow* findAlert (const juce::String& title)
    {
        return dynamic_cast<juce::AlertWindow*> (guitest::findDesktopWindow ([&title] (juce::Component& c)
        {
            return dynamic_cast<juce::AlertWindow*> (&c) != nullptr && c.getName() == title;
        }));
    }

    /** The alert's buttons. */
    juce::Array<juce::Button*> buttonsOf (juce::AlertWindow& alert)
    {
        // The pointers belong to the alert and are valid only while it is open.
        juce::Array<juce::Button*> buttons;
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.add (button);
        return buttons;
    }

    /** The message of an alert, as its text label holds it. */
    juce::String messageOf (juce::AlertWindow& alert)
    {
        // The first label among the children decides; an alert without one gives an empty string.
        for (auto* child : alert.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }

    // Searches the desktop's top-level windows instead of asking an overlay, so it still answers
    // after the overlay has been deleted.
    bool tipOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<DynamicHelpTip*> (desktop.getComponent (i)) != nullptr)
                return true;
        return false;
    }

    // Holds one product with one editor. The editor is built on a reference to the product, so the
    // product is made first and destroyed last.
    class HoverHelpOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        void SetUp() override
        {
            EditorDisplayTest::SetUp();
            // A skipped test leaves both pointers null, and TearDown checks the same condition
            // before touching them.
            if (IsSkipped())
                return;

            // The clock goes in before the product and the editor are built, so their constructors
            // already see it.
            PlatformLayer::setForTesting (&clock);
            processor = std::make_unique<testsupport::TestProduct>();
            editor = std::make_unique<KestruneEditor> (*processor);
        }

        void TearDown() override
        {
            if (! IsSkipped())
            {
                // An error box left open by a failed assertion must not reach the next test. The
                // manager is only looked up here, not created for the purpose.
                if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
                    modal->cancelAllModalComponents();
                // Cancelled modal windows are finished off by a later message, so the queue runs
                // while the editor still exists.
                testsupport::dispatchPendingMessages();
                editor.reset();
                processor.reset();
            }
            // This also runs for a skipped test. The clock is a member of the fixture, so the
            // global pointer to it must be cleared before the fixture goes.
            PlatformLayer::setForTesting (nullptr);
            EditorDisplayTest::TearDown();
        }

        void clickHelp()
        {
            // triggerClick() only posts the click. Without the dispatch that follows, the overlay
            // would not have changed yet when the caller looks at it.
            editor->helpButton.triggerClick();
            testsupport::dispatchPendingMessages();
        }

        juce::File userHelpFile() const    { return getUserHelpFile (testsupport::TestProduct::title); }

        // Declared first and therefore destroyed last, after the product and the editor that may
        // ask it for the time.
        StillClock clock;
        std::unique_ptr<testsupport::TestProduct> processor;
        std::unique_ptr<KestruneEditor> editor;
    };

    // Recomputes the layout from the editor's present width and scale and compares it with what
    // the overlay has registered, so the same check holds before and after a change of scale.
    void expectToolbarItems (KestruneEditor& editor, DynamicHelpOverlay& overlay)
    {
        const auto l = KestruneEditor::computeToolbarLayout (editor.getWidth(), editor.getScale(), 0, 0);
        // Neighbouring controls share one help area, the union of their rectangles. At width 400
        // and scale 1, undo (3, 3, 24, 22) and redo (28, 3, 24, 22) give (3, 3, 49, 22), and the
        // preset box with its two arrows gives (66, 3, 154, 22).
        const juce::Rectangle<int> expected[] = {
            l.undo.getUnion (l.redo),
            l.nextPreset.getUnion (l.previousPreset).getUnion (l.presetBox),
            l.copyAB.getUnion (l.stateAB),
            l.settings,
            l.help,
        };
        // In the same order as the areas above; the loop compares both arrays by index.
        const char* ids[] = { "undoRedo", "presetManagement", "abStates", "settings", "help" };

        const auto& items = overlay.getHelpItems();
        // Stops this helper before it indexes a shorter list. The calling test goes on, since a
        // fatal assertion only leaves the function it stands in.
        ASSERT_EQ (items.size(), 5);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (items[i].id, ids[i]);
            EXPECT_EQ (items[i].area, expected[i]) << ids[i] << " at scale " << editor.getScale();
            EXPECT_EQ (items[i].placement, HelpItem::below) << ids[i];
        }
    }
}

TEST_F (HoverHelpOnScreen, HelpButtonPutsTheOverlayOverTheEditorAndTakesItAway)
{
    // The starting state: without it, the checks after the click could pass on something that was
    // there before.
    ASSERT_EQ (editor->getHelpOverlay(), nullptr);
    ASSERT_TRUE (editor->tooltipWindow.isEnabled());

    clickHelp();
    EXPECT_TRUE (editor->helpButton.getToggleState());

    auto* overlay = editor->getHelpOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), editor.get());
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (overlay->isVisible());
    // Both start as true, so a false afterwards can only have come from the overlay. Because it
    // lets clicks through, the toolbar below stays usable, including the button that closes help.
    bool clicks = true, childClicks = true;
    overlay->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (editor->tooltipWindow.isEnabled());
    EXPECT_TRUE (overlay->isTimerRunning());
    EXPECT_EQ (overlay->getTimerInterval(), 100);
    EXPECT_TRUE (overlay->tip.isOnDesktop());
    EXPECT_TRUE (overlay->tip.isAlwaysOnTop());
    EXPECT_EQ (overlay->getScale(), 1.0f);

    // The embedded documents are there; the product's own document comes with the product.
    EXPECT_EQ (overlay->lookUp ("settings").title, "Preferences");
    EXPECT_EQ (overlay->lookUp ("help").title, "Inline Help Tooltips");

    expectToolbarItems (*editor, *overlay);

    // Every frame registers the same items again, following the layout.
    editor->timerTick();
    expectToolbarItems (*editor, *overlay);

    // The open overlay has to follow a scale change at once, before any tick; only the item areas
    // are brought up to date by the tick after it.
    editor->setScale (1.5f);
    EXPECT_EQ (overlay->getScale(), 1.5f);
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (overlay->tip.descriptionEditor.getFont().getHeight(), 23.0f);
    editor->timerTick();
    expectToolbarItems (*editor, *overlay);

    // The same button closes help. From here on the local overlay pointer is dangling and must not
    // be used.
    clickHelp();
    EXPECT_FALSE (editor->helpButton.getToggleState());
    EXPECT_EQ (editor->getHelpOverlay(), nullptr);
    EXPECT_EQ (editor->helpOverlay, nullptr);
    EXPECT_TRUE (editor->tooltipWindow.isEnabled());
    EXPECT_FALSE (tipOnDesktop());

    // Ticks without the overlay register nothing and open nothing.
    editor->timerTick();
    EXPECT_EQ (editor->helpOverlay, nullptr);
}

TEST_F (HoverHelpOnScreen, TheUsersHelpFile)
{
    // A pipe in the file's place would make the Help button wait for a writer, /dev/zero would
    // fill the memory: both are left alone and the built-in help shows.
    const testsupport::Watchdog watchdog ("the user's help file", std::chrono::seconds (120));
    // 2ull << 30 is 2147483648 bytes, 2048 times the 1 MiB limit for a help file, so ordinary work
    // fits well below it while an endless read does not.
    const testsupport::AddressSpaceCeiling ceiling (2ull << 30);

    enum class Kind { missing, folder, pipe, zeroes, text };
    struct Case
    {
        const char* name;
        Kind kind;
        // Written to disk only for Kind::text; the other kinds leave it empty.
        std::string bytes;
        juce::String error;         // the box's message, or empty when no box shows
        // UTF-8 bytes, converted with fromUTF8() before the comparison.
        const char* settingsTitle;
        juce::String settingsDescription;   // empty for the built-in one
    };

    // Wraps the members of one entry in the document's outer levels: "title":"A" becomes
    // {"help":{"settings":{"title":"A"}}}.
    const auto settingsEntry = [] (const std::string& members) { return "{\"help\":{\"settings\":{" + members + "}}}"; };
    // This document is 62 characters long, so zero bytes appended to it begin at column 63 and the
    // expected message starts with 1:63.
    const std::string mine = settingsEntry ("\"title\":\"Mine\",\"description\":\"My text\"");
    const std::string longWord (16 * 1024, 'w');

    const juce::String preferences ("The preferences dialog offers access to various preferences, data import/export, version info, and more.");
    // Error positions are line:column, both counted from 1: in {"help": ] the bracket is the tenth
    // character, hence 1:10, and the digits after {"n": and a space begin at 1:7. An entry with
    // only a description still replaces the built-in one and shows "Error: title" for the missing
    // title, while a member of the wrong type discards the whole entry, its valid member included.
    const Case cases[] = {
        { "no file", Kind::missing, "", {}, "Preferences", {} },
        { "a folder of that name", Kind::folder, "", {}, "Preferences", {} },
        { "a pipe", Kind::pipe, "", {}, "Preferences", {} },
        { "a link to /dev/zero", Kind::zeroes, "", {}, "Preferences", {} },
        { "an empty file", Kind::text, "", {}, "Preferences", {} },
        { "a new title", Kind::text, settingsEntry ("\"title\":\"My settings\",\"description\":\"Mine\""),
          {}, "My settings", "Mine" },
        { "only a description", Kind::text, settingsEntry ("\"description\":\"Mine\""), {}, "Error: title", "Mine" },
        { "broken JSON", Kind::text, "{\"help\": ]", "1:10: error: Syntax error", "Preferences", {} },
        { "broken on a later line", Kind::text, "{\n\"help\": {\n  \"settings\" {", "3:14: error: Expected ':'", "Preferences", {} },
        { "Windows-1252 text", Kind::text, settingsEntry ("\"title\":\"Gr\xf6\xdf" "e\",\"description\":\"x\""),
          {}, "Gr\xc3\xb6\xc3\x9f" "e", "x" },
        { "UTF-8 with its mark", Kind::text, "\xef\xbb\xbf" + mine, {}, "Mine", "My text" },

        // Binary junk, cut or hostile files: the box, and the built-in texts.
        { "zero bytes", Kind::text, std::string (64, '\0'), "1:1: error: Not a text file", "Preferences", {} },
        { "a picture", Kind::text, std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "3:1: error: Not a text file", "Preferences", {} },
        { "zeros after a document", Kind::text, mine + std::string (8, '\0') + "junk",
          "1:" + juce::String (mine.size() + 1) + ": error: Not a text file", "Preferences", {} },
        { "text after the document", Kind::text, mine + "\n{}", "2:1: error: Unexpected text after the document", "Preferences", {} },
        { "a 5000-digit number", Kind::text, "{\"n\": " + std::string (5000, '9') + ", " + mine.substr (1),
          "1:7: error: Number out of range", "Preferences", {} },
        { "over the size limit", Kind::text, settingsEntry ("\"title\":\"Big\",\"description\":\"" + std::string (2 << 20, 'x') + "\""),
          "The file is larger than 1 MiB", "Preferences", {} },

        // Entries of the wrong type are passed over.
        { "a title that is an object", Kind::text, settingsEntry ("\"title\":{\"a\":1},\"description\":\"Mine\""),
          {}, "Preferences", {} },
        { "a description that is a number", Kind::text, settingsEntry ("\"title\":\"Mine\",\"description\":5"),
          {}, "Preferences", {} },

        // A long word is the user's own text; the tip shows it cut and broken (HelpTip tests).
        { "a 16 KiB word", Kind::text, settingsEntry ("\"title\":\"Long\",\"description\":\"" + longWord + "\""),
          {}, "Long", juce::String (longWord) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears whatever the case before left at this path, be it file, folder, pipe or link,
        // since mkfifo() and symlink() fail when the name is taken.
        userHelpFile().deleteRecursively();
        if (c.kind == Kind::folder)
            ASSERT_TRUE (userHelpFile().createDirectory());
        else if (c.kind == Kind::pipe)
            ASSERT_EQ (mkfifo (userHelpFile().getFullPathName().toRawUTF8(), 0600), 0);
        else if (c.kind == Kind::zeroes)
            ASSERT_EQ (symlink ("/dev/zero", userHelpFile().getFullPathName().toRawUTF8()), 0);
        else if (c.kind == Kind::text)
            ASSERT_TRUE (userHelpFile().replaceWithData (c.bytes.data(), c.bytes.size()));

        clickHelp();
        auto* overlay = editor->getHelpOverlay();
        ASSERT_NE (overlay, nullptr) << c.name;

        // The box is looked for right after the click, without waiting, because opening help reads
        // the file and reports its error in the same step.
        auto* alert = findAlert ("Help.json Error");
        if (c.error.isEmpty())
        {
            EXPECT_EQ (alert, nullptr) << c.name;
        }
        else
        {
            // Shown without waiting for it, while help is already open.
            ASSERT_NE (alert, nullptr) << c.name;
            // The box's text label holds the title and the message.
            EXPECT_EQ (messageOf (*alert), "Help.json Error. " + c.error) << c.name;
            const auto buttons = buttonsOf (*alert);
            ASSERT_EQ (buttons.size(), 1);
            EXPECT_EQ (buttons[0]->getButtonText(), "Ok");
            // A rejected file leaves no partial document behind, so every look-up falls through to
            // the built-in texts.
            EXPECT_TRUE (overlay->userHelpJson.isVoid()) << c.name;
            EXPECT_FALSE (editor->tooltipWindow.isEnabled());

            // The box closes by messages too, so its disappearance is waited for. Help itself must
            // survive that: same overlay, timer running, tip window and items still there.
            buttons[0]->triggerClick();
            EXPECT_TRUE (testsupport::dispatchMessagesUntil ([] { return findAlert ("Help.json Error") == nullptr; }));
            EXPECT_EQ (editor->getHelpOverlay(), overlay);
            EXPECT_TRUE (overlay->isTimerRunning());
            EXPECT_TRUE (overlay->tip.isOnDesktop());
            EXPECT_EQ (overlay->getHelpItems().size(), 5);
        }

        const auto text = overlay->lookUp ("settings");
        EXPECT_EQ (text.title, juce::String::fromUTF8 (c.settingsTitle)) << c.name;
        EXPECT_EQ (text.description, c.settingsDescription.isNotEmpty() ? c.settingsDescription : preferences) << c.name;

        // The button toggles, so help has to be closed here or the next case's click would close
        // it instead of opening it and reading the new file.
        clickHelp();
        ASSERT_EQ (editor->getHelpOverlay(), nullptr) << c.name;
    }
}

TEST_F (HoverHelpOnScreen, TheRealPointerOnTheHelpButtonShowsItsTip)
{
    // Away from the screen's corner, so there is room around the button for the tip at its
    // expected place.
    editor->setTopLeftPosition (100, 80);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Past the curtain, so the toolbar is what lies under the pointer.
    for (int i = 0; i < 4; ++i)
        editor->timerTick();

    clickHelp();
    auto* overlay = editor->getHelpOverlay();
    ASSERT_NE (overlay, nullptr);

    // A window may get the focus late or not at first, so each round asks for it again until the
    // peer reports it.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([this]
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            return false;
        if (! peer->isFocused())
        {
            editor->toFront (true);
            editor->helpButton.grabKeyboardFocus();
        }
        return peer->isFocused();
    }));

    const auto help = editor->helpButton.getScreenBounds();
    // Moves the actual pointer; no mouse event is sent to the editor. The overlay's own 100 ms
    // timer has to notice it, which is why the next step waits.
    juce::Desktop::setMousePosition (help.getCentre());

    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([overlay] { return overlay->tip.isVisible(); }));
    EXPECT_EQ (overlay->tip.title, "Inline Help Tooltips");
    // The target is in the editor's coordinates, whereas the window checks below use screen
    // coordinates.
    EXPECT_EQ (overlay->tip.targetArea, editor->helpButton.getBounds());

    // Its own window below the button, centred on it, the bubble 14 pixels further down.
    const auto tip = overlay->tip.getScreenBounds();
    EXPECT_EQ (tip.getY(), help.getBottom());
    EXPECT_EQ (tip.getCentreX(), help.getCentreX());
    // 208 pixels in all; the extra 28 is twice the 14 pixels by which the bubble is set in from
    // the window's top.
    EXPECT_EQ (tip.getWidth(), 180 + 28);

    // Off again: the tip's window goes with the overlay.
    clickHelp();
    EXPECT_FALSE (tipOnDesktop());
    editor->removeFromDesktop();
}
