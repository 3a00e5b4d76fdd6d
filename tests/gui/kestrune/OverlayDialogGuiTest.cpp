// The editor's dialogs and banner on a real display: the dialog window, the actions its preset
// overlays confirm (seen in the settings file, the slots and the undo history), and the banner
// over the toolbar.

#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/SettingsFile.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "kestrune/editor/EditInstanceNameOverlay.h"
#include "kestrune/editor/InfoBanner.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/PresetNameOverlays.h"

#include <memory>
#include <vector>

using testsupport::dispatchPendingMessages;
using P = XovCalderwispAudioProcessor;

namespace
{
    /** What the host hears: value changes and whole-state changes. */
    struct HostLog : juce::AudioProcessorListener
    {
        // Only the number of calls matters here, so the arguments are ignored. Assigning {} to the
        // log sets both counters to zero while the object, and so its registration with the
        // processor, stays in place.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { ++values; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
        int values = 0, changes = 0;
    };

    // One child of the file's presets element. The number is the one written in the file, which is
    // not the slot index: slot 6 is stored as 1000, slot 7 as 1001 and slot 0 as 1.
    struct PresetEntry { int number; juce::String name; bool deleted; };

    // Fixture that owns one processor and one editor. A test calls openEditor() itself, so it can
    // first write a settings file that the new instance will read. The helpers compare three views
    // of the same state: live parameters, slots in memory and the file on disk.
    class OverlayDialogsOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        // Order matters: the editor was built on a reference to the processor, so it goes first,
        // and both go before the base class takes down its own part.
        void TearDown() override
        {
            // The processor is still null if a test ends before openEditor().
            if (processor != nullptr)
                processor->removeListener (&host);
            editor.reset();
            processor.reset();
            EditorDisplayTest::TearDown();
        }

        // The listener is added last, so notifications sent during construction do not reach the
        // counters.
        void openEditor()
        {
            processor = std::make_unique<XovCalderwispAudioProcessor>();
            editor = std::make_unique<KestruneEditor> (*processor);
            processor->addListener (&host);
        }

        StateController& controller()   { return processor->getStateController(); }
        ParamManager& manager()         { return controller().getParamManager(); }

        juce::File confFile() const     { return SettingsFile::getConfigPath ("XOV Calderwisp.conf"); }

        /** The presets part of the settings file (the refresh may write settings meanwhile). */
        juce::String presetsText() const
        {
            // Both tags are kept in the result. Without a presets element the result is empty, so
            // two such files compare equal.
            return confFile().loadFileAsString().fromFirstOccurrenceOf ("<presets", true, false)
                                                 .upToFirstOccurrenceOf ("</presets>", true, false);
        }

        // Reads the file afresh at each call. A file that is absent or does not parse gives an
        // empty list, and a missing attribute gives 0, an empty name or false.
        std::vector<PresetEntry> presetEntries() const
        {
            std::vector<PresetEntry> entries;
            auto xml = juce::XmlDocument::parse (confFile());
            if (xml == nullptr)
                return entries;
            if (auto* presets = xml->getChildByName ("presets"))
                for (auto* p : presets->getChildIterator())
                    entries.push_back ({ p->getIntAttribute ("_No_"), p->getStringAttribute ("_Name_"), p->getBoolAttribute ("_Deleted_") });
            return entries;
        }

        // Live values in index order, the same order as valuesOf(), so the two vectors can be
        // compared directly. The comparison is exact, without a tolerance.
        std::vector<double> values()
        {
            std::vector<double> v;
            for (int i = 0; i < P::numParameters; ++i)
                v.push_back (processor->getParameterAt (i).getValue());
            return v;
        }

        // The same list taken from a slot or from its stored counterpart, not from the running
        // parameters.
        static std::vector<double> valuesOf (const ParamState& s)
        {
            std::vector<double> v;
            for (int i = 0; i < P::numParameters; ++i)
                v.push_back (s.getValue (i));
            return v;
        }

        /** The undo history's records, oldest first, as "type:slot" for switches, else "type". */
        juce::String history()
        {
            const auto& h = controller().undoHistory;
            juce::StringArray records;
            // The history is a ring: after index capacity - 1 the walk goes on at 0. It stops
            // before the cursor, so records that could only be redone are left out, and an oldest
            // position equal to the cursor gives an empty string.
            for (int pos = h.getOldest(); pos != h.getCursor(); pos = (pos + 1) % UndoHistory::capacity)
            {
                const auto& r = h.getRecord (pos);
                // The slot in a switch record is the one that was left. Starting at slot 0,
                // loading 2 and then 7 gives "2:0 2:2".
                records.add (r.type == UndoRecord::presetSelection ? juce::String (r.type) + ":" + juce::String (r.presetIndex)
                                                                   : juce::String (r.type));
            }
            return records.joinIntoString (" ");
        }

        /** Shows the overlay, clicks one of its buttons and delivers what follows. */
        void confirm (WindowOverlay* overlay, juce::Button& button)
        {
            // The button must belong to the overlay passed in. The overlay is handed over with the
            // call and dies with its dialog, so callers must not use either one afterwards.
            editor->showOverlayInDialog (overlay);
            // A failed ASSERT leaves this helper only; the calling test carries on.
            ASSERT_NE (editor->dialogWindow, nullptr);
            // triggerClick() merely posts the click, so nothing happens until the messages are
            // dispatched.
            button.triggerClick();
            dispatchPendingMessages();
            EXPECT_EQ (editor->dialogWindow, nullptr);
        }

        // Goes through the dialog as a user would, unlike editor->createUserPreset(), which the
        // slot-filling test calls directly.
        void createPreset (const juce::String& name)
        {
            auto* add = new AddUserPresetOverlay ("CREATE USER PRESET", controller());
            add->getNameEditor().setText (name, true);
            // Delivers the text change before the click, so the overlay has handled the new name
            // by the time its button is pressed.
            dispatchPendingMessages();
            confirm (add, add->getAddButton());
        }

        testsupport::FakePlatform platform;
        // Declared before the processor, so the log outlives the object that calls it.
        HostLog host;
        std::unique_ptr<XovCalderwispAudioProcessor> processor;
        std::unique_ptr<KestruneEditor> editor;
    };
}

//==============================================================================
TEST_F (OverlayDialogsOnScreen, DialogWindowIsModalOnTopWithoutTaskBarEntry)
{
    openEditor();

    // Expected sizes are the unscaled 30, 330 and 140 times the scale, rounded. At 1.25 that is
    // 37.5 to 38, 412.5 to 413, and exactly 175.
    struct Case { float scale; int titleBar; int width, height; };
    for (const auto& c : { Case { 1.0f, 30, 330, 140 }, Case { 1.25f, 38, 413, 175 }, Case { 1.5f, 45, 495, 210 } })
    {
        SCOPED_TRACE (c.scale);
        editor->setScale (c.scale);
        auto* overlay = new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET");
        // From the second round on, this replaces the dialog left open by the round before.
        editor->showOverlayInDialog (overlay);

        auto* dialog = dynamic_cast<XOVDialog*> (editor->dialogWindow.get());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (editor->dialogOverlay, overlay);
        EXPECT_EQ (dialog->getName(), "OVERWRITE DEFAULT PRESET");
        EXPECT_EQ (dialog->getTitleBarHeight(), c.titleBar);
        EXPECT_EQ (overlay->getLocalBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (dialog->getContentComponent(), overlay);
        EXPECT_TRUE (dialog->isOnDesktop());
        EXPECT_TRUE (dialog->isVisible());
        // With false, being anywhere among the modal components is enough; it need not be the
        // foremost one.
        EXPECT_TRUE (dialog->isCurrentlyModal (false));
        EXPECT_TRUE (dialog->isAlwaysOnTop());
        EXPECT_FALSE (dialog->isResizable());
        ASSERT_NE (dialog->getPeer(), nullptr);
        // The peer's flags are those the native window really has, while the next check covers the
        // flags the dialog asks for if its window is created again.
        EXPECT_EQ (dialog->getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_EQ (dialog->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_TRUE (editor->isCurrentlyBlockedByAnotherModalComponent());

        // A press on the overlay itself never closes it.
        overlay->mouseDown (guitest::makeMouseDown (*overlay, {}));
        dispatchPendingMessages();
        EXPECT_EQ (editor->dialogWindow.get(), dialog);

        // The dialog follows the editor's scale while it is open.
        editor->setScale (c.scale == 1.5f ? 1.0f : 1.5f);
        // The new scale has to differ from the current one for the change to show: 1.5 goes to 1.0
        // with a title bar of 30, the other two go to 1.5 with 45.
        EXPECT_EQ (dialog->getTitleBarHeight(), c.scale == 1.5f ? 30 : 45);
        EXPECT_EQ (overlay->getScale(), c.scale == 1.5f ? 1.0f : 1.5f);
    }

    // The close button: the window and its overlay go, without an action.
    juce::Component::SafePointer<juce::Component> overlay (editor->dialogOverlay);
    // This is the dialog of the last round, still open after the loop.
    dynamic_cast<XOVDialog*> (editor->dialogWindow.get())->closeButtonPressed();
    dispatchPendingMessages();
    EXPECT_EQ (editor->dialogWindow, nullptr);
    EXPECT_EQ (overlay, nullptr);
    // Slot 0 would be marked stored if the overlay's overwrite action had run.
    EXPECT_FALSE (manager().presets[0].stored);
    EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());
}

TEST_F (OverlayDialogsOnScreen, ASecondDialogReplacesTheFirstWithoutItsAction)
{
    openEditor();
    auto* first = new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET");
    editor->showOverlayInDialog (first);
    juce::Component::SafePointer<juce::Component> firstAlive (first);

    // Its confirmation is on its way when the second dialog takes its place.
    first->getConfirmButton().triggerClick();
    // The first overlay's click is still in the queue at this point, because no messages have been
    // dispatched since triggerClick().
    auto* second = new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE");
    editor->showOverlayInDialog (second);
    // The first overlay is gone as soon as the second is shown, before any message is delivered.
    EXPECT_EQ (firstAlive, nullptr);

    // Taken after the replacement but before the dispatch, so the comparison isolates what the
    // pending click does.
    const auto before = history();
    dispatchPendingMessages();
    EXPECT_EQ (history(), before);
    EXPECT_EQ (editor->dialogOverlay, second);
    ASSERT_NE (editor->dialogWindow, nullptr);
    EXPECT_EQ (editor->dialogWindow->getName(), "ALL USER PRESET SLOTS IN USE");
}

TEST_F (OverlayDialogsOnScreen, ClosingTheEditorWithADialogOpenLeavesNothingBehind)
{
    openEditor();
    // This first round is the control: the same steps with the editor alive do create a preset,
    // which shows that the later silence is not caused by a dead button.
    auto* add = new AddUserPresetOverlay ("CREATE USER PRESET", controller());
    editor->showOverlayInDialog (add);
    juce::Component::SafePointer<juce::Component> window (editor->dialogWindow.get());
    ASSERT_NE (window, nullptr);

    // The overlay's messages are posted when the editor goes; they must reach nobody.
    add->getNameEditor().setText ("Late", true);
    dispatchPendingMessages();
    add->getAddButton().triggerClick();
    dispatchPendingMessages();
    ASSERT_EQ (window, nullptr);   // the click went through: the dialog closed itself

    // The same variable now points to a fresh overlay; the first one went with its dialog.
    add = new AddUserPresetOverlay ("CREATE USER PRESET", controller());
    editor->showOverlayInDialog (add);
    window = editor->dialogWindow.get();
    add->getNameEditor().setText ("Later", true);
    add->getAddButton().triggerClick();
    // Adds an action message and a change message to the waiting click and text change, so several
    // kinds of message are queued when the editor is destroyed.
    add->sendActionMessage ("addUserPresetOverlay_add");
    add->sendChangeMessage();

    // TearDown() removes the listener again, which JUCE accepts for a listener that is no longer
    // registered.
    processor->removeListener (&host);
    editor.reset();
    // The window must go together with the editor, not at the next dispatch.
    EXPECT_EQ (window, nullptr);
    dispatchPendingMessages();

    // Searches the desktop itself, since the editor's own pointer no longer exists.
    EXPECT_EQ (guitest::findDesktopWindow ([] (juce::Component& c) { return dynamic_cast<XOVDialog*> (&c) != nullptr; }), nullptr);
    // Only the control preset was written; "Later" never reached the file.
    ASSERT_EQ (presetEntries().size(), 1u);
    EXPECT_EQ (presetEntries()[0].name, "Late");
}

// Tests the dialog alone, without processor or editor, and therefore makes its own check for a
// display.
TEST (XOVDialogOnScreen, CloseButtonTellsListenersLastFirstAndStopsWhenTheWindowGoes)
{
    if (! testsupport::prepareOnScreenTest())
        GTEST_SKIP() << "needs a display";

    // Writes its name before running its action, so a call is on record even when the action
    // destroys the dialog.
    struct Recorder : XOVDialog::Listener
    {
        Recorder (juce::StringArray& l, const char* n) : log (l), name (n) {}
        void dialogClosed (XOVDialog* d) override
        {
            log.add (name);
            // The action comes last because it may delete d; nothing touches the dialog after it.
            if (action) action (d);
        }
        juce::StringArray& log;
        const char* name;
        std::function<void (XOVDialog*)> action;
    };

    juce::StringArray log;
    // All three outlive both dialogs below, which keep pointers to them.
    Recorder a (log, "a"), b (log, "b"), c (log, "c");

    {
        XOVDialog dialog ("T");
        // b is added twice. The expected "c b a" shows that the second registration is ignored;
        // otherwise b would be called twice.
        for (auto* r : { &a, &b, &c, &b })
            dialog.addListener (r);
        dialog.closeButtonPressed();
        EXPECT_EQ (log.joinIntoString (" "), "c b a");
        // Pressing the button only informs the listeners. Taking the window away is left to them.
        EXPECT_TRUE (dialog.isOnDesktop());

        // A listener that leaves the list: the walk goes on with the ones before it.
        log.clear();
        // c removes itself in the middle of the walk, while b and a are still to be called.
        c.action = [&] (XOVDialog* d) { d->removeListener (&c); };
        dialog.closeButtonPressed();
        EXPECT_EQ (log.joinIntoString (" "), "c b a");
        log.clear();
        dialog.closeButtonPressed();
        EXPECT_EQ (log.joinIntoString (" "), "b a");
        // c is used again with the second dialog, where it must only record its name.
        c.action = nullptr;

        // The first call always sets the title bar, a repeated scale never.
        dialog.setScale (1.25f);
        EXPECT_EQ (dialog.getTitleBarHeight(), 38);
        // 77 serves as a marker no scale here produces: if the repeated scale were applied again,
        // the height would return to 38.
        dialog.setTitleBarHeight (77);
        dialog.setScale (1.25f);
        EXPECT_EQ (dialog.getTitleBarHeight(), 77);
        EXPECT_EQ (dialog.getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    }

    log.clear();
    // On the heap, because a listener is going to delete it during the callback.
    auto* owned = new XOVDialog ("T");
    juce::Component::SafePointer<juce::Component> alive (owned);
    for (auto* r : { &a, &b, &c })
        owned->addListener (r);
    b.action = [] (XOVDialog* d) { delete d; };
    owned->closeButtonPressed();
    EXPECT_EQ (alive, nullptr);
    // a was added first and would be called last. Its absence shows that the walk ends once the
    // window is gone instead of reading on in a deleted object.
    EXPECT_EQ (log.joinIntoString (" "), "c b");
}

//==============================================================================
TEST_F (OverlayDialogsOnScreen, CreatingAUserPresetFromAModifiedFactoryPreset)
{
    openEditor();
    controller().loadPreset (2);
    processor->getParameterAt (P::mixIndex).setValue (true, 37.0);
    // Snapshots are taken after the edit, and the host log is cleared last, so the checks below
    // see only what createPreset() does.
    const auto modified = values();
    const auto undoBefore = history();
    host = {};

    createPreset ("  Lead one ");

    const int slot = 6;    // the first user slot
    // The name typed with surrounding spaces is stored trimmed, and the new slot becomes current.
    EXPECT_EQ (manager().currentPreset, slot);
    EXPECT_EQ (manager().presets[(size_t) slot].name, "Lead one");
    EXPECT_TRUE (manager().presets[(size_t) slot].stored);
    EXPECT_EQ (valuesOf (manager().presets[(size_t) slot]), modified);
    EXPECT_EQ (values(), modified);
    // The edit moves to the new slot; factory slot 2 is back at its stored values.
    EXPECT_EQ (valuesOf (manager().presets[2]), valuesOf (manager().storedPresets[2]));
    EXPECT_EQ (history(), undoBefore);
    // The host hears of one whole-state change, and no undo record is added for the creation.
    EXPECT_EQ (host.changes, 1);

    const auto entries = presetEntries();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].number, 1000);
    EXPECT_EQ (entries[0].name, "Lead one");

    // The tick is called by hand to refresh the preset box without waiting for a timer. Item ids
    // are the slot plus one, as id 0 means no selection in a JUCE combo box.
    editor->timerTick();
    EXPECT_EQ (editor->presetBox.getText(), "Lead one");
    EXPECT_TRUE (editor->presetBox.isItemEnabled (slot + 1));

    // Another instance deleted the current user preset from the file: its slot is the free one
    // now, and the new preset keeps the values shown.
    ASSERT_TRUE (manager().deleteUserPreset (controller().confFileName, slot));
    // The deletion went straight to the manager, so slot 6 stayed current. The new mix value makes
    // the values shown differ from what that slot held before.
    processor->getParameterAt (P::mixIndex).setValue (true, 61.0);
    const auto shown = values();
    createPreset ("Again");
    EXPECT_EQ (manager().currentPreset, slot);
    EXPECT_EQ (values(), shown);
    EXPECT_EQ (valuesOf (manager().presets[(size_t) slot]), shown);
    // The first entry now carries the new name and is no longer marked deleted.
    EXPECT_EQ (presetEntries()[0].name, "Again");
    EXPECT_FALSE (presetEntries()[0].deleted);
}

TEST_F (OverlayDialogsOnScreen, CreatingWithEveryUserSlotUsedChangesNothing)
{
    openEditor();
    // Thirty user slots, 6 to 35, are filled in order, and each call returns the slot it used.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ (editor->createUserPreset ("P" + juce::String (i)), 6 + i);

    const auto file = presetsText();
    const auto current = manager().currentPreset;
    host = {};
    createPreset ("One too many");
    // A plain comparison with a shortened message keeps a failure from printing the whole presets
    // text twice.
    EXPECT_TRUE (presetsText() == file) << presetsText().substring (0, 400);
    EXPECT_EQ (manager().currentPreset, current);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (editor->createUserPreset ("   "), -1);
}

TEST_F (OverlayDialogsOnScreen, OverwritingKeepsOrRenamesTheCurrentUserPreset)
{
    openEditor();
    createPreset ("Mine");
    // Changes the live value only; the file has it once the overwrite is confirmed.
    processor->getParameterAt (P::mixIndex).setValue (true, 12.0);
    host = {};

    // The same name: the values are saved, nothing is renamed and the host hears nothing.
    auto* same = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller());
    confirm (same, same->getAddButton());
    EXPECT_EQ (host.changes, 0);
    // Neither creating the preset, nor setting the value directly, nor saving under the same name
    // has left an undo record.
    EXPECT_EQ (history(), "");
    auto xml = juce::XmlDocument::parse (confFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("presets")->getChildElement (0)->getStringAttribute ("mix").getDoubleValue(), 12.0);

    // A new name: renamed as an undo step, saved, and the host told.
    auto* renamed = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller());
    renamed->getNameEditor().setText ("Yours", true);
    dispatchPendingMessages();
    confirm (renamed, renamed->getAddButton());
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (history(), "7");
    EXPECT_EQ (manager().presets[6].name, "Yours");
    // Still one entry: renaming changes the existing one and does not add a second.
    ASSERT_EQ (presetEntries().size(), 1u);
    EXPECT_EQ (presetEntries()[0].name, "Yours");

    // The host chose a factory program while the question was open: nothing is written.
    auto* stale = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller());
    // The overlay was built while user slot 6 was current. The file is read after this switch, so
    // the comparison covers the confirmation alone.
    controller().loadPreset (3);
    const auto file = presetsText();
    confirm (stale, stale->getAddButton());
    EXPECT_TRUE (presetsText() == file) << presetsText().substring (0, 400);
}

TEST_F (OverlayDialogsOnScreen, DeletingAUserPresetLeavesNoTraceInTheHistory)
{
    // User slot 7 holds a stored preset when the instance starts.
    SettingsFile::getConfigPath().createDirectory();
    // Must be written before openEditor(). Number 1001 belongs to slot 7, which leaves slot 6
    // free.
    ASSERT_TRUE (confFile().replaceWithText ("<Kestrune><presets><preset _No_=\"1001\" _Name_=\"Seven\"/></presets></Kestrune>"));
    openEditor();
    ASSERT_TRUE (manager().presets[7].stored);

    // The two switches record the slots left, 0 and 2. The parameter edits that follow belong to
    // the preset about to be deleted.
    controller().loadPreset (2);
    controller().loadPreset (7);
    processor->setParameterFromEditor (P::mixIndex, 0.25f);
    processor->setParameterFromEditor (P::freqIndex, 0.75f);
    ASSERT_EQ (history().upToFirstOccurrenceOf (" ", false, false), "2:0");
    ASSERT_EQ (history().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false), "2:2");
    host = {};

    auto* remove = new DeleteUserPresetOverlay ("DELETE USER PRESET", controller());
    EXPECT_EQ (remove->getPresetName(), "Seven");
    confirm (remove, remove->getConfirmButton());

    ASSERT_EQ (presetEntries().size(), 1u);
    EXPECT_TRUE (presetEntries()[0].deleted);
    // Everything from the switch into slot 7 onwards is gone, edits included, so neither undo nor
    // redo can lead back to the deleted slot.
    EXPECT_EQ (history(), "2:0");
    EXPECT_FALSE (controller().undoHistory.canRedo());
    // The current slot falls back to 2, the one from which slot 7 was entered.
    EXPECT_EQ (manager().currentPreset, 2);
    EXPECT_EQ (values(), valuesOf (manager().storedPresets[2]));
    EXPECT_FALSE (manager().presets[7].stored);
    EXPECT_EQ (host.changes, 1);

    // With a factory preset current nothing is deleted; only the host is brought up to date.
    const auto file = presetsText();
    host = {};
    auto* again = new DeleteUserPresetOverlay ("DELETE USER PRESET", controller());
    confirm (again, again->getConfirmButton());
    EXPECT_TRUE (presetsText() == file) << presetsText().substring (0, 400);
    EXPECT_EQ (history(), "2:0");
    EXPECT_EQ (manager().currentPreset, 2);
    EXPECT_EQ (host.changes, 1);
}

TEST_F (OverlayDialogsOnScreen, OverwritingAndRevertingTheDefault)
{
    openEditor();
    // Taken before any change, as the reference for the later revert.
    const auto factory = valuesOf (manager().storedPresets[0]);

    // Nothing overwritten yet: the revert command is off and does nothing.
    editor->timerTick();
    EXPECT_FALSE (editor->presetBox.revertDefaultEnabled);
    processor->getParameterAt (P::mixIndex).setValue (true, 44.0);
    auto* early = new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET");
    confirm (early, early->getConfirmButton());
    // The edited 44.0 also survives: a revert with nothing overwritten does not even reset the
    // values.
    EXPECT_EQ (history(), "");
    EXPECT_EQ (processor->getParameterAt (P::mixIndex).getValue(), 44.0);

    // Overwrite from user slot 6: slot 0 becomes current with the values shown, no host call.
    createPreset ("Elsewhere");
    host = {};
    // These values still include the mix of 44.0, carried over into the user preset.
    const auto shown = values();
    auto* overwrite = new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET");
    confirm (overwrite, overwrite->getConfirmButton());
    EXPECT_EQ (manager().currentPreset, 0);
    EXPECT_TRUE (manager().presets[0].stored);
    EXPECT_EQ (valuesOf (manager().presets[0]), shown);
    EXPECT_EQ (host.changes + host.values, 0);
    ASSERT_EQ (presetEntries().size(), 2u);
    // "Elsewhere" came first and holds position 0, so the default's entry is at position 1 with
    // number 1.
    EXPECT_EQ (presetEntries()[1].number, 1);
    EXPECT_FALSE (presetEntries()[1].deleted);
    editor->timerTick();
    EXPECT_TRUE (editor->presetBox.revertDefaultEnabled);

    // Revert: one undo step of the values shown, slot 0 at its factory values, the entry gone.
    const auto before = history();
    auto* revert = new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET");
    confirm (revert, revert->getConfirmButton());
    // The separator is needed only if records exist already: an empty history becomes "3", while
    // "7" would become "7 3".
    EXPECT_EQ (history(), before + (before.isEmpty() ? "" : " ") + "3");
    EXPECT_EQ (manager().currentPreset, 0);
    EXPECT_EQ (values(), factory);
    EXPECT_FALSE (manager().presets[0].stored);
    // The entry stays in the file with its deleted mark set, which is why position 1 can still be
    // read.
    EXPECT_TRUE (presetEntries()[1].deleted);
    EXPECT_GT (host.values, 0);
    editor->timerTick();
    EXPECT_FALSE (editor->presetBox.revertDefaultEnabled);

    // Undo brings the values back into the default, under its own name.
    controller().undo();
    EXPECT_EQ (values(), shown);
    EXPECT_EQ (manager().presets[0].name, "Default");
}

TEST_F (OverlayDialogsOnScreen, OtherMessagesAndMismatchedDialogsChangeNothing)
{
    openEditor();
    createPreset ("Kept");
    processor->getParameterAt (P::mixIndex).setValue (true, 21.0);

    const auto file = presetsText();
    const auto state = values();
    const auto undo = history();
    // Kept because the rename action sent below would change the instance name if it were obeyed.
    const auto name = processor->getInstanceName();
    host = {};

    // The delete action arrives while the dialog asks for a name, and the reverse.
    editor->showOverlayInDialog (new AddUserPresetOverlay ("CREATE USER PRESET", controller()));
    // The first three are real actions that belong to other overlays. The rest are near misses,
    // such as a trailing space or a capital first letter, so only an exact name may match.
    for (const char* message : { "deleteUserPresetOverlay_delete", "overwriteUserPresetOverlay_add", "editInstanceNamerOverlay_rename",
                                 "addUserPresetOverlay_add ", "AddUserPresetOverlay_add", "", "changeSettings_nothing" })
        editor->actionListenerCallback (message);
    editor->showOverlayInDialog (new DeleteUserPresetOverlay ("DELETE USER PRESET", controller()));
    editor->actionListenerCallback ("addUserPresetOverlay_add");
    editor->showOverlayInDialog (new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller()));
    editor->actionListenerCallback ("addUserPresetOverlay_add");
    editor->actionListenerCallback ("deleteUserPresetOverlay_delete");
    // The last action arrives with no dialog at all, when there is no overlay to take a name from.
    editor->dialogWindow.reset();
    editor->actionListenerCallback ("overwriteUserPresetOverlay_add");
    dispatchPendingMessages();

    EXPECT_TRUE (presetsText() == file) << presetsText().substring (0, 400);
    EXPECT_EQ (values(), state);
    EXPECT_EQ (history(), undo);
    EXPECT_EQ (manager().currentPreset, 6);
    EXPECT_EQ (processor->getInstanceName(), name);
    EXPECT_EQ (host.changes + host.values, 0);
}

//==============================================================================
TEST_F (OverlayDialogsOnScreen, BannerCoversTheToolbarAndIsReplacedWhole)
{
    openEditor();
    editor->setScale (1.25f);

    // A timeout of 60000 starts the timer; the second banner's 0 leaves it off.
    editor->showInfoBanner ("First", juce::Colours::black, "updateNotificationBanner_download", 60000);
    auto* first = dynamic_cast<InfoBanner*> (editor->infoBanner.get());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isTimeoutRunning());
    // The height is 28 times the scale: 35 at 1.25 and 42 at 1.5.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), 35));
    EXPECT_EQ (first->getScale(), 1.25f);
    // In front of everything but the curtain of the first frames, which stays on top.
    for (auto* child : editor->getChildren())
        if (child != first && child != &editor->curtain)
            EXPECT_LT (editor->getIndexOfChildComponent (child), editor->getIndexOfChildComponent (first));
    juce::Component::SafePointer<juce::Component> firstAlive (first);

    editor->showInfoBanner ("Second", juce::Colours::yellowgreen, {}, 0);
    // The old banner is deleted within the call, before any message is dispatched.
    EXPECT_EQ (firstAlive, nullptr);
    auto* second = dynamic_cast<InfoBanner*> (editor->infoBanner.get());
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->isTimeoutRunning());
    EXPECT_EQ (second->getText(), "Second");
    EXPECT_EQ (second->getParentComponent(), editor.get());

    editor->setScale (1.5f);
    EXPECT_EQ (second->getScale(), 1.5f);
    // The width is read after the scale change, since the banner has to match the editor's new
    // size.
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), 42));

    // A click on its text (it has no action) closes it through the editor.
    juce::Component::SafePointer<juce::Component> secondAlive (second);
    // Called directly, as a timeout of 0 started no timer that would do it. The banner has to be
    // gone after the dispatch, and the editor's pointer cleared with it.
    second->timerCallback();
    dispatchPendingMessages();
    EXPECT_EQ (secondAlive, nullptr);
    EXPECT_EQ (editor->infoBanner, nullptr);
}
