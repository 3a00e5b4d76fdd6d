// The editor's commands: the toolbar buttons, the context menu and the menu commands, and the
// state code through the clipboard.

#include "kestrune/editor/KestruneEditor.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/EditInstanceNameOverlay.h"
#include "kestrune/editor/MakerAddresses.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "kestrune/editor/SharePresetOverlay.h"
#include "kestrune/editor/StateCode.h"

using namespace juce;

//==============================================================================
void KestruneEditor::buttonClicked (Button* button)
{
    auto& controller = *stateController;

    // Tells whether undo (false) or redo (true) has a step to take; with undoEnabled off the
    // answer is no for both. The lock covers just this reading of the history and is released
    // before the branches below call the controller.
    const auto hasStep = [&controller] (bool forward)
    {
        const ScopedLock sl (controller.stateMutex);
        const auto& history = controller.undoHistory;
        return history.undoEnabled && (forward ? history.canRedo() : history.canUndo());
    };

    if (button == &undoButton)
    {
        // Nothing to undo: no host call either.
        if (! hasStep (false))
            return;
        controller.undo();
        // The controller has to change the state first, so that the host is told of the values the
        // undo left behind and not of the ones before it. Redo and the preset steps keep the same
        // order.
        runHostCalls (true, true);
    }
    else if (button == &redoButton)
    {
        if (! hasStep (true))
            return;
        controller.redo();
        runHostCalls (true, true);
    }
    else if (button == &previousPresetButton || button == &nextPresetButton)
    {
        // A negative result skips the host calls, as an undo without a step does.
        if (controller.stepPreset (button == &previousPresetButton ? -1 : 1) >= 0)
            runHostCalls (true, true);
    }
    else if (button == &stateAButton)
    {
        // Each of these two buttons leaves the state it is named after: a click on A goes to B,
        // and a click on B goes to A. Switching and copying between the states syncs the
        // parameters but does not flush changes, unlike undo, redo and preset steps.
        controller.switchToB();
        runHostCalls (true, false);
    }
    else if (button == &stateBButton)
    {
        controller.switchToA();
        runHostCalls (true, false);
    }
    else if (button == &copyAToBButton)
    {
        controller.copyAToB();
        runHostCalls (true, false);
    }
    else if (button == &copyBToAButton)
    {
        controller.copyBToA();
        runHostCalls (true, false);
    }
    else if (button == &helpButton)
    {
        helpButtonClicked();
    }
    else if (button == &settingsButton)
    {
        settingsButtonClicked();
    }
    else if (button == &productPageButton)
    {
        // A product whose description gives no usable page yields an empty address, and the click
        // then does nothing.
        const auto address = MakerAddresses::productPage (kestruneProcessor.getDescription().webPage);
        if (address.isNotEmpty())
            PlatformLayer::get().openUrl (address);
    }
}

// The settings window opens in KestruneEditorSettings.cpp.
void KestruneEditor::helpButtonClicked()
{
    // JUCE flips a ToggleButton before it calls the listeners, so the state read here is already
    // the one the click asked for: on opens the help, off closes it.
    setHelpOverlayOpen (helpButton.getToggleState());
}

//==============================================================================
bool KestruneEditor::keyPressed (const KeyPress& key, Component*)
{
    // Answering false leaves the key to JUCE, which offers it to the next handler; answering true
    // for V and C ends its journey here.
    if (! key.getModifiers().isCommandDown())
        return false;

    // A letter's key code can arrive in either case, so 'v' and 'V' both become 'V' before the
    // comparison.
    const auto code = CharacterFunctions::toUpperCase ((juce_wchar) key.getKeyCode());
    if (code == 'V')
    {
        pasteState();
        return true;
    }

    if (code == 'C')
    {
        copyState();
        return true;
    }

    return false;
}

String KestruneEditor::buildStateCode()
{
    // The product name given here is also what applyStateCode makes its expected tag from. Both
    // sides have to take it from the same place, or a code copied from this product would not be
    // recognised when pasted.
    return StateCode::build (*stateController, kestruneProcessor.getName());
}

void KestruneEditor::copyState()
{
    PlatformLayer::get().copyToClipboard (buildStateCode());
}

void KestruneEditor::pasteState()
{
    applyStateCode (PlatformLayer::get().getClipboardText());
}

bool KestruneEditor::applyStateCode (const String& text)
{
    // Reading comes before any change, so a text that is refused leaves the state, the undo
    // history and the host untouched.
    auto pasted = StateCode::read (text, StateCode::tagFor (kestruneProcessor.getName()));
    if (pasted.state == nullptr)
        return false;

    auto& controller = *stateController;
    // The result is kept because the renaming further down may touch the undo record only when
    // this paste has made one.
    const bool recorded = controller.readStateXmlAsUndoStep (*pasted.state);
    runHostCalls (true, true);

    // The name went round the name field's rules: they hold here too. A name some preset bears
    // already, or no free slot, leaves the state applied without a new preset.
    const auto name = StateCode::cleanPresetName (pasted.presetName);
    if (name.isEmpty() || controller.isPresetNameUsed (name))
        return true;

    // createUserPreset stands first in the condition, so the preset is created even when no undo
    // step was recorded; only the renaming of the record is then left out. It also makes its own
    // host calls, which come after those for the pasted values.
    if (createUserPreset (name) >= 0 && recorded)
    {
        // The paste's undo step brings the values back into the new preset and keeps its name.
        const ScopedLock sl (controller.stateMutex);
        // The current preset's name is read after the creation, so it is the new preset's. The
        // checks for null and for the type keep the name out of a missing record or one of another
        // kind. The lock spans the reading and the writing.
        if (auto* record = controller.undoHistory.getRecordBeforeCursor(); record != nullptr && record->type == UndoRecord::presetValues)
            record->name = controller.getParamManager().getCurrentPresetState().name;
    }

    return true;
}

//==============================================================================
void KestruneEditor::addContextMenuItems (PopupMenu& menu)
{
    menu.setLookAndFeel (&contextMenuLook);

    if (showScaleMenu)
    {
        menu.addSectionHeader ("User Interface Scale");
        // Exact float comparison works here because setScale stores exactly 1.0, 1.25 or 1.5, all
        // of which a float holds without rounding. A scale between them, such as 1.3, ticks no
        // entry.
        menu.addItem (scale100Command, "100%", true, scale == 1.0f);
        menu.addItem (scale125Command, "125%", true, scale == 1.25f);
        menu.addItem (scale150Command, "150%", true, scale == 1.5f);
        menu.addSeparator();
    }

    menu.addItem (renameInstanceCommand, "Instance: " + kestruneProcessor.getInstanceName(), true, false);
    menu.addSeparator();
    menu.addItem (copyStateCommand, PresetComboBox::copyStateText, true, false);
    menu.addItem (pasteStateCommand, PresetComboBox::pasteStateText, true, false);
    menu.addItem (shareStateCommand, "Share State...", true, false);
}

void KestruneEditor::showContextMenu (const MouseEvent& event, PopupMenu& menu)
{
    addContextMenuItems (menu);

    // Asynchronous: the host may delete the editor while the menu is open, and the callback
    // holds the editor only weakly.
    const auto at = event.getScreenPosition();
    // The target area has no size, so the menu opens at the mouse point itself and not beside a
    // control.
    menu.showMenuAsync (PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
                        ModalCallbackFunction::forComponent (menuResultCallback, static_cast<Component*> (this)));
}

void KestruneEditor::menuResultCallback (int id, Component* target)
{
    // The cast gives null both for a null target and for a component of another class, so one test
    // covers the two.
    if (auto* editor = dynamic_cast<KestruneEditor*> (target))
        editor->handleMenuResult (id);
}

// Commands either act at once or open a dialog. The dialogs for creating, overwriting, deleting
// and reverting presets change nothing when they open: their work is done in
// actionListenerCallback once the overlay sends its action.
void KestruneEditor::handleMenuResult (int id)
{
    auto& controller = *stateController;

    switch (id)
    {
        case resetPresetCommand:
            controller.revertCurrentPreset();
            runHostCalls (true, true);
            break;

        case saveUserPresetCommand:
        {
            // The slot only decides which dialog opens and is not reserved. createUserPreset looks
            // for a free slot again on confirmation, as the slots may have filled up by then. The
            // inner braces release the file lock before a dialog is shown.
            int slot = -1;
            {
                const ProductSettingsStore::ScopedFileLock fl (controller.getSettingsStore());
                slot = controller.getParamManager().findFreeUserSlot (controller.confFileName);
            }

            if (slot >= 0)
                showOverlayInDialog (new AddUserPresetOverlay ("CREATE USER PRESET", controller));
            else
                showOverlayInDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
            break;
        }

        case overwriteUserPresetCommand:
            showOverlayInDialog (new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", controller));
            break;

        case deleteUserPresetCommand:
            showOverlayInDialog (new DeleteUserPresetOverlay ("DELETE USER PRESET", controller));
            break;

        case copyStateCommand:
            copyState();
            break;

        case pasteStateCommand:
            pasteState();
            break;

        case shareStateCommand:
            // The code is built once, when the command runs, and handed over as text, so the
            // overlay is given the state of that moment.
            showOverlayInDialog (new SharePresetOverlay ("SHARE PRESET", buildStateCode(), kestruneProcessor.getName()));
            break;

        case saveDefaultPresetCommand:
            showOverlayInDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
            break;

        case revertDefaultPresetCommand:
            showOverlayInDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
            break;

        case scale100Command:   setScale (1.0f);  break;
        case scale125Command:   setScale (1.25f); break;
        case scale150Command:   setScale (1.5f);  break;

        case renameInstanceCommand:
            showOverlayInDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", kestruneProcessor));
            break;

        default:
            break;   // 0: the menu was dismissed
    }
}
