// The settings window opened by a real editor on a display: the state it opens with, the
// changes it reports and how the editor applies them, and the update status with a known
// update. Every platform request goes to a fake.

#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/GlobalParamList.h"
#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/StateController.h"
#include "support/kestrune/TestProduct.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/PresetConfirmOverlays.h"
#include "kestrune/editor/SettingsOverlay.h"

#include <memory>

using testsupport::dispatchPendingMessages;

namespace
{
    // Holds a real editor on a test processor. Tests write settings through the processor, open
    // the window through the editor, and read back both the controls and what was stored.
    class SettingsWindowOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        void SetUp() override
        {
            EditorDisplayTest::SetUp();
            // Leaves the three pointers null on a machine where the base class skips. TearDown
            // still runs then and resets them without effect.
            if (IsSkipped())
                return;

            // The fake is not handed to the processor or the editor, so it has to exist before
            // either of them is built if requests from their constructors are to reach it.
            platform = std::make_unique<testsupport::FakePlatform>();
            processor = std::make_unique<testsupport::TestProduct>();
            editor = std::make_unique<KestruneEditor> (*processor);
        }

        void TearDown() override
        {
            // Reverse order of creation: the editor refers to the processor, and both may still
            // turn to the platform while they are being destroyed.
            editor.reset();
            processor.reset();
            platform.reset();
            EditorDisplayTest::TearDown();
        }

        StateController& controller()       { return processor->getStateController(); }
        GlobalParamList& globals()          { return processor->getGlobalParams(); }

        // Reads the controller's current value as text, with an empty default, so a missing key
        // looks the same as an empty one.
        juce::String config (const char* section, const char* key)
        {
            juce::String value;
            controller().getConfigValue (section, key, {}, value);
            return value;
        }

        // Takes the value in the parameter's own units, for example 37 for the sensitivity, and
        // converts it because the setter used here expects a normalised value.
        void setGlobal (int index, double plain)
        {
            auto& p = globals().getParameter (index);
            p.setNormalisedValue (true, 0xffff, p.normalise (plain));
        }

        /** What "global.conf" holds, read by a fresh list as another instance would. */
        static int storedGlobal (int index)
        {
            // A new list knows nothing of the editor's values in memory, so what it returns after
            // load must have been written to disk. The settings have to be created before they can
            // be loaded.
            GlobalParamList fresh;
            fresh.createSettings();
            fresh.load();
            return fresh.getParameter (index).getIntValue();
        }

        // Opens the window through the editor's own method and returns null when the overlay shown
        // is of another type. The pointer is borrowed: opening another settings window destroys
        // this one.
        SettingsOverlay* openSettings()
        {
            editor->showSettingsOverlay();
            return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
        }

        std::unique_ptr<testsupport::FakePlatform> platform;
        std::unique_ptr<testsupport::TestProduct> processor;
        std::unique_ptr<KestruneEditor> editor;
    };
}

//==============================================================================
TEST_F (SettingsWindowOnScreen, OpensWithTheCurrentSettingsAndSendsNothing)
{
    // The fields from sliderMode to stepFlag are set before the window opens. Those from linear
    // onwards are the button states expected from them.
    struct Case
    {
        const char* name;
        int sliderMode, sensitivity, checkDaily;
        const char* incrementMode;
        float scale;
        bool quality;
        const char* stepFlag;
        bool linear, mouseOn, scale100, scale125, scale150;
    };
    // In the first row the mode "1" puts "Stepped" on the left, so mouseOn is false. The texts
    // "abc" and "" are no numbers and give the same picture as mode 0. A step flag of "yes" is not
    // "1" and leaves its toggle off. The scale 1.1 matches none of the three buttons, so none of
    // them is on.
    const Case cases[] = {
        { "linear, stepped left, 125 %", 1, 37, 1, "1", 1.25f, true, "1", true, false, false, true, false },
        { "velocity, mode no number, 1.1", 0, 200, 0, "abc", 1.1f, false, "0", false, true, false, false, false },
        { "defaults at 150 %", 0, 100, 0, "", 1.5f, false, "yes", false, true, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The settings are written before the window opens, because opening is when the controls
        // take their values.
        setGlobal (GlobalParamList::sliderModeIndex, c.sliderMode);
        setGlobal (GlobalParamList::mouseSensitivityIndex, c.sensitivity);
        setGlobal (GlobalParamList::checkForUpdateIndex, c.checkDaily);
        controller().setConfigValue ("sliderIncrement", "mode", c.incrementMode);
        controller().setConfigValue ("on_load", "AAX_stepped_force_old_behavior", c.stepFlag);
        processor->setAlwaysHighestQuality (c.quality);
        // Comparing floats for equality works here, as both sides come from the same literal. The
        // odd scale is written straight into the member, without going through setScale.
        if (c.scale == 1.1f)
            editor->scale = 1.1f;   // a stored scale that is none of the three
        else
            editor->setScale (c.scale);

        auto* o = openSettings();
        ASSERT_NE (o, nullptr);
        juce::StringArray sent;
        // Collects the action messages of the overlay. They are posted, not delivered at once, so
        // the queue is run before the list is read.
        struct Log : juce::ActionListener
        {
            juce::StringArray& sent;
            explicit Log (juce::StringArray& s) : sent (s) {}
            void actionListenerCallback (const juce::String& m) override { sent.add (m); }
        } log (sent);
        o->addActionListener (&log);
        dispatchPendingMessages();
        // The broadcaster keeps a plain pointer to its listener, so the log must be taken off
        // before it goes out of scope at the end of the pass.
        o->removeActionListener (&log);
        EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (" ");

        EXPECT_EQ (editor->dialogWindow->getName(), "SETTINGS");
        EXPECT_EQ (o->linearModeButton.getToggleState(), c.linear);
        // The two mode buttons, like the two increment pictures below, must show opposite states.
        // Checking both sides catches a pair that is both on or both off.
        EXPECT_EQ (o->velocityModeButton.getToggleState(), ! c.linear);
        EXPECT_EQ (o->mouseToggle.getToggleState(), c.mouseOn);
        EXPECT_EQ (o->invertButtonsToggle.getToggleState(), ! c.mouseOn);
        EXPECT_EQ (o->scale100Button.getToggleState(), c.scale100);
        EXPECT_EQ (o->scale125Button.getToggleState(), c.scale125);
        EXPECT_EQ (o->scale150Button.getToggleState(), c.scale150);
        EXPECT_EQ (o->dragSensitivitySlider.getValue(), (double) c.sensitivity);
        EXPECT_EQ (o->checkDailyToggle.getToggleState(), c.checkDaily == 1);
        EXPECT_EQ (o->highestQualityToggle.getToggleState(), c.quality);
        // Wrapped in a String so that the text is compared and not the address of the literal.
        EXPECT_EQ (o->aaxStepModeToggle.getToggleState(), juce::String (c.stepFlag) == "1");
        // No case sets this toggle or the frame rate, so both must show the values a new window
        // starts with.
        EXPECT_FALSE (o->aaxPluginIdToggle.getToggleState());
        EXPECT_EQ (o->frameRateSlider.getValue(), 100.0);

        // Nothing was written back by filling the controls in.
        EXPECT_EQ (config ("sliderIncrement", "mode"), c.incrementMode);
        // The stored mode must survive as it was, even "abc": showing it as mode 0 is no reason to
        // correct it.
        EXPECT_EQ (globals().getParameter (GlobalParamList::sliderModeIndex).getIntValue(), c.sliderMode);

        const float shownScale = c.scale == 1.1f ? 1.0f : c.scale;
        // The products are cut off, not rounded: at 1.25, 460.5 × 1.25 = 575.625 gives a width of
        // 575 and 360.5 × 1.25 = 450.625 a height of 450. The size is not checked for the scale
        // 1.1.
        if (c.scale != 1.1f)
            EXPECT_EQ (o->getLocalBounds(), juce::Rectangle<int> (0, 0, (int) (460.5f * shownScale), (int) (360.5f * shownScale)));
    }
}

TEST_F (SettingsWindowOnScreen, ProcessingAndAboutTexts)
{
    // Comes before the window opens, so that the overlay has a sample rate and a latency to show.
    processor->prepareToPlay (48000.0, 512);
    auto* o = openSettings();
    ASSERT_NE (o, nullptr);

    // Asked of the processor and not written down as a number, so the test holds for whatever
    // latency the product has.
    const int latency = processor->getDisplayedLatencySamples();
    EXPECT_EQ (o->latencySamples, latency);
    EXPECT_EQ (o->sampleRate, 48000.0);
    // Samples become milliseconds by multiplying with 1000 / sample rate. At 48000 Hz, 480 samples
    // would read "10.000 ms".
    EXPECT_EQ (o->processingInfo.getText(),
               "Plugin Latency: " + juce::String (latency) + " samples (" + juce::String::formatted ("%.3f", latency * (1000.0 / 48000.0))
                   + " ms)\n\nI/O Sample-Rate: 48000 Hz");
    // The page shows the text the overlay makes, this build's date included.
    const auto lines = juce::StringArray::fromLines (o->aboutText.getText());
    EXPECT_EQ (lines[0], juce::String ("Version: ") + testsupport::TestProduct::version);
    EXPECT_EQ (lines[1], juce::StringArray::fromLines (SettingsOverlay::makeAboutText (processor->wrapperType, testsupport::TestProduct::version))[1]);
    EXPECT_TRUE (lines[1].startsWith ("Build date: ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("Format: ")) << lines[2];
    EXPECT_TRUE (o->aboutText.getText().contains (" 64bit (Intel)\n\n"));
    // Ends the playback state that prepareToPlay began, before the processor is destroyed.
    processor->releaseResources();
}

TEST_F (SettingsWindowOnScreen, TheEditorAppliesEachReportedChange)
{
    auto* o = openSettings();
    ASSERT_NE (o, nullptr);
    // Stands for a click. The toggle states are set without a notification, so the direct call to
    // buttonClicked makes the one report. The editor receives that report as a message, hence the
    // dispatch before a result is checked.
    const auto deliver = [o] (juce::Button& b)
    {
        o->buttonClicked (&b);
        dispatchPendingMessages();
    };

    // [1] scale: 125 %, then 150 %, then neither gives 1.0.
    o->scale125Button.setToggleState (true, juce::dontSendNotification);
    deliver (o->scale125Button);
    EXPECT_EQ (editor->getScale(), 1.25f);
    // The scale is stored as text as well as applied, so a later editor can start with it.
    EXPECT_EQ (config ("ui_scale", "scale"), "1.25");
    o->scale150Button.setToggleState (true, juce::dontSendNotification);
    deliver (o->scale150Button);
    EXPECT_EQ (editor->getScale(), 1.5f);
    // The open window is resized along with the editor: 460.5 × 1.5 = 690.75 gives 690, and back
    // at scale 1 the width is 460.
    EXPECT_EQ (o->getWidth(), 690);
    o->scale100Button.setToggleState (true, juce::dontSendNotification);
    deliver (o->scale100Button);
    EXPECT_EQ (editor->getScale(), 1.0f);
    EXPECT_EQ (o->getWidth(), 460);

    // [2] slider mode, stored in "global.conf" at once.
    o->linearModeButton.setToggleState (true, juce::dontSendNotification);
    deliver (o->linearModeButton);
    EXPECT_EQ (globals().getParameter (GlobalParamList::sliderModeIndex).getIntValue(), 1);
    // The line before reads the list in memory. This one reads the file, which shows that the
    // value was saved without waiting for the editor to close.
    EXPECT_EQ (storedGlobal (GlobalParamList::sliderModeIndex), 1);
    o->velocityModeButton.setToggleState (true, juce::dontSendNotification);
    deliver (o->velocityModeButton);
    EXPECT_EQ (storedGlobal (GlobalParamList::sliderModeIndex), 0);

    // [3] increment mode: the picture with "Stepped" on the left is mode 1. The refresh thread
    // is stopped first, as its next tick would apply the pending mode and clear the flag.
    editor->timerThread->stopThread (5000);
    // Runs what the refresh thread may already have posted, so that nothing left over changes the
    // flag after it is cleared.
    dispatchPendingMessages();
    // Cleared by hand, so that finding it set further down can be put down to the click alone.
    editor->sliderModePending = false;
    o->invertButtonsToggle.setToggleState (true, juce::dontSendNotification);
    deliver (o->invertButtonsToggle);
    EXPECT_EQ (config ("sliderIncrement", "mode"), "1");
    EXPECT_TRUE (editor->sliderModePending);
    o->mouseToggle.setToggleState (true, juce::dontSendNotification);
    deliver (o->mouseToggle);
    EXPECT_EQ (config ("sliderIncrement", "mode"), "0");

    // [4] sensitivity.
    o->dragSensitivitySlider.setValue (37.0, juce::sendNotificationSync);
    dispatchPendingMessages();
    EXPECT_EQ (globals().getParameter (GlobalParamList::mouseSensitivityIndex).getIntValue(), 37);
    EXPECT_EQ (storedGlobal (GlobalParamList::mouseSensitivityIndex), 37);

    // [5] the daily check switches the notifications with it.
    o->checkDailyToggle.setToggleState (true, juce::dontSendNotification);
    deliver (o->checkDailyToggle);
    // One toggle drives two stored values. Both are checked in both directions, since changing one
    // alone would separate the check from its notification.
    EXPECT_EQ (storedGlobal (GlobalParamList::checkForUpdateIndex), 1);
    EXPECT_EQ (storedGlobal (GlobalParamList::showUpdateNotificationsIndex), 1);
    o->checkDailyToggle.setToggleState (false, juce::dontSendNotification);
    deliver (o->checkDailyToggle);
    EXPECT_EQ (storedGlobal (GlobalParamList::checkForUpdateIndex), 0);
    EXPECT_EQ (storedGlobal (GlobalParamList::showUpdateNotificationsIndex), 0);

    // [6] rendering quality.
    o->highestQualityToggle.setToggleState (true, juce::dontSendNotification);
    deliver (o->highestQualityToggle);
    EXPECT_TRUE (processor->isAlwaysHighestQuality());
    // This setting is stored as the words "yes" and "no", not as a number like the global ones.
    EXPECT_EQ (config ("rendering", "always_highest_quality"), "yes");
    o->highestQualityToggle.setToggleState (false, juce::dontSendNotification);
    deliver (o->highestQualityToggle);
    EXPECT_FALSE (processor->isAlwaysHighestQuality());
    EXPECT_EQ (config ("rendering", "always_highest_quality"), "no");
}

TEST_F (SettingsWindowOnScreen, ChangesArriveOnlyFromASettingsWindow)
{
    // Puts an overlay of another type into the dialog. It has no settings controls, so the editor
    // must look at the type before it reads a value from it.
    editor->showOverlayInDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
    editor->actionListenerCallback ("changeSettings_scale");
    editor->actionListenerCallback ("changeSettings_useHighestQualityRendering");
    // With the quality switched on, a message that was applied in spite of the wrong overlay could
    // turn it off, which the check below would show.
    processor->setAlwaysHighestQuality (true);
    editor->actionListenerCallback ("changeSettings_useHighestQualityRendering");
    EXPECT_EQ (editor->getScale(), 1.0f);
    EXPECT_TRUE (processor->isAlwaysHighestQuality());

    editor->dialogWindow.reset();
    // The overlay is held as a plain pointer, which does not become null when its window is
    // destroyed. It has to be cleared before the next callback looks at it.
    editor->dialogOverlay = nullptr;
    editor->actionListenerCallback ("changeSettings_useHighestQualityRendering");
    EXPECT_TRUE (processor->isAlwaysHighestQuality());
}

TEST_F (SettingsWindowOnScreen, AKnownUpdateShowsTheMarkerAndTheDownload)
{
    // Puts the result of an earlier check straight into the settings, so no request is needed. The
    // version must be higher than the product's for an update to be reported.
    controller().setConfigValue ("last_update_check", "version", "9.0.0");
    // Times are stored in milliseconds. The fake clock stands still unless a test moves it, so
    // 5000 before now reads as exactly "5 second(s) ago" further down.
    controller().setConfigValue ("last_update_check", "time", juce::String (platform->nowMs - 5000));

    auto* o = openSettings();
    ASSERT_NE (o, nullptr);
    EXPECT_EQ (o->updateStatus.getText(), "A product update is available!\nPlease download version 9.0.0");
    EXPECT_TRUE (o->checkNowButton.isEnabled());
    EXPECT_TRUE (o->downloadButton.isEnabled());
    EXPECT_TRUE (o->updateMarker.isVisible());
    EXPECT_EQ (o->updateMarker.getBounds(), juce::Rectangle<int> (66, 113, 10, 10));

    // The editor hands a failed check to the open window.
    editor->urlFailed (nullptr, "0");
    // The status passed in appears in the text of the window that is already open; no new window
    // is needed.
    EXPECT_EQ (o->updateStatus.getText(), "Can't check update, http error status: 0\n");

    // Without a newer version there is no marker.
    controller().setConfigValue ("last_update_check", "version", testsupport::TestProduct::version);
    // The stored version is read when a window opens, so the change needs a new one. The earlier
    // overlay pointer is not used after this.
    auto* next = openSettings();
    ASSERT_NE (next, nullptr);
    EXPECT_FALSE (next->updateMarker.isVisible());
    EXPECT_EQ (next->updateStatus.getText(), "Product is up to date.\nSearched for updates 5 second(s) ago.");
}

TEST_F (SettingsWindowOnScreen, TheToolbarButtonOpensANewWindowEachTime)
{
    editor->setScale (1.5f);
    // The click is posted as a message, so there is no dialog to look at until the queue has run.
    editor->settingsButton.triggerClick();
    dispatchPendingMessages();
    auto* first = dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
    ASSERT_NE (first, nullptr);
    auto* dialog = dynamic_cast<XOVDialog*> (editor->dialogWindow.get());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "SETTINGS");
    EXPECT_EQ (dialog->getContentComponent(), first);
    // False asks whether the dialog is modal at all, even if another modal component lies in front
    // of it.
    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    // At scale 1.5, 460.5 and 360.5 become 690.75 and 540.75, cut off to 690 and 540. The window
    // thus opens at the editor's scale.
    EXPECT_EQ (first->getLocalBounds(), juce::Rectangle<int> (0, 0, 690, 540));

    // Becomes null when the overlay is deleted. Comparing addresses would not do, since the new
    // overlay could be placed where the old one was.
    const juce::Component::SafePointer<SettingsOverlay> old (first);
    // Triggered on the button itself, so the open modal dialog does not hold it back as it would a
    // real mouse click.
    editor->settingsButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_NE (dynamic_cast<SettingsOverlay*> (editor->dialogOverlay), nullptr);
}
