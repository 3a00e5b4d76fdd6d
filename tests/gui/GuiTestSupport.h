#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace guitest
{
    /** True when an X display is there to open windows on (./test.sh provides one with
        xvfb-run). */
    bool hasDisplay();

    /** Logs X errors instead of ending the process, as a host does for its plug-ins. */
    void installXErrorLogger();

    /** Delivers the message thread's pending messages and window events until the condition
        holds; false when it still does not after the time limit. */
    bool runMessagesUntil (const std::function<bool()>& condition, int timeLimitMs = 5000);

    /** Delivers whatever is pending now (posted callbacks, window events). */
    void runPendingMessages();

    /** The visible window on the desktop that satisfies the predicate, or null. */
    juce::Component* findDesktopWindow (const std::function<bool (juce::Component&)>& predicate);

    /** A visible pop-up menu window, or null. */
    juce::Component* findMenuWindow();

    /** A mouse press at (5, 5) of the component with the given modifiers. */
    juce::MouseEvent makeMouseDown (juce::Component& target, juce::ModifierKeys modifiers);

    /** Tests that need a display; skipped without one. Menus and alerts left open are
        dismissed afterwards. */
    class DisplayTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;
    };
}
