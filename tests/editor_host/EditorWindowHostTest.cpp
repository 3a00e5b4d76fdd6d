#include "support/host/EditorFixture.h"
#include "support/AllocationCounter.h"

#include <X11/Xlib.h>

using testsupport::EditorHostTest;

namespace
{
    /** Runs the host's idles until the editor has drawn nothing for a number of them in a row;
        false when it still draws after the limit. */
    bool runUntilStill (vsthost::EditorHost& editor, vsthost::DrawingCounter& drawing, int stillIdles, int limitIdles)
    {
        int last = drawing.poll(), still = 0;
        for (int i = 0; i < limitIdles && still < stillIdles; ++i)
        {
            editor.runIdles (1);
            const int now = drawing.poll();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        return still >= stillIdles;
    }
}

// A host like Ardour 7 remembers the window last reparented into its own and moves it whenever
// a child of its window is configured, also after the editor closed and its window went. JUCE
// sizes the editor's window before it reparents it, so every reopening configures a child
// before the host learns the new window: the editor must leave the host a remembered window
// that is still there. Twenty openings, each drawn, with audio running, and not one X error on
// the host's connection, no size asked for and nothing asked after a close.
TEST_F (EditorHostTest, ReopeningInAHostThatRemembersThePluginWindowGivesTheHostNoXError)
{
    editor().setRemembersReparentedWindow (true);
    startAudio();
    const int errorsBefore = display().getErrorCount();

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        instance().clearEvents();
        ASSERT_TRUE (openEditor()) << "opening " << cycle;
        vsthost::DrawingCounter drawing (display(), editor().getWindow());
        ASSERT_TRUE (drawing.isAvailable()) << "the display has no RECORD extension";
        ASSERT_TRUE (editor().runUntil ([&] { return drawing.poll() > 0; }, 5000)) << "opening " << cycle << " drew nothing";
        EXPECT_NE (editor().getRememberedWindow(), 0u);
        const auto editorWindow = editor().getEditorWindow();

        closeEditor();
        display().sync();
        EXPECT_EQ (display().getErrorCount(), errorsBefore) << "opening " << cycle << ": " << display().getLastError()
                                                            << " (editor " << editorWindow << ", anchor " << editor().getRememberedWindow() << ")";
        EXPECT_EQ (instance().countEvents (audioMasterSizeWindow), 0) << "opening " << cycle;
    }

    // Closed, the editor asks the host for nothing more.
    instance().clearEvents();
    editor().run (100);
    EXPECT_EQ (instance().countEvents (audioMasterSizeWindow), 0);
    EXPECT_EQ (instance().countEvents (audioMasterCanDo), 0);
    EXPECT_EQ (editor().getResizeRequests(), 0);
    stopAudio();
}

// The host's window has the editor's size from the start: the editor asks for no size, not on
// opening, not going full screen and back (it comes back at the size it had), and not when the
// host closes it while it is full screen.
TEST_F (EditorHostTest, TheEditorAsksForNoSizeTheHostWindowAlreadyHas)
{
    ASSERT_TRUE (openEditor());
    vsthost::DrawingCounter drawing (display(), editor().getWindow());
    ASSERT_TRUE (editor().runUntil ([&] { return drawing.poll() > 0; }, 5000));
    editor().runIdles (20);
    EXPECT_EQ (instance().countEvents (audioMasterSizeWindow), 0);

    const int fullScreenButtonX = 680 - 103 + 12;
    const auto onlyHostWindow = std::vector<unsigned long> { editor().getWindow() };
    editor().click (fullScreenButtonX, 14);
    ASSERT_TRUE (editor().runUntil ([&] { return newTopLevelWindows().size() == 2; }, 3000));
    editor().runIdles (20);
    const auto screen = display().getGeometry (display().getRootWindow());
    editor().click (screen.width - 103 + 12, 14);
    ASSERT_TRUE (editor().runUntil ([&] { return newTopLevelWindows() == onlyHostWindow; }, 3000));
    editor().runIdles (20);
    EXPECT_EQ (instance().countEvents (audioMasterSizeWindow), 0);
    EXPECT_EQ (editor().getResizeRequests(), 0);

    editor().click (fullScreenButtonX, 14);
    ASSERT_TRUE (editor().runUntil ([&] { return newTopLevelWindows().size() == 2; }, 3000));
    editor().runIdles (10);
    instance().clearEvents();
    closeEditor();
    EXPECT_EQ (instance().countEvents (audioMasterSizeWindow), 0);
    EXPECT_EQ (editor().getResizeRequests(), 0);
}

// While nothing of the editor can be seen (the host unmapped its window, or the editor's own
// window is unmapped) it draws nothing and its ticks do no work; shown again, it draws again.
TEST_F (EditorHostTest, AHiddenEditorDrawsNothingAndDrawsAgainWhenShown)
{
    struct Case { const char* name; bool hostWindow; };
    const Case cases[] = { { "host window unmapped", true }, { "editor window unmapped", false } };

    startAudio();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (openEditor());
        const auto editorWindow = editor().getEditorWindow();
        vsthost::DrawingCounter drawing (display(), editor().getWindow());
        ASSERT_TRUE (editor().runUntil ([&] { return drawing.poll() > 10; }, 5000));

        // Shown, the frame ticks' work on the host's thread (replies read, curves made, data
        // asked for) allocates; over a hundred idles that is the yardstick.
        size_t shownAllocations = 0;
        {
            testsupport::ScopedAllocationCounter allocations;
            editor().runIdles (100);
            shownAllocations = allocations.count();
        }
        EXPECT_GT (shownAllocations, 100u);

        const auto hide = [&] (bool hidden)
        {
            if (c.hostWindow)
                hidden ? editor().hideWindow() : editor().showWindow();
            else
            {
                hidden ? XUnmapWindow (display().getDisplay(), editorWindow) : XMapWindow (display().getDisplay(), editorWindow);
                display().sync();
            }
        };

        hide (true);
        // A frame on its way when the window went may still land.
        ASSERT_TRUE (runUntilStill (editor(), drawing, 30, 1000));
        const int drawnBefore = drawing.poll();
        // Hidden, a tick only looks whether the editor is shown again: no replies, no curves,
        // no data asked for, nothing allocated.
        size_t hiddenAllocations = 0;
        {
            testsupport::ScopedAllocationCounter allocations;
            editor().runIdles (100);
            hiddenAllocations = allocations.count();
        }
        EXPECT_EQ (drawing.poll(), drawnBefore) << "frames drawn while hidden";
        EXPECT_EQ (hiddenAllocations, 0u);

        hide (false);
        EXPECT_TRUE (editor().runUntil ([&] { return drawing.poll() > drawnBefore; }, 3000)) << "no frame after showing";
        EXPECT_TRUE (editor().runUntil ([&] { return drawing.poll() > drawnBefore + 10; }, 5000));
        closeEditor();
    }

    stopAudio();
}
