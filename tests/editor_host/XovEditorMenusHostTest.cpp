// The product editor's help tips, context menu and toggle buttons through a real VST 2 host
// under a display (scale 1.0, 680 x 539 pixels).

#include "support/host/EditorFixture.h"

#include <algorithm>
#include <cstdlib>

using testsupport::EditorHostTest;

namespace
{
    constexpr int audioMasterAutomateOpcode = 0, audioMasterBeginEditOpcode = 43, audioMasterEndEditOpcode = 44;

    struct Centre { int x, y; };
}

class XovEditorMenusHostTest : public EditorHostTest
{
protected:
    bool openAndWaitForToolbar()
    {
        return openEditor()
            && editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 400, 28) > 160; }, testsupport::patienceMs);
    }

    /** The tallest top-level window of this process that was not in the list, once there is
        one: a menu rather than a submenu that its first entry may have opened meanwhile. */
    unsigned long newMenuSince (const std::vector<unsigned long>& before, int timeLimitMs)
    {
        unsigned long found = 0;
        editor().runUntil ([&]
        {
            int tallest = 0;
            for (auto w : newTopLevelWindows())
                if (std::find (before.begin(), before.end(), w) == before.end() && display().getGeometry (w).height > tallest)
                {
                    found = w;
                    tallest = display().getGeometry (w).height;
                }
            return found != 0;
        }, timeLimitMs);
        return found;
    }
};

// With help on, resting on a knob shows the product's tip above it, and on the "In" button below
// it; both tips are windows of their own centred on their control.
TEST_F (XovEditorMenusHostTest, HelpShowsTheProductsTipsBesideItsControls)
{
    ASSERT_TRUE (openAndWaitForToolbar());

    // The tip is one window that moves from area to area: wait until a window other than the
    // host's sits where the area's tip goes.
    const auto tipWindows = [this]
    {
        std::vector<unsigned long> tips;
        for (auto w : newTopLevelWindows())
            if (w != editor().getWindow())
                tips.push_back (w);
        return tips;
    };

    // Help on: with the pointer still on the button, its own tip shows first.
    editor().click (614, 14);   // help, 602..626
    ASSERT_TRUE (editor().runUntil ([&] { return ! tipWindows().empty(); }, testsupport::patienceMs)) << "help did not come on";

    struct Case { const char* name; Centre at; int top, bottom; bool above; };
    const Case cases[] = {
        { "frequency knob", { 221, 477 }, 422, 532, true },
        { "In button", { 513, 15 }, 4, 27, false },
    };

    for (const auto& c : cases)
    {
        editor().mouseMove (c.at.x - 3, c.at.y);
        editor().mouseMove (c.at.x, c.at.y);

        vsthost::X11Connection::Geometry g {};
        const bool placed = editor().runUntil ([&]
        {
            for (auto w : tipWindows())
            {
                g = display().getGeometry (w);
                if (std::abs (g.x + g.width / 2 - c.at.x) <= 1 && (c.above ? g.y + g.height == c.top + 1 : g.y == c.bottom))
                    return true;
            }
            return false;
        }, testsupport::patienceMs);
        ASSERT_TRUE (placed) << c.name << ": no tip there; last window at " << g.x << ", " << g.y << " size " << g.width << " x " << g.height;
        EXPECT_EQ (g.width, 311) << c.name;   // the text width limit, 680 / 2.4, and the margins

        // Away from every area the tip goes.
        editor().mouseMove (100, 421);
        editor().mouseMove (100, 420);
        EXPECT_TRUE (editor().runUntil ([&] { return tipWindows().empty(); }, testsupport::patienceMs)) << c.name << ": the tip stayed";
    }
}

// A right click opens the menu while the host goes on; its "Reset Plugin Size To Default" brings
// a dragged editor back to the default size, and the host's window follows.
TEST_F (XovEditorMenusHostTest, ContextMenuResetsTheSizeTheHostSees)
{
    ASSERT_TRUE (openAndWaitForToolbar());
    ASSERT_EQ (editor().getWidth(), 680);
    ASSERT_EQ (editor().getHeight(), 539);

    editor().drag (675, 534, 775, 634);
    ASSERT_TRUE (editor().runUntil ([&] { return editor().getWidth() == 780 && editor().getHeight() == 639; }, testsupport::patienceMs))
        << editor().getWidth() << " x " << editor().getHeight();

    const auto before = newTopLevelWindows();
    editor().click (300, 200, 3);
    const auto menu = newMenuSince (before, testsupport::patienceMs);
    ASSERT_NE (menu, 0u) << "no menu";
    EXPECT_EQ (editor().getWidth(), 780) << "the menu changes nothing by itself";

    // Rows of 21 pixels inside a 2-pixel border; the separator takes 10 and the "Plugin Size"
    // header 31: five display entries, separator, header, full screen, then the reset. JUCE's
    // menus take a click only 250 ms after they opened, by their own clock (which a loaded
    // machine does not slow): the pointer rests on the entry a while first, as a user's would.
    const auto g = display().getGeometry (menu);
    const auto hostWindow = display().getGeometry (editor().getWindow());
    const int x = g.x + g.width / 2 - hostWindow.x;
    const int y = g.y + 2 + 5 * 21 + 10 + 31 + 21 + 10 - hostWindow.y;
    editor().mouseMove (x, y - 5);
    editor().mouseMove (x, y);
    editor().run (400);
    editor().click (x, y);

    EXPECT_TRUE (editor().runUntil ([&] { return editor().getWidth() == 680 && editor().getHeight() == 539; }, testsupport::patienceMs))
        << editor().getWidth() << " x " << editor().getHeight();
    const auto resized = display().getGeometry (editor().getWindow());
    EXPECT_EQ (resized.width, 680);
    EXPECT_EQ (resized.height, 539);
}

// Each toggle's click is one gesture around one automation message with the new value.
TEST_F (XovEditorMenusHostTest, ToggleButtonsReachTheHostAsGestures)
{
    ASSERT_TRUE (openAndWaitForToolbar());

    struct Case { const char* name; int index; Centre at; };
    const Case cases[] = {
        { "Bypass", 1, { 625, 471 } },    { "All", 2, { 625, 512 } },        { "In", 3, { 513, 15 } },
        { "Out", 4, { 548, 15 } },        { "Dyn Gate", 7, { 415, 512 } },   { "Nyquist '0'", 8, { 326, 512 } },
    };

    for (const auto& c : cases)
    {
        const float before = instance().getParameter (c.index);
        const float expected = before >= 0.5f ? 0.0f : 1.0f;
        instance().clearEvents();
        // One click: the server has its press and release once click returns; the plug-in
        // reads them when its loop next runs, however late that is on a loaded machine.
        editor().click (c.at.x, c.at.y);
        ASSERT_TRUE (editor().runUntil ([&] { return instance().countEvents (audioMasterEndEditOpcode) > 0; }, 20000)) << c.name;

        std::vector<int> sequence;
        float automated = -1.0f;
        for (const auto& event : instance().getEvents())
        {
            if (event.index != c.index)
                continue;
            if (event.opcode == audioMasterAutomateOpcode && automated < 0.0f)
                automated = event.opt;
            if (event.opcode == audioMasterAutomateOpcode || event.opcode == audioMasterBeginEditOpcode
                || event.opcode == audioMasterEndEditOpcode)
                sequence.push_back (event.opcode);
        }

        ASSERT_GE (sequence.size(), 3u) << c.name;
        EXPECT_EQ (std::vector<int> (sequence.begin(), sequence.begin() + 3),
                   (std::vector<int> { audioMasterBeginEditOpcode, audioMasterAutomateOpcode, audioMasterEndEditOpcode })) << c.name;
        EXPECT_EQ (std::count (sequence.begin(), sequence.end(), audioMasterBeginEditOpcode), 1) << c.name;
        EXPECT_FLOAT_EQ (automated, expected) << c.name;
        EXPECT_FLOAT_EQ (instance().getParameter (c.index), expected) << c.name;
    }
}
