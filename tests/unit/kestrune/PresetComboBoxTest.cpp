/*
 * Checks the preset box without opening a menu on screen: the box is given flags or slots, and the
 * menus it builds are read back item by item. Slots come first from a hand-made PresetSlots value
 * and then from a real state controller, so list building and slot reading are tested apart. Slots
 * count from 0 while item ids count from 1, because id 0 means "nothing selected" in a
 * juce::ComboBox; hence the many "+ 1" below. Ids returned by a menu are followed separately, from
 * the static callback to the handler.
 */
#include "kestrune/lookandfeel/PresetComboBox.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/StateFixtures.h"
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct MenuEntry
    {
        int id;             // 0: separator
        bool enabled;

        bool operator== (const MenuEntry& other) const   { return id == other.id && enabled == other.enabled; }
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // MenuEntry; without it a failed comparison prints raw bytes. An entry { 3, false } prints as
    // "3(off)".
    std::ostream& operator<< (std::ostream& s, const MenuEntry& e)
    {
        return s << (e.id == 0 ? juce::String ("--") : juce::String (e.id) + (e.enabled ? "" : "(off)"));
    }

    // Flattens the top level of a menu into comparable values. Separators keep their enabled flag,
    // which is why the tables below write them as { 0, true }.
    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Ticks are not part of MenuEntry, so they are ruled out here for each menu that
            // passes through.
            EXPECT_FALSE (item.isTicked);
            entries.push_back ({ item.isSeparator ? 0 : item.itemID, item.isEnabled });
        }

        return entries;
    }

    class TestPresetBox : public PresetComboBox
    {
    public:
        // Counts the call and then passes it on, so the real layout still happens while a test
        // watches for needless ones.
        void resized() override
        {
            ++layouts;
            PresetComboBox::resized();
        }

        int layouts = 0;
    };

    // Both a component and a handler, so it can be passed as the target of a menu and note the ids
    // in the order they arrive.
    class RecordingEditor : public juce::Component, public PresetMenuHandler
    {
    public:
        void handleMenuResult (int id) override   { results.push_back (id); }
        std::vector<int> results;
    };

    // Builds 36 slots: indices 0 to 5 are "Factory 1" to "Factory 6", indices 6 to 35 are "User 1"
    // to "User 30".
    PresetComboBox::PresetSlots productSlots (int current)
    {
        PresetComboBox::PresetSlots slots;
        slots.numFactoryPresets = 6;
        slots.numUserPresets = 30;
        slots.currentPreset = current;
        // Factory slots stay marked as not stored too, so the list test also shows that they can
        // be chosen regardless of this flag.
        slots.stored.assign (36, false);

        for (int i = 0; i < 6; ++i)
            slots.names.add ("Factory " + juce::String (i + 1));

        for (int i = 0; i < 30; ++i)
            slots.names.add ("User " + juce::String (i + 1));

        // Index 7 is "User 2" and index 20 is "User 15" (20 - 6 + 1).
        slots.stored[7] = slots.stored[20] = true;
        return slots;
    }
}

TEST (PresetMenu, EntriesFollowTheFlags)
{
    struct Case
    {
        const char* name;
        bool reset, user, canDelete, hasUserSlots, revertDefault;
        std::vector<MenuEntry> expected;
    };

    // Ids stand in display order, so 8 and 9 come before 5. The first row sets revertDefault
    // although there are no user slots: even then only the reset entry may appear. The last three
    // rows tell overwriting (3), which needs a user slot, from deleting (4), which has its own
    // flag.
    const Case cases[] = {
        { "no user slots", true, false, false, false, true, { { 1, true } } },
        { "unmodified factory preset", false, false, false, true, false,
          { { 1, false }, { 0, true }, { 2, true }, { 3, false }, { 4, false }, { 0, true },
            { 8, true }, { 9, false }, { 0, true }, { 5, true }, { 6, true }, { 7, true } } },
        { "user slot not saved yet", true, true, false, true, false,
          { { 1, true }, { 0, true }, { 2, true }, { 3, true }, { 4, false }, { 0, true },
            { 8, true }, { 9, false }, { 0, true }, { 5, true }, { 6, true }, { 7, true } } },
        { "saved user preset, own default", false, true, true, true, true,
          { { 1, false }, { 0, true }, { 2, true }, { 3, true }, { 4, true }, { 0, true },
            { 8, true }, { 9, true }, { 0, true }, { 5, true }, { 6, true }, { 7, true } } },
    };

    for (const auto& c : cases)
    {
        PresetComboBox box;
        box.resetEnabled = c.reset;
        box.currentIsUserPreset = c.user;
        box.deleteEnabled = c.canDelete;
        box.hasUserPresetSlots = c.hasUserSlots;
        box.revertDefaultEnabled = c.revertDefault;

        EXPECT_EQ (entriesOf (box.buildPresetMenu()), c.expected) << c.name;
    }
}

TEST (PresetMenu, TextsAndIds)
{
    PresetComboBox box;
    // Without user slots the menu would hold the reset entry alone.
    box.hasUserPresetSlots = true;

    juce::StringArray texts;
    std::vector<int> ids;

    // Kept in a local because the iterator only refers to the menu; a temporary would be gone
    // before the first step of the loop.
    const auto menu = box.buildPresetMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (! it.getItem().isSeparator)
        {
            texts.add (it.getItem().text);
            ids.push_back (it.getItem().itemID);
        }
    }

    EXPECT_EQ (texts, juce::StringArray ({ "Reset to Original State", "Save As New Global User Preset...",
                                           "Overwrite/Rename Selected User Preset...", "Delete Selected User Preset",
                                           "Save As Default State", "Revert Default State To Factory Setting",
                                           "Copy State (Ctrl+C)", "Paste State (Ctrl+V)", "Share State..." }));
    EXPECT_EQ (ids, (std::vector<int> { PresetComboBox::resetToOriginalState, PresetComboBox::saveAsNewUserPreset,
                                        PresetComboBox::overwriteUserPreset, PresetComboBox::deleteUserPreset,
                                        PresetComboBox::saveAsDefaultState, PresetComboBox::revertDefaultState,
                                        PresetComboBox::copyState, PresetComboBox::pasteState,
                                        PresetComboBox::shareState }));
    // The comparison above would still pass if the enumerators were renumbered together with the
    // menu, so the plain numbers are pinned as well.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 8, 9, 5, 6, 7 }));
}

TEST (PresetList, FactorySlotsThenUserSlotsWithTheCurrentSelected)
{
    // The first factory slot, the last factory slot and a stored user slot.
    for (int current : { 0, 5, 7 })
    {
        PresetComboBox box;
        box.setPresetSlots (productSlots (current));

        // A ComboBox does not count separators as items, so this is 36 although the root menu
        // below holds 37 entries.
        ASSERT_EQ (box.getNumItems(), 36) << current;
        EXPECT_EQ (box.getSelectedId(), current + 1);
        EXPECT_EQ (box.getText(), productSlots (current).names[current]);

        std::vector<MenuEntry> expected;

        for (int slot = 0; slot < 36; ++slot)
        {
            if (slot == 6)
                expected.push_back ({ 0, true });

            // Enabled ids are therefore 1 to 6, 8 and 21.
            expected.push_back ({ slot + 1, slot < 6 || slot == 7 || slot == 20 });
        }

        std::vector<MenuEntry> listed;
        juce::StringArray names;

        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            listed.push_back ({ item.isSeparator ? 0 : item.itemID, item.isEnabled });

            if (! item.isSeparator)
                names.add (item.text);
        }

        EXPECT_EQ (listed, expected) << current;
        EXPECT_EQ (names, productSlots (current).names);
    }

    // Without user slots there is no separator.
    auto factoryOnly = productSlots (2);
    factoryOnly.numUserPresets = 0;
    // The second argument is a count, so the six factory names remain. The stored flags keep all
    // 36 entries, so the number of items must not be taken from them.
    factoryOnly.names.removeRange (6, 30);

    PresetComboBox box;
    box.setPresetSlots (factoryOnly);
    EXPECT_EQ (box.getNumItems(), 6);
    EXPECT_EQ (entriesOf (*box.getRootMenu()).size(), 6u);
    EXPECT_EQ (box.getSelectedId(), 3);

    // Filling again replaces the list and does not notify.
    struct CountingListener : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override   { ++changes; }
        int changes = 0;
    } listener;

    box.addListener (&listener);
    // The selection moves from id 3 to id 21, a real change that could have been reported.
    box.setPresetSlots (productSlots (20));
    // The listener is declared after the box and so destroyed before it; it must be taken off
    // while it still exists.
    box.removeListener (&listener);
    EXPECT_EQ (box.getNumItems(), 36);
    EXPECT_EQ (box.getSelectedId(), 21);
    EXPECT_EQ (listener.changes, 0);
}

namespace
{
    class ProductPresetList : public testsupport::FreshDataFolderTest
    {
    };
}

TEST_F (ProductPresetList, TheProductsSlotsFromItsStateController)
{
    // Four factory slots, eight user slots.
    testsupport::TestProduct processor;
    auto& controller = processor.getStateController();

    auto slots = PresetComboBox::readPresetSlots (controller);
    EXPECT_EQ (slots.numFactoryPresets, 4);
    EXPECT_EQ (slots.numUserPresets, 8);
    // Asserted rather than expected, since the loop below indexes up to 11.
    ASSERT_EQ (slots.names.size(), 12);
    ASSERT_EQ (slots.stored.size(), 12u);

    for (int slot = 0; slot < 12; ++slot)
        EXPECT_EQ (slots.names[slot], controller.getPresetName (slot)) << slot;

    PresetComboBox box;
    box.setPresetSlots (slots);
    EXPECT_EQ (box.getNumItems(), 12);
    EXPECT_EQ (box.getSelectedId(), controller.getParamManager().currentPreset + 1);

    // Nothing saved yet: every user slot is listed but cannot be chosen.
    for (int slot = 4; slot < 12; ++slot)
        EXPECT_FALSE (box.isItemEnabled (slot + 1)) << slot;

    // A saved user preset can, under its name, and is marked as the current one.
    controller.loadPreset (6);
    controller.setPresetName (6, "Mine");
    // Saving takes no slot number, so slot 6 has to be loaded first.
    ASSERT_TRUE (controller.saveCurrentPreset());

    // The earlier slots are a value read before the save, so they must be read again for the box
    // to show the new name.
    box.setPresetSlots (PresetComboBox::readPresetSlots (controller));
    EXPECT_TRUE (box.isItemEnabled (7));
    EXPECT_FALSE (box.isItemEnabled (8));
    // Item texts are looked up by position, not by id, hence the conversion.
    EXPECT_EQ (box.getItemText (box.indexOfItemId (7)), "Mine");
    EXPECT_EQ (box.getSelectedId(), 7);
    EXPECT_EQ (box.getText(), "Mine");

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE (box.isItemEnabled (slot + 1)) << slot;
}

TEST (PresetComboBox, ScaleReachesTheMenuLook)
{
    TestPresetBox box;
    box.setSize (214, 22);
    // Giving the box its size already caused a layout; the count restarts so that only the scale
    // changes are seen.
    box.layouts = 0;

    EXPECT_EQ (box.scale, 1.0f);
    box.setScale (1.0f);
    EXPECT_EQ (box.layouts, 0);

    box.setScale (1.5f);
    EXPECT_EQ (box.layouts, 1);
    EXPECT_EQ (box.contextMenuLook.scale, 1.5f);
    // 21 at a scale of 1.5 means a font height of 14 at a scale of 1.
    EXPECT_FLOAT_EQ (box.contextMenuLook.getPopupMenuFont().getHeight(), 21.0f);

    box.setScale (1.5f);
    EXPECT_EQ (box.layouts, 1);

    // The look of the menu is never the box's own.
    EXPECT_NE (&box.getLookAndFeel(), &box.contextMenuLook);

    SharedFonts::releaseInstance();
}

// Id 0 is what a JUCE menu returns when it is dismissed without a choice, and it must reach the
// handler like any other id. A component that is no handler and a null target are both ignored.
TEST (PresetComboBox, MenuResultReachesOnlyAHandler)
{
    RecordingEditor editor;
    juce::Component other;

    PresetMenuHandler::menuResultCallback (3, &editor);
    PresetMenuHandler::menuResultCallback (0, &editor);
    PresetMenuHandler::menuResultCallback (4, &other);
    PresetMenuHandler::menuResultCallback (5, nullptr);

    EXPECT_EQ (editor.results, (std::vector<int> { 3, 0 }));
}
