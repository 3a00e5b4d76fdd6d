// The editor's commands on a real display: state copy and paste through the clipboard (a fake
// one, and once the real one), pasted texts that are refused, pasted preset names, the context
// menu and every menu command, and the toolbar buttons as the host hears them.

#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/SettingsFile.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "kestrune/editor/EditInstanceNameOverlay.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/MakerAddresses.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "kestrune/editor/SharePresetOverlay.h"
#include "kestrune/editor/StateCode.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

using testsupport::dispatchPendingMessages;
using P = XovCalderwispAudioProcessor;

namespace
{
    /** What the host hears: the parameters whose values it is told, and whole-state changes. */
    struct HostLog : juce::AudioProcessorListener
    {
        // Only the index is kept, in order of arrival, so a parameter told twice appears twice and
        // the tests can compare the log with an exact list.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override  { values.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override       { ++changes; }
        void clear()    { values.clear(); changes = 0; }
        // Silent means that neither kind of notification came in since the last clear().
        bool silent() const { return values.empty() && changes == 0; }
        std::vector<int> values;
        int changes = 0;
    };

    /** One processor with its editor and a log of what its host hears. */
    struct Instance
    {
        // The editor is built on the processor, so the processor comes first. The log is attached
        // last and therefore misses whatever construction itself announces.
        Instance()
        {
            processor = std::make_unique<XovCalderwispAudioProcessor>();
            editor = std::make_unique<KestruneEditor> (*processor);
            processor->addListener (&host);
        }

        // The listener goes while the processor still exists, then the editor, which refers to the
        // processor, then the processor. A test may already have destroyed the editor; resetting
        // an empty pointer does nothing.
        ~Instance()
        {
            processor->removeListener (&host);
            editor.reset();
            processor.reset();
        }

        StateController& controller()   { return processor->getStateController(); }
        ParamManager& manager()         { return controller().getParamManager(); }

        // Plain values in index order, as doubles. Tests compare these vectors exactly, so a value
        // that was merely rounded on its way through a text counts as a change.
        std::vector<double> values()
        {
            std::vector<double> v;
            for (int i = 0; i < P::numParameters; ++i)
                v.push_back (processor->getParameterAt (i).getValue());
            return v;
        }

        // Takes the value in the parameter's own units, such as 37.1234 for the mix. It leaves no
        // record in the undo history: CommandsOpenTheirDialogs calls it and still expects an empty
        // history.
        void set (int index, double plain)  { processor->getParameterAt (index).setValue (true, plain); }

        /** The host has heard everything that happened so far. */
        void settle()
        {
            // The order matters: the sync and the queued messages may still notify the host, so
            // the log is cleared after both. What it holds later then belongs to the step under
            // test.
            processor->syncHostParameters();
            dispatchPendingMessages();
            host.clear();
        }

        // The undo history as text: the record types from oldest to newest, with "<" where the
        // cursor stands. An empty history gives " <", one record of type 3 with the cursor behind
        // it "3 <", and the same record with the cursor on it "3<".
        juce::String history()
        {
            const auto& h = controller().undoHistory;
            juce::StringArray records;
            // The records lie in a ring, so the end may have a lower index than the oldest. That
            // is why the loop wraps with the modulo and tests for inequality rather than for
            // less-than.
            for (int pos = h.getOldest(); pos != h.getEnd(); pos = (pos + 1) % UndoHistory::capacity)
                records.add (juce::String (h.getRecord (pos).type) + (pos == h.getCursor() ? "<" : ""));
            return records.joinIntoString (" ") + (h.getCursor() == h.getEnd() ? " <" : "");
        }

        // Declared before the processor so that it is destroyed after it; the processor holds a
        // pointer to this log while it is registered.
        HostLog host;
        std::unique_ptr<XovCalderwispAudioProcessor> processor;
        std::unique_ptr<KestruneEditor> editor;
    };

    // Fixture for one or two instances that share one fake platform. Its clipboard carries a code
    // from the first instance to the second, and tests also write to it directly to stage a paste.
    class EditorCommandsOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        void TearDown() override
        {
            // Both instances are destroyed before the base class tears down, so no editor is still
            // alive when the display test's own surroundings go.
            second.reset();
            first.reset();
            EditorDisplayTest::TearDown();
        }

        // The returned reference stays valid until TearDown or the next call, which would replace
        // the instance.
        Instance& open()
        {
            first = std::make_unique<Instance>();
            return *first;
        }

        juce::File confFile() const     { return SettingsFile::getConfigPath ("XOV Calderwisp.conf"); }

        /** Every file of the data folder with its text. */
        juce::String folderSnapshot() const
        {
            // Comparing two snapshots shows files that were added, removed, renamed or rewritten
            // with other content. It does not show a file rewritten with the same text, or an
            // empty folder.
            juce::StringArray lines;
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
                lines.add (f.getRelativePathFrom (folder) + "\n" + f.loadFileAsString());
            // A directory search promises no order, so the entries are sorted; otherwise two
            // snapshots of the same folder could differ.
            lines.sort (false);
            return lines.joinIntoString ("\n--\n");
        }

        // Declared before the instances, so it outlives them when the fixture's members are
        // destroyed.
        testsupport::FakePlatform platform;
        std::unique_ptr<Instance> first, second;
    };

    /** A whole state applied: the host hears every parameter, in order. */
    std::vector<int> allParameters()
    {
        std::vector<int> all;
        for (int i = 0; i < P::numParameters; ++i)
            all.push_back (i);
        return all;
    }

    /** The code of a state that differs from the product's start in three values. */
    juce::String otherCode (const juce::String& presetName = {})
    {
        // The name is inserted as it is, without escaping, so a caller must pass text that is
        // already valid inside an XML attribute. "Foo" gives <XOVCalderwisp _preset_name="Foo"
        // freq="18000" mix="25.0" dynamic="On"/>; an empty name leaves the attribute out.
        juce::String code = "<XOVCalderwisp";
        if (presetName.isNotEmpty())
            code << " _preset_name=\"" << presetName << "\"";
        return code + " freq=\"18000\" mix=\"25.0\" dynamic=\"On\"/>";
    }
}

//==============================================================================
TEST_F (EditorCommandsOnScreen, CopyThenPasteInOneInstanceChangesNothing)
{
    auto& a = open();
    a.set (P::mixIndex, 37.1234);   // finer than its text shows
    a.set (P::freqIndex, 19876.5);
    a.settle();
    // Taken after the uneven values are set. Since the comparison below is exact, pasting an
    // instance's own code must leave 37.1234 as it is and not replace it with the shorter number
    // in the text.
    const auto values = a.values();
    const auto history = a.history();

    for (int mods : { (int) juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
    {
        // Emptied in each round, so the second key combination cannot pass on the text the first
        // one left behind.
        platform.clipboard = {};
        EXPECT_TRUE (a.editor->keyPressed (juce::KeyPress ('C', mods, 0), a.editor.get()));
        EXPECT_EQ (platform.clipboard, a.editor->buildStateCode());
        EXPECT_TRUE (platform.clipboard.startsWith ("<XOVCalderwisp freq=\"")) << platform.clipboard;

        // The key counts as handled although the paste changes nothing: no value moves and no undo
        // record is added.
        EXPECT_TRUE (a.editor->keyPressed (juce::KeyPress ('V', mods, 0), a.editor.get()));
        dispatchPendingMessages();
        EXPECT_EQ (a.values(), values);
        EXPECT_EQ (a.history(), history);
    }

    // Without Control the letters are not the editor's; neither are other keys with it.
    platform.clipboard = "untouched";
    // Returning false leaves the key free for others to handle. The clipboard check below shows
    // that the refused keys did not copy anything on the way.
    EXPECT_FALSE (a.editor->keyPressed (juce::KeyPress ('C', juce::ModifierKeys::shiftModifier, 'C'), a.editor.get()));
    EXPECT_FALSE (a.editor->keyPressed (juce::KeyPress ('X', juce::ModifierKeys::ctrlModifier, 0), a.editor.get()));
    EXPECT_EQ (platform.clipboard, "untouched");
}

// Unlike the paste within one instance, this one has to take its values from the text. The values
// set here are short enough to survive that exactly, so the two instances can be compared without
// a tolerance.
TEST_F (EditorCommandsOnScreen, PasteInAnotherInstanceTakesTheValuesAsOneUndoStep)
{
    auto& a = open();
    second = std::make_unique<Instance>();
    auto& b = *second;

    a.set (P::mixIndex, 12.5);
    a.set (P::freqIndex, 17000.0);
    a.set (P::dynamicIndex, 1.0);
    a.editor->handleMenuResult (KestruneEditor::copyStateCommand);

    // Empties b's log, so the list checked below comes from the paste alone.
    b.settle();
    const auto before = b.values();
    b.editor->handleMenuResult (KestruneEditor::pasteStateCommand);
    dispatchPendingMessages();

    EXPECT_EQ (b.values(), a.values());
    // Each parameter is told exactly once and in index order, including those whose value the
    // paste did not change.
    EXPECT_EQ (b.host.values, allParameters());
    EXPECT_EQ (b.history(), "3 <");

    b.editor->buttonClicked (&b.editor->undoButton);
    // A single undo restores the whole vector, which shows that the paste is one step and not one
    // per parameter.
    EXPECT_EQ (b.values(), before);
    b.editor->buttonClicked (&b.editor->redoButton);
    EXPECT_EQ (b.values(), a.values());
}

TEST_F (EditorCommandsOnScreen, ASharedCodeWithANameMakesThatPresetInAnotherInstance)
{
    auto& a = open();
    second = std::make_unique<Instance>();
    a.set (P::mixIndex, 42.0);

    a.editor->handleMenuResult (KestruneEditor::shareStateCommand);
    // The cast gives null if another dialog, or none, is open; the assertion then ends the test
    // before the pointer is used.
    auto* share = dynamic_cast<SharePresetOverlay*> (a.editor->dialogOverlay);
    ASSERT_NE (share, nullptr);
    // The change is sent, not set silently, and the queue is run before the click, so that the
    // dialog has taken in the name by the time its code is copied.
    share->getNameEditor().setText ("Shared (1)", true);
    dispatchPendingMessages();
    // triggerClick() only posts the click. The copy happens while the pending messages are
    // dispatched, so the clipboard must not be read before that.
    share->getCopyButton().triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE (platform.clipboard.startsWith ("<XOVCalderwisp _preset_name=\"Shared (1)\" freq=")) << platform.clipboard;

    second->editor->handleMenuResult (KestruneEditor::pasteStateCommand);
    EXPECT_EQ (second->values(), a.values());
    // User slots follow directly after the factory presets, so the index numFactoryPresets is the
    // first user slot, and it is free in a new instance.
    EXPECT_EQ (second->manager().currentPreset, P::numFactoryPresets);
    EXPECT_EQ (second->controller().getCurrentPresetName(), "Shared (1)");
    EXPECT_EQ (second->manager().presets[(size_t) P::numFactoryPresets].getValue (P::mixIndex), 42.0);

    // The instance that shared it is left as it was.
    EXPECT_EQ (a.manager().currentPreset, 0);
    EXPECT_FALSE (a.manager().presets[(size_t) P::numFactoryPresets].stored);
}

TEST_F (EditorCommandsOnScreen, CopyAndPasteThroughTheRealClipboard)
{
    auto& a = open();
    second = std::make_unique<Instance>();
    // Takes the fake away, so that copying and pasting go through JUCE's system clipboard, which
    // the test then reads directly. The fixture's own platform.clipboard plays no part from here
    // on.
    PlatformLayer::setForTesting (nullptr);

    a.set (P::mixIndex, 63.0);
    a.set (P::nyquistZeroIndex, 1.0);
    a.editor->copyState();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), a.editor->buildStateCode());

    second->editor->pasteState();
    EXPECT_EQ (second->values(), a.values());
}

// A refusal must be complete. Values, undo history, host log and files are all compared, because
// two of the texts carry the name "Foo" and a half-applied one could leave a preset behind.
TEST_F (EditorCommandsOnScreen, RefusedPastesChangeNothing)
{
    auto& a = open();
    a.settle();
    const auto values = a.values();
    const auto history = a.history();
    const auto files = folderSnapshot();

    // Several cases are close to a valid code: a root name in the wrong letter case (XML names are
    // case sensitive), a tag that is never closed, a child element, or two complete codes in a
    // row. The entity would expand to an ordinary 25.0, and the value of 1,048,576 digits is well
    // formed; both are refused all the same.
    const juce::String cases[] = {
        "",
        "hello",
        "<OtherProduct freq=\"18000\" mix=\"25.0\"/>",
        "<xovcalderwisp freq=\"18000\" mix=\"25.0\"/>",
        "<XOVCalderwisp freq=\"18000\" mix=\"25.0\"",
        "<XOVCalderwisp freq=\"18000\" mix=\"25.0\"><child/></XOVCalderwisp>",
        "<!DOCTYPE XOVCalderwisp [<!ENTITY a \"25.0\">]><XOVCalderwisp mix=\"&a;\" _preset_name=\"Foo\"/>",
        "<XOVCalderwisp mix=\"" + juce::String::repeatedString ("1", 1024 * 1024) + "\"/>",
        otherCode ("Foo") + otherCode(),
    };

    for (const auto& text : cases)
    {
        platform.clipboard = text;
        a.editor->pasteState();
        dispatchPendingMessages();
        // The same text is tried a second time without the clipboard, because pasteState() gives
        // the test no result to check while applyStateCode() reports the refusal. The message is
        // cut to 80 characters on account of the huge case.
        EXPECT_FALSE (a.editor->applyStateCode (text)) << text.substring (0, 80);
        EXPECT_EQ (a.values(), values) << text.substring (0, 80);
        EXPECT_EQ (a.history(), history) << text.substring (0, 80);
        // The log is not cleared between cases, so a notification from one text also fails the
        // cases after it.
        EXPECT_TRUE (a.host.silent()) << text.substring (0, 80);
    }

    EXPECT_EQ (folderSnapshot(), files);
}

TEST_F (EditorCommandsOnScreen, PastedPresetNames)
{
    auto& a = open();
    // Takes the absolute slot number, not a count of user presets: factory presets fill slots 0 to
    // 5, so 6 is the first user slot. It returns a reference, so each call reads the current
    // state.
    const auto userSlot = [&a] (int slot) -> const ParamState& { return a.manager().presets[(size_t) slot]; };

    // A name: applied, then a user preset of that name in the first free slot.
    a.set (P::mixIndex, 80.0);
    a.settle();
    const auto before = a.values();
    ASSERT_TRUE (a.editor->applyStateCode (otherCode ("Foo")));
    EXPECT_EQ (a.manager().currentPreset, 6);
    EXPECT_EQ (userSlot (6).name, "Foo");
    EXPECT_TRUE (userSlot (6).stored);
    EXPECT_EQ (userSlot (6).getValue (P::mixIndex), 25.0);
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), 25.0);
    // The new preset is already in the settings file at this point, without a separate save.
    EXPECT_TRUE (confFile().loadFileAsString().contains ("_Name_=\"Foo\""));

    // Undo takes the values back and leaves the new preset its name.
    a.editor->buttonClicked (&a.editor->undoButton);
    // The vector includes the mix of 80 set before the paste. Undo covers the values only; the
    // preset created along with them stays selected and stored.
    EXPECT_EQ (a.values(), before);
    EXPECT_EQ (a.manager().currentPreset, 6);
    EXPECT_EQ (userSlot (6).name, "Foo");

    // pastedName is written as it stands in the XML, with escapes. An empty createdName means that
    // the state is applied but no preset is made.
    struct Case { juce::String pastedName; juce::String createdName; };
    // The last case traced: 3 spaces and 40 letters make 43 characters, the cut leaves 32, and
    // trimming the 3 spaces leaves 29, which is "Long" seven times and one "L". Trimming first
    // would have kept 32 letters.
    const Case cases[] = {
        { "foo", "" },                                            // a name in use, letter case aside
        { "$`;&quot;&amp;", "" },                                 // nothing left after filtering
        { "&lt;B&quot;ar$`&gt; (1)", "Bar (1)" },                 // filtered
        { "   " + juce::String::repeatedString ("Long", 10), "LongLongLongLongLongLongLongL" },   // cut at 32, then trimmed
    };

    // Slot 6 already holds "Foo". The counter moves on only when a case creates a preset, so it
    // stands at 9 after the four cases.
    int nextSlot = 7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pastedName);
        // Moves the mix away from 25, so finding 25 afterwards proves that this case applied its
        // state and not an earlier one.
        a.set (P::mixIndex, 50.0);
        const int current = a.manager().currentPreset;
        ASSERT_TRUE (a.editor->applyStateCode (otherCode (c.pastedName)));
        EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), 25.0);

        if (c.createdName.isEmpty())
        {
            EXPECT_EQ (a.manager().currentPreset, current);
            EXPECT_FALSE (userSlot (nextSlot).stored);
        }
        else
        {
            EXPECT_EQ (a.manager().currentPreset, nextSlot);
            EXPECT_EQ (userSlot (nextSlot).name, c.createdName);
            ++nextSlot;
        }
    }

    // Every slot in use: the state is applied, no preset is made and the file stays.
    while (nextSlot < 36)
        ASSERT_EQ (a.editor->createUserPreset ("P" + juce::String (nextSlot)), nextSlot++);
    // By now slots 9 to 35 are filled as well, so a new name has nowhere to go.
    a.set (P::mixIndex, 50.0);
    const auto file = confFile().loadFileAsString();
    const int current = a.manager().currentPreset;
    // The result speaks for the state, not for the preset: it is true even though no slot was free
    // for the name.
    ASSERT_TRUE (a.editor->applyStateCode (otherCode ("Brand New")));
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), 25.0);
    EXPECT_EQ (a.manager().currentPreset, current);
    EXPECT_TRUE (confFile().loadFileAsString() == file);
}

//==============================================================================
TEST_F (EditorCommandsOnScreen, ContextMenuItems)
{
    auto& a = open();
    a.processor->setInstanceName ("Bus 3", false);

    // Builds the menu afresh on each call and flattens it to one line: the id and text of an item,
    // " *" if ticked, " off" if disabled, section headers in brackets and "-" for a separator. A
    // ticked first scale reads "20 100% *".
    const auto itemsOf = [&a]
    {
        juce::PopupMenu menu;
        a.editor->addContextMenuItems (menu);
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                items.add ("-");
            else if (item.isSectionHeader)
                items.add ("[" + item.text + "]");
            else
                items.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " off"));
        }
        return items.joinIntoString (" | ");
    };

    // The whole line is compared, so an extra, missing, reordered or disabled item fails the test.
    const juce::String tail = "99 Instance: Bus 3 | - | 5 Copy State (Ctrl+C) | 6 Paste State (Ctrl+V) | 7 Share State...";
    struct Case { float scale; const char* ticked; };
    for (const auto& c : { Case { 1.0f, "100%" }, Case { 1.25f, "125%" }, Case { 1.5f, "150%" }, Case { 1.1f, "" } })
    {
        // Sets the field directly, without setScale(), since only the menu's reading of it is
        // tested. 1.1 matches no entry and must leave all three without a tick.
        a.editor->scale = c.scale;
        juce::String expected = "[User Interface Scale]";
        for (const auto& s : { std::pair<int, const char*> { 20, "100%" }, { 21, "125%" }, { 22, "150%" } })
            expected << " | " << s.first << " " << s.second << (juce::String (s.second) == c.ticked ? " *" : "");
        EXPECT_EQ (itemsOf(), expected + " | - | " + tail) << c.scale;
    }

    // Without the scale section its header and the separator below it go too; the menu then starts
    // with the instance name.
    a.editor->showScaleMenu = false;
    EXPECT_EQ (itemsOf(), tail);
}

TEST_F (EditorCommandsOnScreen, MenuResultsReachOnlyALiveEditor)
{
    auto& a = open();
    // A known start, so that the checks for 1.0 below mean that nothing was applied.
    a.editor->setScale (1.0f);

    // A right click opens the menu; dismissing it runs nothing.
    a.editor->mouseDown (guitest::makeMouseDown (*a.editor, juce::ModifierKeys::rightButtonModifier));
    dispatchPendingMessages();
    EXPECT_NE (guitest::findMenuWindow(), nullptr);
    // The menu reports its end through the message queue, so the scale and the dialog are checked
    // only after the dispatch.
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();
    EXPECT_EQ (a.editor->getScale(), 1.0f);
    EXPECT_EQ (a.editor->dialogWindow, nullptr);

    // Neither a null component nor one of another class may be taken for an editor. The call with
    // the real editor further down shows that the callback does work when it gets one.
    KestruneEditor::menuResultCallback (KestruneEditor::scale150Command, nullptr);
    juce::Label notAnEditor;
    KestruneEditor::menuResultCallback (KestruneEditor::scale150Command, &notAnEditor);
    EXPECT_EQ (a.editor->getScale(), 1.0f);
    KestruneEditor::menuResultCallback (KestruneEditor::scale125Command, a.editor.get());
    EXPECT_EQ (a.editor->getScale(), 1.25f);

    // The menu's callback outlives the editor: a late result finds nobody.
    std::unique_ptr<juce::ModalComponentManager::Callback> late (
        juce::ModalCallbackFunction::forComponent (KestruneEditor::menuResultCallback, static_cast<juce::Component*> (a.editor.get())));
    // Leaves a second menu open while the editor is destroyed, besides the callback held in late.
    // forComponent() keeps a weak reference to its component, which turns null when the editor
    // goes.
    a.editor->mouseDown (guitest::makeMouseDown (*a.editor, juce::ModifierKeys::rightButtonModifier));
    // The log is detached while the editor is destroyed and attached again at the end, so
    // Instance's destructor finds it registered as usual.
    a.processor->removeListener (&a.host);
    a.editor.reset();
    dispatchPendingMessages();
    late->modalStateFinished (KestruneEditor::scale150Command);

    juce::String stored;
    // The controller belongs to the processor and is still there without the editor. The last
    // scale applied was 1.25; had the late result reached anything, 1.5 would be stored.
    a.controller().getConfigValue ("ui_scale", "scale", {}, stored);
    EXPECT_EQ (stored, "1.25");
    a.processor->addListener (&a.host);
}

TEST_F (EditorCommandsOnScreen, CommandsOpenTheirDialogs)
{
    auto& a = open();
    a.set (P::mixIndex, 44.0);
    a.settle();
    const auto values = a.values();

    // Sizes are those at scale 1.0. The halves matter because the scaled size is truncated: 360.5
    // * 1.5 = 540.75 gives 540, where rounding would give 541.
    struct Case { int id; const char* title; const std::type_info& type; float width, height; };
    const Case cases[] = {
        { 2,  "CREATE USER PRESET",       typeid (AddUserPresetOverlay),          360.5f, 140.5f },
        { 3,  "OVERWRITE USER PRESET",    typeid (OverwriteUserPresetOverlay),    360.5f, 140.5f },
        { 4,  "DELETE USER PRESET",       typeid (DeleteUserPresetOverlay),       320.5f, 110.5f },
        { 7,  "SHARE PRESET",             typeid (SharePresetOverlay),            440.5f, 370.5f },
        { 8,  "OVERWRITE DEFAULT PRESET", typeid (OverwriteDefaultPresetOverlay), 330.5f, 140.5f },
        { 9,  "REVERT DEFAULT PRESET",    typeid (RevertDefaultPresetOverlay),    360.5f, 140.5f },
        { 99, "RENAME INSTANCE",          typeid (EditInstanceNameOverlay),       360.5f, 140.5f },
    };

    // Becomes null by itself when the component is deleted. It lives outside both loops, so the
    // first dialog at 1.5 also checks that the last one at 1.0 is gone.
    juce::Component::SafePointer<juce::Component> previous;
    for (float scale : { 1.0f, 1.5f })
    {
        a.editor->setScale (scale);
        // Taken after setScale(), because the scale is itself stored in the settings; an earlier
        // snapshot could differ for that reason alone.
        const auto files = folderSnapshot();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (scale));
            a.editor->handleMenuResult (c.id);
            ASSERT_NE (a.editor->dialogWindow, nullptr);
            EXPECT_EQ (a.editor->dialogWindow->getName(), c.title);
            ASSERT_NE (a.editor->dialogOverlay, nullptr);
            // typeid compares the exact class, where a dynamic_cast would also accept a derived
            // one.
            EXPECT_TRUE (typeid (*a.editor->dialogOverlay) == c.type);
            EXPECT_EQ (a.editor->dialogOverlay->getWidth(), (int) (c.width * scale));
            EXPECT_EQ (a.editor->dialogOverlay->getHeight(), (int) (c.height * scale));
            EXPECT_EQ (dynamic_cast<XOVDialog*> (a.editor->dialogWindow.get())->getTitleBarHeight(), (int) (30.5f * scale));

            // The dialog before it went, without its action.
            EXPECT_EQ (previous, nullptr);
            // No messages are dispatched between two commands, so the next command has to delete
            // this overlay before it returns.
            previous = a.editor->dialogOverlay;
        }

        dispatchPendingMessages();
        // Opening a dialog and replacing it with the next must not carry out what it offers: no
        // file, value or undo record may change.
        EXPECT_EQ (folderSnapshot(), files);
        EXPECT_EQ (a.values(), values);
        EXPECT_EQ (a.history(), " <");
    }

    // The share dialog shows the code of the current state, the same as a copy gives.
    a.editor->handleMenuResult (KestruneEditor::shareStateCommand);
    auto* share = dynamic_cast<SharePresetOverlay*> (a.editor->dialogOverlay);
    ASSERT_NE (share, nullptr);
    // Copying while the dialog is open gives a fresh code of the same state to compare with the
    // text on show.
    a.editor->handleMenuResult (KestruneEditor::copyStateCommand);
    EXPECT_EQ (share->getCodeEditor().getText(), platform.clipboard);

    // Every user slot in use: the create command says so instead.
    for (int i = 0; i < P::numUserPresets; ++i)
        ASSERT_GE (a.editor->createUserPreset ("P" + juce::String (i)), 0);
    for (float scale : { 1.0f, 1.5f })
    {
        a.editor->setScale (scale);
        // The same command that opened CREATE USER PRESET above now opens another dialog, because
        // createUserPreset() has filled every user slot.
        a.editor->handleMenuResult (KestruneEditor::saveUserPresetCommand);
        ASSERT_NE (a.editor->dialogWindow, nullptr);
        EXPECT_EQ (a.editor->dialogWindow->getName(), "ALL USER PRESET SLOTS IN USE");
        EXPECT_TRUE (dynamic_cast<CannotCreatePresetOverlay*> (a.editor->dialogOverlay) != nullptr);
        EXPECT_EQ (a.editor->dialogOverlay->getLocalBounds(), juce::Rectangle<int> (0, 0, (int) (320.5f * scale), (int) (110.5f * scale)));
    }
}

TEST_F (EditorCommandsOnScreen, CommandsWithoutDialogs)
{
    auto& a = open();

    // Scales.
    for (const auto& c : { std::pair<int, float> { 22, 1.5f }, { 21, 1.25f }, { 20, 1.0f } })
    {
        a.editor->handleMenuResult (c.first);
        // The list ends with 1.0, which the check of the unassigned ids further down relies on.
        EXPECT_EQ (a.editor->getScale(), c.second) << c.first;
    }

    // Reset to the stored preset, told to the host.
    a.set (P::mixIndex, 10.0);
    a.settle();
    a.editor->handleMenuResult (KestruneEditor::resetPresetCommand);
    dispatchPendingMessages();
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), a.manager().presets[0].getValue (P::mixIndex));
    // Reset tells the host every parameter, although only the mix differed from the preset.
    EXPECT_EQ (a.host.values, allParameters());

    // Ids without a command, and 0 of a dismissed menu.
    a.set (P::mixIndex, 10.0);
    a.settle();
    const auto values = a.values();
    const auto history = a.history();
    // A valid code lies ready, so an id wrongly taken for paste would change the values, and one
    // taken for copy would replace this text.
    platform.clipboard = otherCode();
    const auto files = folderSnapshot();
    // The ids lie next to those in use: 10 after 9, 19 and 23 around the scales 20 to 22, 98 and
    // 100 around 99.
    for (int id : { 0, -1, 10, 19, 23, 98, 100 })
    {
        a.editor->handleMenuResult (id);
        dispatchPendingMessages();
        EXPECT_EQ (a.editor->dialogWindow, nullptr) << id;
        EXPECT_EQ (a.editor->getScale(), 1.0f) << id;
        EXPECT_EQ (a.values(), values) << id;
        EXPECT_EQ (a.history(), history) << id;
        EXPECT_EQ (platform.clipboard, otherCode()) << id;
        EXPECT_TRUE (a.host.silent()) << id;
    }
    EXPECT_EQ (folderSnapshot(), files);
}

//==============================================================================
TEST_F (EditorCommandsOnScreen, UndoAndRedoButtons)
{
    auto& a = open();
    a.settle();
    const auto history = a.history();

    // With an empty history neither button may do anything, not even notify the host.
    for (auto* button : { &a.editor->undoButton, &a.editor->redoButton })
    {
        a.editor->buttonClicked (button);
        dispatchPendingMessages();
        EXPECT_TRUE (a.host.silent());
        EXPECT_EQ (a.history(), history);
    }

    const double before = a.processor->getParameterAt (P::mixIndex).getValue();
    // A change made this way is recorded for undo, unlike one made with Instance::set().
    a.processor->setParameterFromEditor (P::mixIndex, 0.3f);
    const double changed = a.processor->getParameterAt (P::mixIndex).getValue();
    // If 0.3 happened to be the current setting, the undo below would prove nothing.
    ASSERT_NE (changed, before);
    a.settle();

    a.editor->buttonClicked (&a.editor->undoButton);
    dispatchPendingMessages();
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), before);
    // Undo tells the host just the parameter that changed, and tells it once.
    EXPECT_EQ (a.host.values, (std::vector<int> { P::mixIndex }));

    a.editor->buttonClicked (&a.editor->redoButton);
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), changed);
}

TEST_F (EditorCommandsOnScreen, PresetSteppingSkipsUnusedUserSlots)
{
    auto& a = open();
    {
        // The test writes to the presets directly, so it takes the controller's state lock itself.
        // Slot 9 is then filled while 6, 7 and 8 stay unused.
        const juce::ScopedLock sl (a.controller().stateMutex);
        a.manager().presets[9].stored = true;
        a.manager().presets[9].name = "Nine";
        a.manager().presets[9].setValue (P::mixIndex, 9.0);
    }

    a.controller().loadPreset (0);
    // Loading the preset may leave notifications behind; they must be gone before the log can show
    // that a button did nothing.
    a.settle();
    const auto history = a.history();

    // Nothing below slot 0: no record, no host call.
    a.editor->buttonClicked (&a.editor->previousPresetButton);
    // Stepping stops at the first slot and does not wrap round to slot 9.
    EXPECT_EQ (a.manager().currentPreset, 0);
    EXPECT_EQ (a.history(), history);
    EXPECT_TRUE (a.host.silent());

    a.controller().loadPreset (5);
    a.editor->buttonClicked (&a.editor->nextPresetButton);
    // From 5 the step passes over the unused slots 6, 7 and 8.
    EXPECT_EQ (a.manager().currentPreset, 9);
    EXPECT_EQ (a.processor->getParameterAt (P::mixIndex).getValue(), 9.0);

    // Nothing above slot 9 holds a preset.
    const auto atNine = a.history();
    a.settle();
    a.editor->buttonClicked (&a.editor->nextPresetButton);
    EXPECT_EQ (a.manager().currentPreset, 9);
    EXPECT_EQ (a.history(), atNine);
    EXPECT_TRUE (a.host.silent());

    a.editor->buttonClicked (&a.editor->previousPresetButton);
    EXPECT_EQ (a.manager().currentPreset, 5);

    // Undo returns to the slot before, redo moves on again.
    a.editor->buttonClicked (&a.editor->undoButton);
    // The slot number is part of what undo and redo restore, not just the values.
    EXPECT_EQ (a.manager().currentPreset, 9);
    a.editor->buttonClicked (&a.editor->redoButton);
    EXPECT_EQ (a.manager().currentPreset, 5);
}

TEST_F (EditorCommandsOnScreen, StateSwitchTellsTheHostExactlyWhatDiffers)
{
    auto& a = open();
    a.settle();

    // Copied A into B first: the two are unlinked and equal.
    a.editor->buttonClicked (&a.editor->copyAToBButton);
    a.settle();
    // While A is shown, a click on stateAButton switches to B, and stateBButton later switches
    // back, as the two checks of bActive confirm.
    a.editor->buttonClicked (&a.editor->stateAButton);
    dispatchPendingMessages();
    EXPECT_TRUE (a.manager().bActive);
    // A and B are equal after the copy, so the switch has no parameter value to report. Only the
    // values are checked here, not the count of whole-state changes.
    EXPECT_TRUE (a.host.values.empty());

    // B now differs in two values; back to A tells the host those two.
    a.set (P::mixIndex, 33.0);
    a.set (P::dynamicIndex, 1.0);
    a.settle();
    a.editor->buttonClicked (&a.editor->stateBButton);
    dispatchPendingMessages();
    EXPECT_FALSE (a.manager().bActive);
    auto heard = a.host.values;
    // The order of the notifications is left open, so they are sorted to match the ascending list.
    // A parameter told twice would still fail, since the list would be longer.
    std::sort (heard.begin(), heard.end());
    EXPECT_EQ (heard, (std::vector<int> { P::mixIndex, P::dynamicIndex }));
}

TEST_F (EditorCommandsOnScreen, CopyingStatesLeavesThemEqualAndTheCopyButtonsOff)
{
    auto& a = open();
    const double original = a.processor->getParameterAt (P::mixIndex).getValue();
    // 71 is the value B gets below; if A started with it, the copy back and its undo could not be
    // told apart.
    ASSERT_NE (original, 71.0);
    ASSERT_TRUE (a.manager().abLinked);
    // The buttons get their enabled state in the timer's tick, so the test calls it by hand before
    // it reads isEnabled().
    a.editor->timerTick();
    EXPECT_TRUE (a.editor->copyAToBButton.isEnabled());

    // A, then B with other values; copy B into A while B is shown.
    a.editor->buttonClicked (&a.editor->copyAToBButton);
    a.editor->buttonClicked (&a.editor->stateAButton);
    // B is active after the switch, so this changes B and leaves A at its original value until the
    // copy.
    a.set (P::mixIndex, 71.0);
    a.editor->buttonClicked (&a.editor->copyBToAButton);
    a.editor->timerTick();

    EXPECT_FALSE (a.manager().abLinked);
    EXPECT_EQ (a.manager().stateA.getValue (P::mixIndex), 71.0);
    EXPECT_EQ (a.manager().stateB.getValue (P::mixIndex), 71.0);
    // With the states unlinked and equal, neither copy would change anything. While they are
    // linked, copying A to B stays available.
    EXPECT_FALSE (a.editor->copyAToBButton.isEnabled());
    EXPECT_FALSE (a.editor->copyBToAButton.isEnabled());

    // Undo brings A's old values back; undoing the first copy relinks.
    a.editor->buttonClicked (&a.editor->undoButton);
    EXPECT_EQ (a.manager().stateA.getValue (P::mixIndex), original);
    // Three records lie in the history: the first copy, the switch to B and the copy back. This
    // undo takes back the switch and the next one the first copy; the mix set to 71 left no record
    // of its own.
    a.editor->buttonClicked (&a.editor->undoButton);
    a.editor->buttonClicked (&a.editor->undoButton);
    EXPECT_TRUE (a.manager().abLinked);
    a.editor->timerTick();
    EXPECT_TRUE (a.editor->copyAToBButton.isEnabled());
}

TEST_F (EditorCommandsOnScreen, ProductPageOpensThroughThePlatformLayer)
{
    auto& a = open();
    a.editor->productPageButton.triggerClick();
    dispatchPendingMessages();
    // The fake platform collects the address instead of opening a browser. Comparing the whole
    // list also shows that it was opened just once.
    EXPECT_EQ (platform.urls, juce::StringArray ("https://kestrune.example/xov-calderwisp/"));
}
