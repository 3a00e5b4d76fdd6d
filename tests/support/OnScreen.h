#pragma once

#include <functional>

namespace testsupport
{
    /** For tests that need real windows (keyboard focus, clicks through a window's peer). Name
        their suites "...OnScreen": the test command runs the suite under a virtual display.

        Returns false when there is no display (the caller skips). Otherwise makes X errors
        non-fatal: JUCE installs its own lenient X error handler only in stand-alone apps, and
        on a bare virtual display without a window manager some window-manager atoms do not
        exist, so Xlib's default handler would end the whole test run. */
    bool prepareOnScreenTest();

    /** Delivers every message already posted to the message thread (the caller is on it):
        JUCE builds without modal loops, so runDispatchLoopUntil is not there. */
    void dispatchPendingMessages();

    /** Delivers messages as they come until the condition holds (a window appears, a callback
        ran); false when it still does not after the time limit, which is long enough for a
        saturated machine (a passing test goes on as soon as the condition holds). */
    bool dispatchMessagesUntil (const std::function<bool()>& condition, int timeLimitMs = 20000);
}
