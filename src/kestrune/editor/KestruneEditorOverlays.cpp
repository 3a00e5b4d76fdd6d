// The editor's side of its overlays: the dialog window, the information banner and the actions
// the overlays confirm.

#include "kestrune/editor/KestruneEditor.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/PresetActions.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/InfoBanner.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "kestrune/editor/WindowOverlay.h"

#include <typeinfo>

namespace
{
    /** The overlay when it is exactly of that class (a derived dialog is another dialog). */
    template <typename Overlay>
    Overlay* asExactly (WindowOverlay* overlay)
    {
        // The null test must come first, since typeid on a dereferenced null pointer throws. A
        // dynamic_cast would also accept derived classes; once the types are known to be equal,
        // the static_cast is enough.
        return overlay != nullptr && typeid (*overlay) == typeid (Overlay) ? static_cast<Overlay*> (overlay) : nullptr;
    }
}

//==============================================================================
WindowOverlay* KestruneEditor::getOpenDialogOverlay() const noexcept
{
    // dialogOverlay does not own its target, so it counts only while the window that owns the
    // overlay exists. A unique_ptr empties itself before it deletes, so this already answers null
    // while the old window is being destroyed.
    return dialogWindow != nullptr ? dynamic_cast<WindowOverlay*> (dialogOverlay) : nullptr;
}

void KestruneEditor::showOverlayInDialog (WindowOverlay* overlay)
{
    // Ownership is taken at once, so the overlay is deleted if anything fails before the window
    // takes it over.
    std::unique_ptr<WindowOverlay> owned (overlay);

    // The open dialog goes before the null test, so passing null simply closes it.
    dialogWindow.reset();
    dialogOverlay = nullptr;

    if (owned == nullptr)
        return;

    auto dialog = std::make_unique<XOVDialog> (owned->getTitle());
    dialog->setResizable (false, false);
    dialog->setScale (scale);

    // The scale is set before the window takes the overlay, because setContentOwned with true fits
    // the window to the overlay's size at that moment.
    owned->setScale (scale);
    if (owned->getCachedComponentImage() == nullptr)
        owned->setBufferedToImage (true);

    dialog->setTitleBarTextCentred (false);
    dialog->setUsingNativeTitleBar (false);

    // From here the window deletes the overlay; the plain pointer stays for the listeners and
    // dialogOverlay.
    auto* shown = owned.release();
    dialog->setContentOwned (shown, true);

    dialog->setResizable (false, false);
    dialog->setDropShadowEnabled (true);
    dialog->setOpaque (true);
    dialog->setAlwaysOnTop (true);
    dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
    dialog->setVisible (true);
    // The last false keeps JUCE from deleting the window when its modal state ends. dialogWindow
    // is to be its one owner, and true would lead to a second deletion.
    dialog->enterModalState (false, nullptr, false);

    dialogOverlay = shown;
    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());

    shown->addChangeListener (this);
    shown->addActionListener (this);
    dialog->addListener (this);

    // Stored last: until this line getOpenDialogOverlay answers null and dialogClosed ignores the
    // new window.
    dialogWindow = std::move (dialog);
}

void KestruneEditor::dialogClosed (XOVDialog* dialog)
{
    // A close from a window that is not the current dialog is ignored, so it cannot take down a
    // newer one.
    if (dialog == nullptr || dialog != dialogWindow.get())
        return;

    dialogWindow.reset();
    dialogOverlay = nullptr;
}

//==============================================================================
void KestruneEditor::showInfoBanner (const juce::String& text, juce::Colour colour, const juce::String& action, int timeoutMs)
{
    auto banner = std::make_unique<InfoBanner> (colour, text, action);
    banner->startTimeout (timeoutMs);
    banner->setBounds (0, 0, getWidth(), toolbarHeight);

    // The old banner goes at once, its timeout with it.
    closeInfoBanner();

    banner->addChangeListener (this);
    banner->addActionListener (this);
    banner->setScale (scale);
    // The bounds were set before the scale, and setting the same bounds again would not trigger a
    // layout, so it is called by hand.
    banner->resized();

    // The move below empties banner, hence the plain pointer. infoBanner owns the component;
    // adding it as a child does not pass on ownership.
    auto* shown = banner.get();
    infoBanner = std::move (banner);
    addAndMakeVisible (shown);
    shown->toFront (false);
}

void KestruneEditor::applyScaleToOverlays()
{
    // A closed overlay is a null pointer, for which the cast gives null, so it is skipped.
    if (auto* help = dynamic_cast<AbstractOverlay*> (helpOverlay.get()))
        help->setScale (scale);

    if (auto* banner = dynamic_cast<InfoBanner*> (infoBanner.get()))
        banner->setScale (scale);

    if (auto* dialog = dynamic_cast<XOVDialog*> (dialogWindow.get()))
    {
        dialog->setScale (scale);

        if (auto* overlay = getOpenDialogOverlay())
            overlay->setScale (scale);
    }
}

//==============================================================================
void KestruneEditor::runHostCalls (bool syncParameters, bool flushChanges)
{
    // When both are asked for, the parameters are synced before the changes are flushed.
    if (syncParameters)
        kestruneProcessor.syncHostParameters();

    if (flushChanges)
        kestruneProcessor.flushChangesToHost();
}

int KestruneEditor::createUserPreset (const juce::String& name)
{
    PresetActions::HostCalls calls;
    // PresetActions notes in calls what the host needs to hear, and the editor carries it out
    // afterwards, whatever slot came back.
    const int slot = PresetActions::createUserPreset (*stateController, name, calls);
    runHostCalls (calls.syncParameters, calls.flushChanges);
    return slot;
}

void KestruneEditor::actionListenerCallback (const juce::String& message)
{
    if (handleSettingsAction (message))
        return;

    PresetActions::HostCalls calls;
    auto* overlay = getOpenDialogOverlay();

    if (message == "addUserPresetOverlay_add")
    {
        if (auto* add = asExactly<AddUserPresetOverlay> (overlay))
            createUserPreset (add->getPresetName().trim());
        // Returns early because createUserPreset has already made its host calls; the other preset
        // actions share the ones at the end.
        return;
    }

    if (message == "overwriteUserPresetOverlay_add")
    {
        // If the open dialog is not exactly of the expected class, the message has no effect.
        // Surrounding spaces are dropped from the name, so " Lead " becomes "Lead".
        if (auto* overwrite = asExactly<OverwriteUserPresetOverlay> (overlay))
            PresetActions::overwriteCurrentUserPreset (*stateController, overwrite->getPresetName().trim(), calls);
    }
    else if (message == "deleteUserPresetOverlay_delete")
    {
        if (asExactly<DeleteUserPresetOverlay> (overlay) != nullptr)
            PresetActions::deleteCurrentUserPreset (*stateController, calls);
    }
    else if (message == "revertDefaultPresetOverlay_revert")
    {
        // The two default preset actions take nothing from the overlay, so its class is not
        // checked.
        PresetActions::revertDefaultPreset (*stateController, calls);
    }
    else if (message == "overwriteDefaultPresetOverlay_overwrite")
    {
        PresetActions::overwriteDefaultPreset (*stateController, calls);
    }
    else
    {
        handleUpdateAction (message);
    }

    runHostCalls (calls.syncParameters, calls.flushChanges);
}
