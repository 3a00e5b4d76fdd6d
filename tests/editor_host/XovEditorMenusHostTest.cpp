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
            && editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 400, 28) > 160; }, 5000);
    }

    /** The newest top-level window of this process that was not in the list. */
    unsigned long newWindowSince (const std::vector<unsigned long>& before, int timeLimitMs)
    {
        unsigned long found = 0;
        editor().runUntil ([&]
        {
            for (auto w : newTopLevelWindows())
                if (std::find (before.begin(), before.end(), w) == before.end())
                    found = w;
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
    editor().click (614, 14);   // help, 602..626
    editor().run (200);

    struct Case { const char* name; Centre at; int top, bottom; bool above; };
    const Case cases[] = {
        { "frequency knob", { 221, 477 }, 422, 532, true },
        { "In button", { 513, 15 }, 4, 27, false },
    };

    // The tip is one window that moves from area to area (it may already show the help
    // button's tip): wait until a window other than the host's sits where the area's tip goes.
    const auto tipWindows = [this]
    {
        std::vector<unsigned long> tips;
        for (auto w : newTopLevelWindows())
            if (w != editor().getWindow())
                tips.push_back (w);
        return tips;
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
        }, 3000);
        ASSERT_TRUE (placed) << c.name << ": no tip there; last window at " << g.x << ", " << g.y << " size " << g.width << " x " << g.height;
        EXPECT_EQ (g.width, 311) << c.name;   // the text width limit, 680 / 2.4, and the margins

        // Away from every area the tip goes.
        editor().mouseMove (100, 421);
        editor().mouseMove (100, 420);
        EXPECT_TRUE (editor().runUntil ([&] { return tipWindows().empty(); }, 3000)) << c.name << ": the tip stayed";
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
    ASSERT_TRUE (editor().runUntil ([&] { return editor().getWidth() == 780 && editor().getHeight() == 639; }, 3000))
        << editor().getWidth() << " x " << editor().getHeight();

    const auto before = newTopLevelWindows();
    editor().click (300, 200, 3);
    const auto menu = newWindowSince (before, 3000);
    ASSERT_NE (menu, 0u) << "no menu";
    EXPECT_EQ (editor().getWidth(), 780) << "the menu changes nothing by itself";

    // Rows of 21 pixels inside a 2-pixel border; the separator takes 10 and the "Plugin Size"
    // header 31: five display entries, separator, header, full screen, then the reset. A menu
    // ignores a click right after it opened, so the pointer rests on the entry first.
    const auto g = display().getGeometry (menu);
    const auto hostWindow = display().getGeometry (editor().getWindow());
    const int x = g.x + g.width / 2 - hostWindow.x;
    const int y = g.y + 2 + 5 * 21 + 10 + 31 + 21 + 10 - hostWindow.y;
    editor().mouseMove (x, y - 5);
    editor().mouseMove (x, y);
    editor().run (400);
    editor().click (x, y);

    EXPECT_TRUE (editor().runUntil ([&] { return editor().getWidth() == 680 && editor().getHeight() == 539; }, 3000))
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
        editor().click (c.at.x, c.at.y);
        // On a loaded machine the first click can arrive while the window is still settling and
        // reach no control at all; such a click leaves no event, so clicking again is safe.
        if (! editor().runUntil ([&] { return instance().countEvents (audioMasterBeginEditOpcode) > 0; }, 1500))
            editor().click (c.at.x, c.at.y);
        ASSERT_TRUE (editor().runUntil ([&] { return instance().countEvents (audioMasterEndEditOpcode) > 0; }, 3000)) << c.name;
        editor().run (50);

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
