/*
 * Finds windows on the desktop, builds mouse presses and sets up and clears the process-wide state
 * that GUI tests share. The editor fixture wraps the display fixture: its data folder and settings
 * cache are prepared after the display and given up before the menus, default look and fonts go.
 */
#include "gui/GuiTestSupport.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/lookandfeel/ScalableLookAndFeel.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

namespace guitest
{

juce::Component* findDesktopWindow (const std::function<bool (juce::Component&)>& predicate)
{
    auto& desktop = juce::Desktop::getInstance();

    // Counts down, so the last matching entry of the desktop's list wins.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            if (window->isVisible() && predicate (*window))
                return window;

    return nullptr;
}

juce::Component* findMenuWindow()
{
    // JUCE gives its pop-up menu windows this component name.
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
    if (! testsupport::prepareOnScreenTest())
        GTEST_SKIP() << "needs a display: run under xvfb-run, as ./test.sh does";
}

void DisplayTest::TearDown()
{
    if (IsSkipped())
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::dispatchPendingMessages();
    juce::ScalableLookAndFeel::makeDefaultLook (nullptr);
    SharedFonts::releaseInstance();
}

void EditorDisplayTest::SetUp()
{
    DisplayTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it is checked again here.
    if (IsSkipped())
        return;

    folder = juce::File (testsupport::useFreshDataFolder());
    // Emptied after the folder change, so no settings cached from an earlier test are served.
    ProductSettingsStore::getProcessStore().releaseCache();
}

void EditorDisplayTest::TearDown()
{
    if (! IsSkipped())
    {
        ProductSettingsStore::getProcessStore().releaseCache();
        folder.deleteRecursively();
    }
    DisplayTest::TearDown();
}

} // namespace guitest
