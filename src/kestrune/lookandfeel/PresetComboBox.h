#pragma once

#include "kestrune/lookandfeel/LookAndFeelContextMenu.h"

#include <vector>

class StateController;

/** What the editor shell does with a chosen entry of the preset menu (and of its own context
    menu). The editor shell implements it; the preset box only hands the chosen id on. */
class PresetMenuHandler
{
public:
    virtual ~PresetMenuHandler() = default;

    /** The chosen id; 0 (the menu was dismissed) and ids it does not know do nothing. */
    virtual void handleMenuResult (int id) = 0;

    /** The callback of the menus: passes the id to the target when it is a handler. A target
        that was deleted while the menu was open arrives as null and is ignored. */
    static void menuResultCallback (int id, juce::Component* target);
};

/** The preset box of the toolbar: a combo box listing the preset slots (a left click opens
    the list) with a preset menu on a right click, through which the user resets, saves,
    overwrites, deletes and reverts presets and copies, pastes and shares the state. The box
    only builds and shows that menu; the editor shell, its parent, runs the chosen entry. */
class PresetComboBox  : public juce::ComboBox
{
public:
    /** The ids of the preset menu, as the editor shell's handler knows them. */
    enum MenuId
    {
        resetToOriginalState     = 1,
        saveAsNewUserPreset      = 2,
        overwriteUserPreset      = 3,
        deleteUserPreset         = 4,
        copyState                = 5,
        pasteState               = 6,
        shareState               = 7,
        saveAsDefaultState       = 8,
        revertDefaultState       = 9
    };

    /** The copy and paste entries of this menu and of the editor's context menu, named with
        the keys that do the same on this platform (command on macOS, control elsewhere). */
   #if JUCE_MAC
    static constexpr const char* copyStateText = "Copy State (Cmd+C)";
    static constexpr const char* pasteStateText = "Paste State (Cmd+V)";
   #else
    static constexpr const char* copyStateText = "Copy State (Ctrl+C)";
    static constexpr const char* pasteStateText = "Paste State (Ctrl+V)";
   #endif

    /** The preset slots as the list shows them: factory slots first, then user slots. The
        editor shell reads them from its state controller (readPresetSlots). */
    struct PresetSlots
    {
        juce::StringArray names;            // one per slot
        int numFactoryPresets = 0;
        int numUserPresets = 0;
        int currentPreset = 0;
        std::vector<bool> stored;           // per slot: holds a stored preset (user slots)
    };

    /** The slots as a state controller has them, read under its state mutex. */
    static PresetSlots readPresetSlots (StateController& controller);

    PresetComboBox();
    ~PresetComboBox() override;

    /** Rebuilds the list: every factory slot, then (when there are user slots) a separator
        and every user slot, disabled while it holds no stored preset; item id = slot + 1.
        Selects the current slot without a change notification, so the list marks it. */
    void setPresetSlots (const PresetSlots& slots);

    /** The preset menu as the flags allow it, with no look set. */
    juce::PopupMenu buildPresetMenu() const;

    /** Shows the preset menu asynchronously below the box; the chosen id goes to the box's
        parent when that is a `PresetMenuHandler` and still exists. */
    void showPresetMenu();

    /** Stores a new UI scale and lays the box out again; an equal value does nothing. */
    virtual void setScale (float newScale);

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    /** The look of the preset menu only; never set on a component. */
    LookAndFeelContextMenu contextMenuLook;

    // Written by the editor shell once per frame.
    bool resetEnabled = false;          // "Reset to Original State"
    bool currentIsUserPreset = false;   // overwrite or rename the current user preset
    bool deleteEnabled = false;         // the current user slot holds a stored preset
    bool hasUserPresetSlots = false;    // the entries beyond the first are shown
    bool revertDefaultEnabled = false;  // the user saved a default state of their own

    float scale = 1.0f;

private:
    bool presetMenuShowing = false;

    JUCE_DECLARE_NON_COPYABLE (PresetComboBox)
};
