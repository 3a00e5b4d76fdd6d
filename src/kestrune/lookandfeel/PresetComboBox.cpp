/*
 * Fills the toolbar's preset list and runs its right-click menu. A snapshot of the slots is read
 * under the controller's lock and later turned into list items without it. The menu is built from
 * the public flags when it opens, and its result arrives asynchronously and goes to the component
 * that was the box's parent at that moment.
 */
#include "kestrune/lookandfeel/PresetComboBox.h"

#include "kestrune/core/StateController.h"

using namespace juce;

void PresetMenuHandler::menuResultCallback (int id, Component* target)
{
    if (auto* handler = dynamic_cast<PresetMenuHandler*> (target))
        handler->handleMenuResult (id);
}

//==============================================================================
PresetComboBox::PresetSlots PresetComboBox::readPresetSlots (StateController& controller)
{
    // Held for the whole loop, so the counts, names and stored flags describe the same moment.
    const ScopedLock sl (controller.stateMutex);
    const auto& manager = controller.getParamManager();

    PresetSlots slots;
    slots.numFactoryPresets = manager.numFactoryPresets;
    slots.numUserPresets = manager.numUserPresets;
    slots.currentPreset = manager.currentPreset;

    for (int slot = 0; slot < manager.getNumPresets(); ++slot)
    {
        const auto* state = manager.getPreset (slot);
        slots.names.add (controller.getPresetName (slot));
        slots.stored.push_back (state != nullptr && state->stored);
    }

    return slots;
}

PresetComboBox::PresetComboBox()
    : ComboBox (String())
{
}

// The flag matters because dismissAllActiveMenus closes every open JUCE menu, not just this box's
// own.
PresetComboBox::~PresetComboBox()
{
    // An open preset menu refers to contextMenuLook, which goes with the box.
    if (presetMenuShowing)
        PopupMenu::dismissAllActiveMenus();
}

void PresetComboBox::setPresetSlots (const PresetSlots& slots)
{
    clear (dontSendNotification);

    // Limits the loops to slots that have a name, should the counts promise more than the list
    // holds.
    const auto numSlots = jmin (slots.names.size(), slots.numFactoryPresets + slots.numUserPresets);
    const auto isStored = [&slots] (int slot)
    {
        // A slot beyond the end of the stored flags counts as empty, so its item is disabled.
        return (size_t) slot < slots.stored.size() && slots.stored[(size_t) slot];
    };

    for (int slot = 0; slot < jmin (numSlots, slots.numFactoryPresets); ++slot)
        addItem (slots.names[slot], slot + 1);

    if (slots.numUserPresets > 0)
    {
        addSeparator();

        for (int slot = slots.numFactoryPresets; slot < numSlots; ++slot)
        {
            addItem (slots.names[slot], slot + 1);
            setItemEnabled (slot + 1, isStored (slot));
        }
    }

    // With 3 factory and 2 user slots the ids are 1 to 3 and 4 to 5, so currentPreset 3 selects id
    // 4, the first user slot. The offset of one is needed because a ComboBox uses id 0 for no
    // selection.
    setSelectedId (slots.currentPreset + 1, dontSendNotification);
}

// The ids do not follow the order on screen (saveAsDefaultState is 8 but stands above copyState,
// 5), so entries can be moved without changing what the handler receives.
PopupMenu PresetComboBox::buildPresetMenu() const
{
    PopupMenu menu;
    menu.addItem (resetToOriginalState, "Reset to Original State", resetEnabled);

    if (! hasUserPresetSlots)
        return menu;

    menu.addSeparator();
    menu.addItem (saveAsNewUserPreset, "Save As New Global User Preset...");
    menu.addItem (overwriteUserPreset, "Overwrite/Rename Selected User Preset...", currentIsUserPreset);
    menu.addItem (deleteUserPreset, "Delete Selected User Preset", deleteEnabled);
    menu.addSeparator();
    menu.addItem (saveAsDefaultState, "Save As Default State");
    menu.addItem (revertDefaultState, "Revert Default State To Factory Setting", revertDefaultEnabled);
    menu.addSeparator();
    menu.addItem (copyState, copyStateText);
    menu.addItem (pasteState, pasteStateText);
    menu.addItem (shareState, "Share State...");
    return menu;
}

void PresetComboBox::showPresetMenu()
{
    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&contextMenuLook);

    presetMenuShowing = true;

    // Asynchronous: a nested loop in a plug-in would let the host delete the editor under a
    // running handler. The editor is held weakly and the callback is dropped when it is gone.
    menu.showMenuAsync (PopupMenu::Options().withTargetComponent (this),
                        [box = SafePointer<PresetComboBox> (this),
                         editor = WeakReference<Component> (getParentComponent())] (int id)
                        {
                            // Cleared before the handler runs, so the box is not touched again
                            // should the chosen entry destroy it.
                            if (auto* b = box.getComponent())
                                b->presetMenuShowing = false;

                            PresetMenuHandler::menuResultCallback (id, editor.get());
                        });
}

void PresetComboBox::setScale (float newScale)
{
    if (newScale == scale)
        return;

    // Must be stored before resized(), which copies it into contextMenuLook; a direct write to
    // scale reaches the menu's look only at the next resize.
    scale = newScale;
    resized();
}

void PresetComboBox::mouseDown (const MouseEvent& event)
{
    // A plain left click opens the list of presets there; a right click does not.
    ComboBox::mouseDown (event);

    if (! isEnabled())
        return;

    // JUCE's pop-up-menu click: on Linux the right button only.
    if (event.mods.isPopupMenu())
        showPresetMenu();
}

void PresetComboBox::resized()
{
    ComboBox::resized();
    contextMenuLook.scale = scale;
}
