// GoogleTest before Xlib, whose macros (None, Bool...) it would not survive; Xlib's declarations
// come with JUCE's X11 classes, which must see the switch before any JUCE header.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"

#include "support/kestrune/TestProduct.h"
#include "kestrune/editor/KestruneEditor.h"

namespace
{
    class X11EventsOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        testsupport::FakePlatform platform;
    };

    /** Counts the presses that reach it. */
    struct PressTarget : public juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override   { ++presses; }
        int presses = 0;
    };
}

// A press that a round trip on the display connection read into the connection's queue (as the
// GL driver's buffer swaps on the render thread do) reaches the editor with its next frame, not
// only when some later event makes the connection readable again.
TEST_F (X11EventsOnScreen, APressLeftInTheConnectionsQueueReachesTheEditor)
{
    testsupport::TestProduct processor;
    KestruneEditor editor (processor);
    PressTarget target;
    editor.addAndMakeVisible (target);
    target.setBounds (40, 60, 100, 30);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);

    // Past the curtain and its repaints: nothing else reaches the connection now.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return editor.getTickCount() >= 8; }));
    testsupport::dispatchPendingMessages();

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = (::Window) editor.getPeer()->getNativeHandle();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        XEvent press {};
        press.xbutton.type = ButtonPress;
        press.xbutton.display = display;
        press.xbutton.window = window;
        press.xbutton.root = x->xRootWindow (display, x->xDefaultScreen (display));
        press.xbutton.x = 90;
        press.xbutton.y = 75;
        press.xbutton.button = Button1;
        press.xbutton.same_screen = True;
        press.xbutton.time = CurrentTime;
        x->xSendEvent (display, window, False, ButtonPressMask, &press);

        // The server sends the press back before it answers the sync, and Xlib, reading the
        // answer, queues the press: the socket is empty again.
        x->xSync (display, False);
        ASSERT_GE (x->xEventsQueued (display, QueuedAlready), 1);
    }

    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&] { return target.presses > 0; }))
        << "the press stayed in the connection's queue";
    EXPECT_EQ (target.presses, 1);

    editor.removeFromDesktop();
    editor.removeChildComponent (&target);
}
