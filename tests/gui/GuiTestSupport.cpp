#include "gui/GuiTestSupport.h"

#include "lookandfeel/ScalableLookAndFeel.h"
#include "lookandfeel/SharedFonts.h"

#include <cstdlib>

namespace juce
{
    // The message loop's single step on Linux: JUCE builds without modal loops, so tests
    // deliver messages through it instead of runDispatchLoopUntil.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace guitest
{

bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool runMessagesUntil (const std::function<bool()>& condition, int timeLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeLimitMs;

    for (;;)
    {
        runPendingMessages();

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (2);
    }
}

juce::Component* findDesktopWindow (const std::function<bool (juce::Component&)>& predicate)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            if (window->isVisible() && predicate (*window))
                return window;

    return nullptr;
}

juce::Component* findMenuWindow()
{
    return findDesktopWindow ([] (juce::Component& c) { return c.getName() == "menu"; });
}

juce::MouseEvent makeMouseDown (juce::Component& target, juce::ModifierKeys modifiers)
{
    const juce::Point<float> position (5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false };
}

void DisplayTest::SetUp()
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run, as ./test.sh does";

    installXErrorLogger();
}

void DisplayTest::TearDown()
{
    if (! hasDisplay())
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
    juce::ScalableLookAndFeel::makeDefaultLook (nullptr);
    SharedFonts::releaseInstance();
}

} // namespace guitest
