/*
 * Sends synthetic mouse clicks to the preset box inside a desktop window and checks the two menus
 * that can follow. A right click shows the preset menu, whose result travels back to the parent
 * component through PresetMenuHandler and is collected in a vector. A left click opens the list of
 * slots, where a choice changes the box's selection and leaves that vector empty. Tests find the
 * open menu window, read its rows through accessibility handlers and press one. Results arrive
 * through the message queue, so messages have to be dispatched before results are compared. The
 * last two tests destroy the editor or the box while the menu is still open.
 */
#include "gui/GuiTestSupport.h"
#include "support/OnScreen.h"
#include "kestrune/lookandfeel/LookAndFeelToolbar.h"
#include "kestrune/lookandfeel/PresetComboBox.h"

#include <memory>
#include <vector>

namespace
{
    /** Stands in for the editor shell: owns the toolbar look and the preset box, and records
        what the preset menu hands it. */
    class EditorDouble : public juce::Component, public PresetMenuHandler
    {
    public:
        // Builds a box with 6 factory and 30 user slots, then puts the component on the desktop
        // last, when the box already has its look, slots and bounds.
        EditorDouble()
        {
            presetBox = std::make_unique<PresetComboBox>();
            presetBox->setLookAndFeel (&toolbarLook);
            presetBox->setEditableText (false);
            presetBox->setJustificationType (juce::Justification::centredLeft);

            // Slot indexes start at zero and run through both groups: 0 to 5 are factory slots, 6
            // to 35 are user slots. A current preset of 3 is therefore "Factory 4".
            PresetComboBox::PresetSlots slots;
            slots.numFactoryPresets = 6;
            slots.numUserPresets = 30;
            slots.currentPreset = 3;
            // One flag per slot, so the length must match 6 + 30. The factory flags stay false,
            // yet the list test expects those slots to be selectable: the flag matters for user
            // slots.
            slots.stored.assign (36, false);
            // Index 6 is the first user slot, "User 1". It is the one user entry that the list
            // test expects to be enabled.
            slots.stored[6] = true;

            // Both groups are numbered from 1: i = 5 gives "Factory 6", i = 6 gives "User 1" and i
            // = 35 gives "User 30".
            for (int i = 0; i < 36; ++i)
                slots.names.add ((i < 6 ? "Factory " : "User ") + juce::String (i < 6 ? i + 1 : i - 5));

            presetBox->setPresetSlots (slots);
            // These two flags are set by hand and do not follow from the slots above, where the
            // current preset is a factory one. The preset menu test relies on them when it expects
            // the save and overwrite entries to be enabled.
            presetBox->hasUserPresetSlots = true;
            presetBox->currentIsUserPreset = true;

            addAndMakeVisible (*presetBox);
            setSize (400, 60);
            presetBox->setBounds (66, 3, 214, 22);

            // Gives the component a native window of its own, with no style flags, so that the box
            // has a real screen position when a menu opens.
            addToDesktop (0);
            setVisible (true);
        }

        ~EditorDouble() override
        {
            // Destroys the box while the rest of this object is still whole. Left to the members'
            // own destruction, results would go before the box, and a menu result arriving at that
            // moment would have nowhere to be stored.
            presetBox.reset();
        }

        // Appends instead of overwriting, so a result delivered twice shows up as a second element
        // when a test compares the whole vector.
        void handleMenuResult (int id) override   { results.push_back (id); }

        // Declared before the box, which uses it as its look, so that it is also destroyed after
        // the box.
        LookAndFeelToolbar toolbarLook;
        std::unique_ptr<PresetComboBox> presetBox;
        std::vector<int> results;
    };

    class PresetBoxMenusOnScreen : public guitest::DisplayTest
    {
    protected:
        // Calls the handler directly with a made-up event. The real pointer and its position play
        // no part.
        void rightClick()   { editor->presetBox->mouseDown (guitest::makeMouseDown (*editor->presetBox, juce::ModifierKeys::rightButtonModifier)); }
        void leftClick()    { editor->presetBox->mouseDown (guitest::makeMouseDown (*editor->presetBox, juce::ModifierKeys::leftButtonModifier)); }

        // A skip in the base class returns from the base method alone, so the state has to be
        // asked for here. On a skip the editor stays null and the test body does not run.
        void SetUp() override
        {
            DisplayTest::SetUp();

            if (! IsSkipped())
                editor = std::make_unique<EditorDouble>();
        }

        void TearDown() override
        {
            // The editor's window has to go before the base class ends the display part of the
            // test. After a skipped SetUp this resets a null pointer, which does nothing.
            editor.reset();
            DisplayTest::TearDown();
        }

        std::unique_ptr<EditorDouble> editor;
    };

    /** A row of a shown menu, read through its accessibility handler: only rows that can be
        chosen are menu items, the others (disabled items, separators) are ignored. */
    struct ShownItem
    {
        // Not owned: the pointer is valid while the menu window that holds the row is open.
        juce::Component* component;
        juce::String text;          // empty for a separator
        bool enabled;
        bool checked;
    };

    // Lists the rows in child order, separators included, so an index counts visible rows and not
    // menu ids. A child without an accessibility handler is left out.
    std::vector<ShownItem> itemsOf (juce::Component& menuWindow)
    {
        std::vector<ShownItem> items;

        for (auto* child : menuWindow.getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                items.push_back ({ child, handler->getTitle(),
                                   handler->getRole() == juce::AccessibilityRole::menuItem,
                                   handler->getCurrentState().isChecked() });

        return items;
    }

    // Chooses a row the way assistive software would, without mouse coordinates. A failed
    // assertion here leaves this helper, not the calling test.
    void press (const ShownItem& item)
    {
        ASSERT_NE (item.component->getAccessibilityHandler(), nullptr);
        item.component->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    }
}

TEST_F (PresetBoxMenusOnScreen, RightClickShowsThePresetMenuAndHandsTheChoiceOn)
{
    // Both passes use the same box, so the second one also shows that a scale change reaches a
    // menu opened later.
    for (float scale : { 1.0f, 1.5f })
    {
        // Drops the result of the pass before, because the check below expects exactly one
        // element.
        editor->results.clear();
        editor->presetBox->setScale (scale);
        rightClick();

        // Shown at once, without a nested loop; drawn with the box's menu look.
        auto* menu = guitest::findMenuWindow();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (&menu->getLookAndFeel(), &editor->presetBox->contextMenuLook);

        const auto items = itemsOf (*menu);
        ASSERT_EQ (items.size(), 12u);

        const char* texts[] = { "Reset to Original State", "", "Save As New Global User Preset...",
                                "Overwrite/Rename Selected User Preset...", "Delete Selected User Preset", "",
                                "Save As Default State", "Revert Default State To Factory Setting", "",
                                "Copy State (Ctrl+C)", "Paste State (Ctrl+V)", "Share State..." };
        // Runs parallel to the texts. Indexes 1, 5 and 8 are separators and count as disabled; the
        // other false entries are real items that are greyed out.
        const bool enabled[] = { false, false, true, true, false, false, true, false, false, true, true, true };

        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, texts[i]);
            EXPECT_EQ (items[i].enabled, enabled[i]) << texts[i];
            EXPECT_FALSE (items[i].checked);

            // Rows as the menu look sizes them: 14 × scale × 1.5, separators 10.
            if (items[i].text.isNotEmpty())
                EXPECT_EQ (items[i].component->getHeight(), scale == 1.0f ? 21 : 32) << texts[i];
        }

        press (items[3]);
        EXPECT_TRUE (testsupport::dispatchMessagesUntil ([this] { return ! editor->results.empty(); }));
        EXPECT_EQ (editor->results, (std::vector<int> { PresetComboBox::overwriteUserPreset }));
        // The old menu must be gone before the next pass, or the search for a menu window could
        // find it again.
        EXPECT_TRUE (testsupport::dispatchMessagesUntil ([] { return guitest::findMenuWindow() == nullptr; }));
    }
}

TEST_F (PresetBoxMenusOnScreen, DismissingPassesZero)
{
    rightClick();
    ASSERT_NE (guitest::findMenuWindow(), nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    // Zero is what a popup menu reports when it closes without a choice. It is still passed on, so
    // the handler has to cope with an id that stands for no entry.
    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([this] { return ! editor->results.empty(); }));
    EXPECT_EQ (editor->results, (std::vector<int> { 0 }));
}

TEST_F (PresetBoxMenusOnScreen, DisabledBoxShowsNothing)
{
    // Disables the parent, not the box. A component counts as enabled when its parents are too, so
    // the box must refuse both buttons.
    editor->setEnabled (false);
    rightClick();
    leftClick();
    // The list opens by way of a message, so looking for a window before the queue has run would
    // prove nothing.
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (guitest::findMenuWindow(), nullptr);
}

TEST_F (PresetBoxMenusOnScreen, LeftClickOpensTheListWithTheCurrentSlotMarked)
{
    leftClick();

    // The combo box opens its list on the next message, in the box's own (toolbar) look.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([] { return guitest::findMenuWindow() != nullptr; }));
    auto* list = guitest::findMenuWindow();
    EXPECT_EQ (&list->getLookAndFeel(), &editor->toolbarLook);

    // Six factory slots, a separator, thirty user slots of which only the stored one can be chosen.
    const auto items = itemsOf (*list);
    // 6 factory rows + 1 separator + 30 user rows = 37.
    ASSERT_EQ (items.size(), 37u);

    for (size_t i = 0; i < items.size(); ++i)
    {
        // No separator comes before row 3, so row and slot index agree here. From row 7 on, the
        // row is one higher than the slot: row 7 is slot 6, the stored one.
        EXPECT_EQ (items[i].checked, i == 3) << items[i].text;
        EXPECT_EQ (items[i].enabled, i < 6 || i == 7) << items[i].text;
    }

    EXPECT_EQ (items[0].text, "Factory 1");
    EXPECT_TRUE (items[6].text.isEmpty());
    EXPECT_EQ (items[7].text, "User 1");
    EXPECT_EQ (items[36].text, "User 30");

    // Choosing an item selects its slot; nothing reaches the preset-menu handler.
    press (items[7]);
    // The selected id is one above the slot index, so slot 6 gives 7. Zero is kept free because a
    // combo box uses it for no selection.
    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([this] { return editor->presetBox->getSelectedId() == 7; }));
    // Gives a late call to the handler the chance to arrive before the vector is checked for being
    // empty.
    testsupport::dispatchPendingMessages();
    EXPECT_TRUE (editor->results.empty());
}

TEST_F (PresetBoxMenusOnScreen, EditorGoneBeforeTheMenuCloses)
{
    rightClick();
    ASSERT_NE (guitest::findMenuWindow(), nullptr);

    // The box, its menu look and the editor go while the menu is open: the callback is dropped.
    editor.reset();
    // The result vector has gone with the editor, so there is nothing to compare. Running the
    // queue is the test: a callback that still used the destroyed objects would touch freed memory
    // here.
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (guitest::findMenuWindow(), nullptr);
}

// Unlike the test before, the handler outlives the box, so the closing menu must still report to
// it. The callback therefore cannot depend on the box being alive.
TEST_F (PresetBoxMenusOnScreen, BoxGoneBeforeTheMenuCloses)
{
    rightClick();
    ASSERT_NE (guitest::findMenuWindow(), nullptr);

    editor->presetBox.reset();
    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([this] { return ! editor->results.empty(); }));
    EXPECT_EQ (editor->results, (std::vector<int> { 0 }));
}
