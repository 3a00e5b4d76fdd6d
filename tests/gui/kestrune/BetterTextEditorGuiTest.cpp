// The name field's focus handling. Focus needs a window, so the suite carries the suffix
// "OnScreen" and runs with the other window tests under the display lock; it skips without a
// display.

#include "kestrune/lookandfeel/BetterTextEditor.h"

#include "support/OnScreen.h"

#include <gtest/gtest.h>

namespace
{
    struct FocusLog  : juce::TextEditor::Listener
    {
        void textEditorTextChanged (juce::TextEditor&) override   { events.add ("changed"); }
        void textEditorReturnKeyPressed (juce::TextEditor&) override { events.add ("return"); }
        void textEditorEscapeKeyPressed (juce::TextEditor&) override { events.add ("escape"); }
        void textEditorFocusLost (juce::TextEditor&) override      { events.add ("focusLost"); }

        std::string text() const { return events.joinIntoString (" ").toStdString(); }

        juce::StringArray events;
    };

    /** A small window holding the name field and a second focusable component. */
    class NameFieldOnScreen  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! testsupport::prepareOnScreenTest())
                GTEST_SKIP() << "needs a display: run under xvfb-run";

            field.setText ("Preset One", juce::dontSendNotification);
            field.addListener (&log);
            other.setWantsKeyboardFocus (true);

            window.addAndMakeVisible (field);
            window.addAndMakeVisible (other);
            field.setBounds (10, 10, 200, 24);
            other.setBounds (10, 50, 200, 24);
            window.setBounds (100, 100, 240, 90);
            window.addToDesktop (0);
            window.setVisible (true);
            ASSERT_NE (window.getPeer(), nullptr);
        }

        void TearDown() override
        {
            field.removeListener (&log);
        }

        /** A real left click at a point of the window, through the window's peer. */
        void clickAt (juce::Point<float> position)
        {
            auto* peer = window.getPeer();

            // Clicks a second apart, so that no two make a double click.
            clock += 1000;
            const auto now = clock;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, now);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                    juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, now + 1);
        }

        juce::int64 clock = juce::Time::currentTimeMillis();
        FocusLog log;
        BetterTextEditor field { "presetNameEditor" };
        juce::Component other;
        juce::Component window;
    };
}

TEST_F (NameFieldOnScreen, ClickGivesTheCaretAndSelectsAllWhenAsked)
{
    field.setSelectAllWhenFocused (true);
    clickAt ({ 60.0f, 20.0f });

    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getTotalNumChars()));
    EXPECT_EQ (field.getCaretPosition(), field.getTotalNumChars());

    // Without select-all, a click places the caret and selects nothing.
    other.grabKeyboardFocus();
    field.setSelectAllWhenFocused (false);
    clickAt ({ 60.0f, 20.0f });

    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (field.getHighlightedRegion().isEmpty());
    EXPECT_GT (field.getCaretPosition(), 0);
}

TEST_F (NameFieldOnScreen, LosingFocusNotifiesTheListenersOnceAndGainingItDoesNot)
{
    field.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_EQ (log.text(), "");

    testsupport::dispatchPendingMessages();
    EXPECT_EQ (log.text(), "");

    other.grabKeyboardFocus();
    EXPECT_FALSE (field.hasKeyboardFocus (false));
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (log.text(), "focusLost");
}
