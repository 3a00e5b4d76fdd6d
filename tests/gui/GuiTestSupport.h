#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace guitest
{
    /** The visible window on the desktop that satisfies the predicate, or null. */
    juce::Component* findDesktopWindow (const std::function<bool (juce::Component&)>& predicate);

    /** A visible pop-up menu window, or null. */
    juce::Component* findMenuWindow();

    /** A mouse press at (5, 5) of the component with the given modifiers. */
    juce::MouseEvent makeMouseDown (juce::Component& target, juce::ModifierKeys modifiers);

    /** Tests that need a display (see support/OnScreen.h); skipped without one. Menus left
        open are dismissed afterwards. */
    class DisplayTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;
    };

    /** Display tests that open editors on product instances: each test gets a fresh per-user
        data folder and an empty settings cache, and the folder goes afterwards. Derived
        fixtures close their editors before calling TearDown. */
    class EditorDisplayTest : public DisplayTest
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        juce::File folder;
    };
}
