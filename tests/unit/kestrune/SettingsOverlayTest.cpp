// The settings window without a window: its layout at each scale, tabs, the messages and links
// of its controls, the update status texts, and the local data page and folder check through a
// fake platform (no chooser, message box or owner change is real).

#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/RecordingRenderer.h"
#include "support/FolderFingerprint.h"
#include "support/StateFixtures.h"
#include "support/Watchdog.h"
#include "support/ZipFixtures.h"
#include "support/kestrune/TestProduct.h"

#include "kestrune/core/SettingsFile.h"
#include "kestrune/editor/LocalData.h"
#include "kestrune/editor/SettingsOverlay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using R = juce::Rectangle<int>;

namespace
{
    /** The time a "Build date: Mmm dd yyyy, hh:mm:ss" line names (as the compiler writes its
        date and time), or a null time when the line does not read so. */
    juce::Time readBuildDate (const juce::String& line)
    {
        // The day may begin with a blank because the compiler pads single digits that way, as in
        // "Jan  5 2024". regex_match has to fit the whole line, so text before or after the date
        // fails too.
        const std::regex form ("Build date: ([A-Z][a-z]{2}) ([ 123][0-9]) ([0-9]{4}), ([0-9]{2}):([0-9]{2}):([0-9]{2})");
        std::smatch m;
        const std::string text = line.toStdString();
        if (! std::regex_match (text, m, form))
            return {};

        const juce::String months ("JanFebMarAprMayJunJulAugSepOctNovDec");
        // Each name takes three letters, so the position divided by three is the month counted
        // from 0: "Mar" is found at 6 and gives 2.
        const int month = months.indexOf (juce::String (m[1].str())) / 3;
        // The remainder is what catches an unknown name. indexOf then returns -1, and -1 / 3 is 0
        // in C++, which would pass for January; -1 % 3 is -1 and turns it away.
        if (month < 0 || months.indexOf (juce::String (m[1].str())) % 3 != 0)
            return {};

        // JUCE counts months from 0, as computed above, and the final true reads the fields as
        // local time. stoi skips the blank before a one-digit day.
        return juce::Time (std::stoi (m[3].str()), month, std::stoi (m[2].str()),
                           std::stoi (m[4].str()), std::stoi (m[5].str()), std::stoi (m[6].str()), 0, true);
    }

    // Collects the action messages of one overlay. It registers itself on construction and takes
    // itself off again on destruction, so it has to go before the overlay does; as a local of a
    // test it does, since the overlay lasts until TearDown.
    struct ActionLog  : juce::ActionListener
    {
        explicit ActionLog (SettingsOverlay& o) : overlay (o)   { overlay.addActionListener (this); }
        ~ActionLog() override                                   { overlay.removeActionListener (this); }
        void actionListenerCallback (const juce::String& m) override { messages.add (m); }

        // Action messages are posted and not delivered at once, so the queue is run first. Joining
        // with a blank makes a second message visible in a comparison, and nothing sent gives an
        // empty text. The list is emptied for the next call.
        juce::String delivered()
        {
            dispatchPendingMessages();
            auto text = messages.joinIntoString (" ");
            messages.clear();
            return text;
        }

        SettingsOverlay& overlay;
        juce::StringArray messages;
    };

    class SettingsOverlayTest : public FreshDataFolderTest
    {
    protected:
        // The base class prepares the fresh data folder first, because the processor and the
        // standard folders are to be set up inside it.
        void SetUp() override
        {
            FreshDataFolderTest::SetUp();
            processor = std::make_unique<TestProduct>();
            folders = LocalData::standardFolders();
        }

        // The reverse of SetUp: the overlay holds a pointer to the processor's state controller
        // and must go before it, and the folder goes last because the processor may still write
        // settings there.
        void TearDown() override
        {
            overlay.reset();
            processor.reset();
            FreshDataFolderTest::TearDown();
        }

        // The new overlay is built before the assignment destroys the previous one, so a reference
        // from an earlier call is dead afterwards. Building it also runs the check of the data
        // folder, which is why some tests arrange folder and platform first and then call this for
        // its effects alone.
        SettingsOverlay& open (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST)
        {
            overlay = std::make_unique<SettingsOverlay> ("SETTINGS", type, processor->getDescription(), &processor->getStateController(), nullptr);
            return *overlay;
        }

        // Creates the folders in between, so a path such as "sub/a.conf" works in an empty data
        // folder. An existing file is replaced.
        void write (const juce::String& relative, const juce::String& text)
        {
            auto f = folders.data.getChildFile (relative);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
        }

        // Records the message boxes, choosers, addresses and owner repairs that the overlay asks
        // for, and gives the answers a test has set. Declared first, it outlives the processor and
        // the overlay.
        FakePlatform platform;
        std::unique_ptr<TestProduct> processor;
        std::unique_ptr<SettingsOverlay> overlay;
        LocalData::Folders folders;
    };

    /** A folder's files as text, without the settings files the processor keeps writing. */
    juce::String userFilesOf (const juce::File& folder)
    {
        juce::StringArray kept;
        for (const auto& line : juce::StringArray::fromLines (describeFolder (folder)))
            if (! line.startsWith ("Kestrune Test.conf") && ! line.startsWith ("global.conf=<"))
                kept.add (line);
        return kept.joinIntoString ("\n");
    }
}

//==============================================================================
TEST_F (SettingsOverlayTest, LayoutAtEachScale)
{
    struct Case
    {
        float scale;
        int width, height;
        R content;
        // Seven positions for eight tabs, since the AAX tab gets no place.
        int tabY[7];
        R marker, mouse, exportButton, checkDaily, aboutText, frameRate, linear;
        int valueBoxWidth;
    };
    // The second row is not simply the first times 1.5, because each step is rounded by itself.
    // The tabs start at 23 (22.5 rounded up) and advance by 35 (34.5 rounded up), so the last one
    // is at 23 + 6 * 35 = 233 and not at 229.5. Widths are cut instead: 325 * 1.5 gives 487.
    const Case cases[] = {
        { 1.0f, 460, 360, { 120, 15, 325, 340 }, { 15, 38, 61, 84, 107, 130, 153 },
          { 66, 113, 10, 10 }, { 0, 204, 192, 56 }, { 0, 191, 225, 22 }, { 0, 161, 325, 22 }, { 0, 34, 325, 311 },
          { 0, 168, 60, 22 }, { 110, 34, 64, 22 }, 50 },
        { 1.5f, 690, 540, { 180, 23, 487, 510 }, { 23, 58, 93, 128, 163, 198, 233 },
          { 99, 172, 15, 15 }, { 0, 306, 288, 84 }, { 0, 287, 337, 33 }, { 0, 242, 487, 33 }, { 0, 51, 487, 464 },
          { 0, 252, 90, 33 }, { 165, 51, 96, 33 }, 75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        auto& o = open();
        o.setScale (c.scale);

        EXPECT_EQ (o.getLocalBounds(), R (0, 0, c.width, c.height));
        EXPECT_EQ (o.contentArea.getBounds(), c.content);

        // Maps the seven laid-out places to tab numbers, leaving out 3, the AAX tab.
        const int visible[] = { 0, 1, 2, 4, 5, 6, 7 };
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (o.tabButtons[visible[i]].getBounds(), R (c.scale == 1.0f ? 15 : 23, c.tabY[i], c.scale == 1.0f ? 100 : 150, c.scale == 1.0f ? 22 : 33)) << i;
        EXPECT_TRUE (o.tabButtons[SettingsOverlay::aaxTab].getBounds().isEmpty());
        for (auto* aax : std::initializer_list<juce::Component*> { &o.aaxLabel, &o.aaxIntro, &o.aaxStepModeToggle, &o.aaxPluginIdToggle })
            EXPECT_TRUE (aax->getBounds().isEmpty());

        EXPECT_EQ (o.updateMarker.getBounds(), c.marker);
        EXPECT_EQ (o.mouseToggle.getBounds(), c.mouse);
        EXPECT_EQ (o.exportButton.getBounds(), c.exportButton);
        EXPECT_EQ (o.checkDailyToggle.getBounds(), c.checkDaily);
        EXPECT_EQ (o.aboutText.getBounds(), c.aboutText);
        EXPECT_EQ (o.frameRateSlider.getBounds(), c.frameRate);
        EXPECT_EQ (o.linearModeButton.getBounds(), c.linear);
        EXPECT_EQ (o.dragSensitivitySlider.getTextBoxWidth(), c.valueBoxWidth);
        // Every page fills the content area and is measured from its corner, including the pages
        // that are not shown at the moment.
        for (auto& page : o.tabPages)
            EXPECT_EQ (page.getBounds(), R (0, 0, c.content.getWidth(), c.content.getHeight()));
        EXPECT_FLOAT_EQ (o.processingInfo.getFont().getHeight(), 14.0f * c.scale);
    }
}

// With an AAX host the label and the introduction get their places, while both toggles and the tab
// button itself stay empty. No scale is set, so the sizes are those of scale 1, with the content
// 325 wide.
TEST_F (SettingsOverlayTest, AaxPageIsLaidOutOnlyForAnAaxHost)
{
    auto& o = open (juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (o.aaxLabel.getBounds(), R (0, 0, 325, 22));
    EXPECT_EQ (o.aaxIntro.getBounds(), R (0, 34, 325, 35));
    EXPECT_TRUE (o.aaxStepModeToggle.getBounds().isEmpty());
    EXPECT_TRUE (o.tabButtons[SettingsOverlay::aaxTab].getBounds().isEmpty());
}

TEST_F (SettingsOverlayTest, OpensOnTheTabSelectedLastInTheProcess)
{
    // The selected tab is a static that outlives each overlay, so it is set before the test and
    // put back at its end; otherwise the result would depend on which test ran earlier in the
    // process.
    SettingsOverlay::lastSettingsTab = 0;
    {
        auto& o = open();
        EXPECT_TRUE (o.tabButtons[0].getToggleState());
        // Only the selected page is a child of the content area; changing tabs swaps the child
        // instead of hiding the others.
        ASSERT_EQ (o.contentArea.getNumChildComponents(), 1);
        EXPECT_EQ (o.contentArea.getChildComponent (0), &o.tabPages[SettingsOverlay::slidersTab]);

        o.tabButtons[SettingsOverlay::helpTab].triggerClick();
        // triggerClick posts the click, so the page changes only once the messages have run.
        dispatchPendingMessages();
        ASSERT_EQ (o.contentArea.getNumChildComponents(), 1);
        EXPECT_EQ (o.contentArea.getChildComponent (0), &o.tabPages[SettingsOverlay::helpTab]);
        for (int i = 0; i < SettingsOverlay::numTabs; ++i)
            EXPECT_EQ (o.tabButtons[i].getToggleState(), i == SettingsOverlay::helpTab) << i;

        // A second click on the selected tab keeps it selected.
        o.tabButtons[SettingsOverlay::helpTab].triggerClick();
        dispatchPendingMessages();
        EXPECT_TRUE (o.tabButtons[SettingsOverlay::helpTab].getToggleState());
    }
    // The first overlay is gone before the second is built, so the tab can only have come from the
    // static and not from a window still open.
    overlay.reset();

    auto& next = open();
    EXPECT_EQ (SettingsOverlay::lastSettingsTab, (int) SettingsOverlay::helpTab);
    EXPECT_EQ (next.contentArea.getChildComponent (0), &next.tabPages[SettingsOverlay::helpTab]);
    EXPECT_TRUE (next.tabButtons[SettingsOverlay::helpTab].getToggleState());
    EXPECT_FALSE (next.tabButtons[0].getToggleState());
    SettingsOverlay::lastSettingsTab = 0;
}

TEST_F (SettingsOverlayTest, ControlsAsBuilt)
{
    auto& o = open();
    for (int i = 0; i < SettingsOverlay::numTabs; ++i)
        EXPECT_EQ (o.tabButtons[i].getButtonText(), juce::StringArray ({ "Sliders", "Graphics", "Processing", "AAX Config", "Local Data", "Updates", "Help", "About" })[i]);

    // Buttons with the same group number switch each other off. The slider modes use 1 and the
    // scale button uses 22, so choosing a scale cannot clear the slider mode.
    EXPECT_EQ (o.velocityModeButton.getRadioGroupId(), 1);
    EXPECT_EQ (o.linearModeButton.getRadioGroupId(), 1);
    EXPECT_EQ (o.scale125Button.getRadioGroupId(), 22);
    EXPECT_EQ (o.velocityModeButton.getTooltip(), "Velocity: Control movement depends on mouse speed.");
    EXPECT_EQ (o.dragSensitivitySlider.getMinimum(), 1.0);
    EXPECT_EQ (o.dragSensitivitySlider.getMaximum(), 200.0);
    EXPECT_EQ (o.dragSensitivitySlider.getDoubleClickReturnValue(), 100.0);
    EXPECT_EQ (o.dragSensitivitySlider.getTooltip(), "Linear mode mouse sensivity.");

    // The slider shows 100 while it is disabled, whereas a double click is set to return to 25;
    // the two numbers are separate settings.
    EXPECT_EQ (o.frameRateSlider.getValue(), 100.0);
    EXPECT_EQ (o.frameRateSlider.getTextFromValue (o.frameRateSlider.getValue()), "100 FPS");
    EXPECT_FALSE (o.frameRateSlider.isEnabled());
    EXPECT_EQ (o.frameRateSlider.getDoubleClickReturnValue(), 25.0);

    EXPECT_EQ (o.aaxPluginIdInfo.getText(), "Fix an AAX Plugin ID issue preventing Protools from identifying Kestrune Test on recall.");
    EXPECT_TRUE (o.localDataInfo.getText().endsWith ("\n\nImportant: These operations affect *all* Kestrune test products, not just Kestrune Test"));
    EXPECT_EQ (o.deleteDataButton.getButtonText(), juce::String::charToString (0xf1f8));
    EXPECT_EQ (o.showDataFolderButton.getTooltip(), "View the local data directory in Finder/Explorer.");
    EXPECT_EQ (o.twitterButton.getTooltip(), "Kestrune @ Twitter");
    EXPECT_EQ (o.aboutTitle.getText(), "Kestrune Test");
    EXPECT_TRUE (o.videoButton.isEnabled());
    EXPECT_FALSE (o.mouseToggle.mouseShape.isEmpty());

    for (auto* panel : { &o.processingInfo, &o.updateStatus, &o.aboutText, &o.importInfo })
    {
        EXPECT_TRUE (panel->isReadOnly());
        EXPECT_TRUE (panel->isMultiLine());
        EXPECT_FALSE (panel->isCaretVisible());
    }
    EXPECT_EQ (o.aboutText.getBorder(), juce::BorderSize<int> (2));
    EXPECT_EQ (o.importInfo.getBorder(), juce::BorderSize<int> (0));
    EXPECT_TRUE (o.updateStatus.isEmpty());
    // Nothing has been looked up in the fresh data folder, so the status is empty and the marker
    // stays hidden.
    EXPECT_FALSE (o.updateMarker.isVisible());
}

//==============================================================================
TEST_F (SettingsOverlayTest, EachControlSendsItsOneMessage)
{
    auto& o = open();
    ActionLog log (o);

    struct Case { juce::Button* button; const char* message; };
    const Case cases[] = {
        { &o.velocityModeButton, "changeSettings_sliderMode" },
        { &o.linearModeButton, "changeSettings_sliderMode" },
        { &o.scale100Button, "changeSettings_scale" },
        { &o.scale150Button, "changeSettings_scale" },
        { &o.highestQualityToggle, "changeSettings_useHighestQualityRendering" },
        { &o.checkDailyToggle, "changeSettings_checkForUpdate" },
        { &o.checkNowButton, "infoOverlay_checkForUpdate" },
        { &o.manualButton, "" },
        { &o.tabButtons[2], "" },
    };

    // One button of each pair or group is switched on silently beforehand, so the handlers find a
    // valid selection and the preparation sends no message of its own.
    o.velocityModeButton.setToggleState (true, juce::dontSendNotification);
    o.scale125Button.setToggleState (true, juce::dontSendNotification);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Only the clicked button reports, so a radio partner switched off stays quiet here.
        o.buttonClicked (c.button);
        // Exact equality also rules out a second message, which would follow after a blank. The
        // manual and the tab button expect an empty text: the first opens a page and the second
        // only changes the view.
        EXPECT_EQ (log.delivered(), c.message);
    }
    // Left by the click on the check button; the two clicks after it did not touch the text.
    EXPECT_EQ (o.updateStatus.getText(), "Searching...");

    // JUCE notifies listeners only when the value changes, so the new value has to differ from the
    // one the slider holds. The frame rate changes in the same way but announces nothing.
    o.dragSensitivitySlider.setValue (37.0, juce::sendNotificationSync);
    EXPECT_EQ (log.delivered(), "changeSettings_mouseSensitivity");
    o.frameRateSlider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (log.delivered(), "");
}

TEST_F (SettingsOverlayTest, MouseButtonsAndInvertToggleStayOpposite)
{
    auto& o = open();
    ActionLog log (o);
    // Starts from an opposite pair without sending anything, so the first click has a partner to
    // switch.
    o.mouseToggle.setToggleState (true, juce::dontSendNotification);
    o.invertButtonsToggle.setToggleState (false, juce::dontSendNotification);

    o.invertButtonsToggle.triggerClick();
    // Two buttons change their state but one message arrives: the partner is switched without
    // announcing it. delivered() runs both the posted click and the message that follows from it.
    EXPECT_EQ (log.delivered(), "changeSettings_sliderIncrementMode");
    EXPECT_TRUE (o.invertButtonsToggle.getToggleState());
    EXPECT_FALSE (o.mouseToggle.getToggleState());

    o.mouseToggle.triggerClick();
    EXPECT_EQ (log.delivered(), "changeSettings_sliderIncrementMode");
    EXPECT_TRUE (o.mouseToggle.getToggleState());
    EXPECT_FALSE (o.invertButtonsToggle.getToggleState());
}

TEST_F (SettingsOverlayTest, LinksReachTheLauncherExactly)
{
    auto& o = open();
    struct Case { juce::Button* button; const char* address; };

    // The manual and product pages are the maker's, at the page the product names; the support
    // mail names the product.
    const Case cases[] = {
        { &o.manualButton, "https://docs.kestrune.example/kestrune-test-manual/" },
        { &o.websiteButton, "https://kestrune.example/kestrune-test/" },
        { &o.downloadButton, "https://kestrune.example/kestrune-test/" },
        { &o.bugReportButton, "https://kestrune.example/fill-a-bug-report/" },
        { &o.supportButton, "mailto:support@kestrune.example?subject=Technical%20support%20for%20Kestrune%20Test" },
        { &o.facebookButton, "https://facebook.kestrune.example/kestrune" },
        { &o.twitterButton, "https://twitter.kestrune.example/kestrune" },
        { &o.videoButton, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        platform.urls.clear();
        o.buttonClicked (c.button);
        // Joined with a bar, so an address opened twice would fail. The video button has no
        // address to open and must leave the list empty.
        EXPECT_EQ (platform.urls.joinIntoString ("|"), c.address);
    }

    // Letters, digits and the signs _ - . ~ stay as they are. A blank becomes %20, the slash %2F
    // and the ampersand %26, which would otherwise start a new field of the mail address; the two
    // UTF-8 bytes of the umlaut are escaped one by one.
    EXPECT_EQ (SettingsOverlay::makeSupportMailAddress ("s@x", juce::String::fromUTF8 ("A b_c-d.e~f/\xc3\x9c&")),
               "mailto:s@x?subject=Technical%20support%20for%20A%20b_c-d.e~f%2F%C3%9C%26");
}

TEST_F (SettingsOverlayTest, AaxFlagsAreWrittenAtOnceAndAnnounced)
{
    auto& o = open();
    auto& controller = processor->getStateController();
    // Reads the stored value back through the controller, so the checks see what was written and
    // not what the toggle shows.
    const auto value = [&controller] (const char* key)
    {
        juce::String v;
        controller.getConfigValue ("on_load", key, {}, v);
        return v;
    };

    // buttonClicked does not flip the toggle itself but takes the state it finds, so the test sets
    // the state first. Switching off writes "0" and does not remove the key.
    o.aaxStepModeToggle.setToggleState (true, juce::dontSendNotification);
    o.buttonClicked (&o.aaxStepModeToggle);
    EXPECT_EQ (value ("AAX_stepped_force_old_behavior"), "1");
    o.aaxStepModeToggle.setToggleState (false, juce::dontSendNotification);
    o.buttonClicked (&o.aaxStepModeToggle);
    EXPECT_EQ (value ("AAX_stepped_force_old_behavior"), "0");
    ASSERT_EQ (platform.boxes.size(), 2u);
    EXPECT_EQ (platform.boxes[0].message, "Old step mode is now active. Please reload the affected session.");
    EXPECT_EQ (platform.boxes[1].message, "Old step mode is now inactive. Please reload the affected session.");
    EXPECT_EQ (platform.boxes[1].title, "Flag updated");
    EXPECT_EQ (platform.boxes[1].icon, juce::MessageBoxIconType::NoIcon);

    // A stale cache file goes; a folder of that name is not ours to delete.
    const auto cache = folder.getChildFile ("Preferences/Avid/Pro Tools/InstalledAAXPlugIns");
    cache.getParentDirectory().createDirectory();
    cache.replaceWithText ("cache");
    o.aaxPluginIdToggle.setToggleState (true, juce::dontSendNotification);
    o.buttonClicked (&o.aaxPluginIdToggle);
    EXPECT_EQ (value ("AAX_useLegacyPluginID"), "1");
    EXPECT_FALSE (cache.exists());
    EXPECT_EQ (platform.boxes.back().message, "Legacy Plugin ID support is now active. Please restart Pro Tools and reload the affected session.");

    // Creating the inner folder also creates its parent, which puts a folder where the cache file
    // was. The flag must still be written and announced although nothing can be cleared away.
    cache.getChildFile ("inside").createDirectory();
    o.aaxPluginIdToggle.setToggleState (false, juce::dontSendNotification);
    o.buttonClicked (&o.aaxPluginIdToggle);
    EXPECT_EQ (value ("AAX_useLegacyPluginID"), "0");
    EXPECT_TRUE (cache.isDirectory());
    // Two boxes for the step mode and two for the plug-in ID: each change is announced once.
    EXPECT_EQ (platform.boxes.size(), 4u);
}

//==============================================================================
TEST_F (SettingsOverlayTest, UpdateStatusTextsAndButtons)
{
    auto& o = open();
    auto& controller = processor->getStateController();
    // The fake platform's clock stands still, so the ages in the table are exact to the
    // millisecond.
    const int64_t now = platform.nowMs;

    struct Case { const char* name; juce::String version, time, error; const char* text; bool checkEnabled, downloadEnabled; };
    // Seconds are rounded, so 59,999 ms reads as 60 seconds, but larger units are cut: 90 minutes
    // are 1 hour and 47 hours are 1 day. A time in the future counts as just now. Text that is no
    // number is taken as 0, the start of 1970, which gives 19675 days by the fake clock.
    const Case cases[] = {
        { "59,999 ms", "1.0.1", juce::String (now - 59999), {}, "Product is up to date.\nSearched for updates 60 second(s) ago.", true, false },
        { "60,000 ms", "1.0.1", juce::String (now - 60000), {}, "Product is up to date.\nSearched for updates 1 minute(s) ago.", true, false },
        { "400 ms", "1.0.1", juce::String (now - 400), {}, "Product is up to date.\nSearched for updates just a moment ago.", true, false },
        { "future", "1.0.1", juce::String (now + 86400000), {}, "Product is up to date.\nSearched for updates just a moment ago.", true, false },
        { "90 minutes", "1.0.1", juce::String (now - 90 * 60000), {}, "Product is up to date.\nSearched for updates 1 hour(s) ago.", true, false },
        { "47 hours", "1.0.1", juce::String (now - 47 * 3600000LL), {}, "Product is up to date.\nSearched for updates 1 day(s) ago.", true, false },
        { "no number", "1.0.1", "soon", {}, "Product is up to date.\nSearched for updates 19675 day(s) ago.", true, false },
        { "no time", "1.0.1", "", {}, "Haven't searched for updates yet", true, false },
        { "error", "1.0.1", "", "http error status: 404", "Can't check update, http error status: 404\n", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller.setConfigValue ("last_update_check", "version", c.version);
        controller.setConfigValue ("last_update_check", "time", c.time);
        o.checkNowButton.setEnabled (false);
        // Both buttons start opposite to what is expected, so a status update that left them alone
        // would fail.
        o.downloadButton.setEnabled (! c.downloadEnabled);
        o.updateStatusText (c.error);
        EXPECT_EQ (o.updateStatus.getText(), c.text);
        EXPECT_EQ (o.checkNowButton.isEnabled(), c.checkEnabled);
        EXPECT_EQ (o.downloadButton.isEnabled(), c.downloadEnabled);
    }

    // Without a stored version the text is empty and the buttons keep their state.
    controller.setConfigValue ("last_update_check", "version", "");
    o.checkNowButton.setEnabled (false);
    o.downloadButton.setEnabled (true);
    o.updateStatusText ({});
    EXPECT_EQ (o.updateStatus.getText(), "");
    EXPECT_FALSE (o.checkNowButton.isEnabled());
    EXPECT_TRUE (o.downloadButton.isEnabled());
}

TEST (SettingsOverlayTexts, ProcessingAndAbout)
{
    // The latency in milliseconds is samples / rate * 1000: 2048 / 44100 gives 46.440. A whole
    // sample rate is written without decimals, while 88200.5 keeps its fraction.
    EXPECT_EQ (SettingsOverlay::makeProcessingText (2048, 44100.0), "Plugin Latency: 2048 samples (46.440 ms)\n\nI/O Sample-Rate: 44100 Hz");
    EXPECT_EQ (SettingsOverlay::makeProcessingText (0, 48000.0), "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 48000 Hz");
    EXPECT_EQ (SettingsOverlay::makeProcessingText (1, 88200.5), "Plugin Latency: 1 samples (0.011 ms)\n\nI/O Sample-Rate: 88200.5 Hz");

    const auto vst = SettingsOverlay::makeAboutText (juce::AudioProcessor::wrapperType_VST, "1.0.1");
    const auto lines = juce::StringArray::fromLines (vst);
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], "Version: 1.0.1");
    // The two cuts drop the version and the date line, so the comparison starts at the format line
    // whatever the date is.
    EXPECT_TRUE (vst.fromFirstOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf ("\n", false, false)
                     .startsWith ("Format:  VST2 64bit (Intel)\n\n")) << vst;

    // The date of this build: read as the compiler writes it, after the date the original
    // build gave, and not in the future.
    const auto built = readBuildDate (lines[1]);
    // A line that cannot be read gives the null time, which lies in 1970 and fails here as well.
    EXPECT_GT (built, juce::Time (2024, 1, 5, 23, 59, 50, 0, true)) << lines[1];
    EXPECT_LE (built, juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1)) << lines[1];
    EXPECT_TRUE (vst.endsWith ("\n"));
    EXPECT_TRUE (SettingsOverlay::makeAboutText (juce::AudioProcessor::wrapperType_Standalone, "1.0.1").contains ("\nFormat:  64bit (Intel)\n\n"));
    EXPECT_TRUE (SettingsOverlay::makeAboutText (juce::AudioProcessor::wrapperType_VST3, "1.0.1").contains ("\nFormat:  VST3 64bit (Intel)\n"));
}

//==============================================================================
TEST_F (SettingsOverlayTest, ExportAsksForATargetAndTellsTheOutcome)
{
    auto& o = open();
    // global.conf is what marks a folder as local data. Without it the export stops before it asks
    // for a target, so no chooser may have been opened.
    folders.data.getChildFile ("global.conf").deleteFile();
    o.exportLocalData();
    EXPECT_EQ (platform.boxTitles(), "Can't find local data");
    EXPECT_EQ (platform.boxes[0].message, "Error: Invalid local data structure.");
    EXPECT_EQ (platform.boxes[0].buttons, "Ok");
    EXPECT_EQ (platform.boxes[0].associated, &o);
    EXPECT_TRUE (platform.choosers.empty());

    write ("global.conf", "g");
    platform.boxes.clear();
    // An empty file stands for a cancelled chooser, which ends the export without any message.
    platform.chosenFile = juce::File();
    o.exportLocalData();
    ASSERT_EQ (platform.choosers.size(), 1u);
    EXPECT_EQ (platform.choosers[0].title, "File to be exported");
    EXPECT_EQ (platform.choosers[0].pattern, "*.zip");
    EXPECT_TRUE (platform.choosers[0].saveMode);
    EXPECT_TRUE (platform.choosers[0].warnAboutOverwriting);
    EXPECT_TRUE (platform.boxes.empty());

    // A target in the data folder would destroy the data it packs.
    platform.chosenFile = folders.data.getChildFile ("global.conf");
    o.exportLocalData();
    EXPECT_EQ (platform.boxTitles(), "Local data export failed");
    EXPECT_EQ (platform.boxes[0].message, "The local data package cannot be saved in " + folders.data.getFullPathName()
                                              + ", where the local data itself is kept. Please choose a place outside it.");
    EXPECT_EQ (platform.boxes[0].associated, &o);
    EXPECT_EQ (folders.data.getChildFile ("global.conf").loadFileAsString(), "g");

    platform.boxes.clear();
    platform.chosenFile = folder.getChildFile ("package.zip");
    o.exportLocalData();
    EXPECT_EQ (platform.boxTitles(), "Local data export complete");
    EXPECT_EQ (platform.boxes[0].associated, &o);
    EXPECT_TRUE (listZip (platform.chosenFile).names.contains ("global.conf"));

    // A package that cannot be written whole is a failure, and the earlier one stays.
    platform.boxes.clear();
    juce::MemoryBlock big (256 * 1024, true);
    folders.data.getChildFile ("big.bin").replaceWithData (big.getData(), big.getSize());
    platform.chosenFile.replaceWithText ("earlier");
    // Writing beyond the size limit raises SIGXFSZ, which would end the test process. Ignored, it
    // lets the write fail with an error that the export can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // A quarter of the 256 KiB in big.bin, so writing cannot finish. Only the soft limit is
    // lowered, because a process without root rights may raise it again up to the hard one.
    limited.rlim_cur = 64 * 1024;
    setrlimit (RLIMIT_FSIZE, &limited);
    o.exportLocalData();
    // Limit and handler are put back before anything is checked, as they hold for the whole
    // process and would disturb later tests.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (platform.boxTitles(), "Local data export failed");
    // The old content shows that the target is replaced only by a finished package and is not
    // opened for writing at the start.
    EXPECT_EQ (platform.chosenFile.loadFileAsString(), "earlier");
}

TEST_F (SettingsOverlayTest, ImportReplacesTheDataAndKeepsABackup)
{
    auto& o = open();
    write ("global.conf", "old");
    write ("presets.conf", "mine");
    // Content from an earlier backup, there to show that a new backup replaces the old one and is
    // not mixed with it.
    putText (folders.backup.getChildFile ("earlier.conf"), "from an earlier import");
    platform.chosenFile = folder.getChildFile ("package.zip");
    writeZip (platform.chosenFile, { { "global.conf", "new" }, { "sub/a.conf", "a" } });
    // Taken before the import, because the backup is compared with exactly this state.
    const auto dataBefore = describeFolder (folders.data);

    o.importLocalData();
    ASSERT_EQ (platform.choosers.size(), 1u);
    EXPECT_EQ (platform.choosers[0].title, "Select local data package to be imported");
    EXPECT_FALSE (platform.choosers[0].saveMode);
    EXPECT_EQ (platform.boxTitles(), "Local data import complete");
    // There is no revert button: the message says where the previous data is.
    EXPECT_EQ (platform.boxes[0].message, "The local data package has been imported. The previous local data is kept in "
                                              + folders.backup.getFullPathName() + ": to get it back, close every plug-in that uses it and replace the content of "
                                              + folders.data.getFullPathName() + " with that of " + folders.backup.getFullPathName() + ".");
    // presets.conf is gone although the package did not name it: an import replaces the whole
    // folder and does not merge.
    EXPECT_EQ (describeFolder (folders.data), "global.conf=new\nsub/a.conf=a");
    EXPECT_EQ (describeFolder (folders.backup), dataBefore);
    EXPECT_TRUE (describeFolder (folders.backup).contains ("global.conf=old\n"));
    EXPECT_TRUE (describeFolder (folders.backup).contains ("presets.conf=mine"));
    EXPECT_FALSE (folders.temporary.exists());

    // Into a data folder without files nothing is backed up, and the message claims nothing.
    folders.data.deleteRecursively();
    // The same package is imported again, now with no previous data, so the longer message about
    // the backup would be untrue.
    platform.boxes.clear();
    o.importLocalData();
    EXPECT_EQ (platform.boxTitles(), "Local data import complete");
    EXPECT_EQ (platform.boxes[0].message, "The local data package has been imported.");
}

TEST_F (SettingsOverlayTest, HostilePackagesChangeNothing)
{
    const Watchdog watchdog ("importing hostile packages", std::chrono::seconds (240));
    auto& o = open();
    write ("global.conf", "mine");
    write ("sub/a.conf", "a");
    // Every refused package must leave this backup alone too, so an import may not clear it before
    // the package has been accepted.
    putText (folders.backup.getChildFile ("kept.conf"), "kept");
    const auto outside = folder.getChildFile ("outside");
    putText (outside.getChildFile ("secret.key"), "secret");
    const auto absolute = folder.getChildFile ("abs/evil");

    const std::string valid ("<Kestrune/>");
    // Runs of zero bytes deflate to very little, so the packages stay small while they unpack to
    // 16 MiB and to one byte more than 64 MiB.
    const std::string sixteenMiB (16 << 20, '\0'), justOverTheLimit ((64 << 20) + 1, '\0');
    // With global.conf this makes 4097 entries, one more than allowed.
    std::vector<ZipItem> manyEntries { { "global.conf", valid } };
    for (int i = 0; i < 4096; ++i)
        manyEntries.push_back ({ "f" + std::to_string (i), "x" });
    // Sixteen folders and the file in them make a path of 17 parts, one beyond the limit; the
    // other has 1999 folders and comes to 2000. The second would be costly for code that walks
    // into each level before counting.
    std::string seventeenDeep, twoThousandDeep;
    for (int i = 0; i < 16; ++i)
        seventeenDeep += "d/";
    for (int i = 0; i < 1999; ++i)
        twoThousandDeep += "d/";

    // A null message means that only the title of the box is compared.
    struct Case { const char* name; std::vector<ZipItem> items; const char* box; const char* message; };
    const char* const tooLarge = "Local data import failed";
    // The third value of an item is the Unix mode: 0120777 makes it a link whose content is the
    // target, 0010644 a pipe. The NUL name is given its length of 8, since a plain literal would
    // end at the NUL. "evil" stands in a literal of its own because its e would otherwise be read
    // as a further digit of \xaf.
    const std::vector<Case> cases = {
        { "parent path", { { "global.conf", "g" }, { "../evil", "x" } }, "Opening file failed", nullptr },
        { "deeper parent path", { { "global.conf", "g" }, { "sub/../../../evil", "x" } }, "Opening file failed", nullptr },
        { "absolute path", { { "global.conf", "g" }, { absolute.getFullPathName().toStdString(), "x" } }, "Opening file failed", nullptr },
        { "no root marker", { { "Kestrune/global.conf", "g" }, { "Kestrune/a.conf", "a" } }, "Invalid local data package", nullptr },
        { "marker is a folder", { { "global.conf/", "" }, { "a.conf", "a" } }, "Invalid local data package", nullptr },
        { "link to a file outside", { { "global.conf", "g" }, { "stolen.key", outside.getChildFile ("secret.key").getFullPathName().toStdString(), 0120777 } }, "Invalid local data package", nullptr },
        { "link to the folder outside", { { "global.conf", "g" }, { "out", outside.getFullPathName().toStdString(), 0120777 }, { "out/planted", "x" } }, "Invalid local data package", nullptr },
        { "link loop", { { "global.conf", "g" }, { "a", "b", 0120777 }, { "b", "a", 0120777 } }, "Invalid local data package", nullptr },
        { "a pipe entry", { { "global.conf", "g" }, { "pipe", "", 0010644 } }, "Invalid local data package", nullptr },

        // Damaged entries: each would have been imported as it stood.
        { "a wrong checksum", { { "global.conf", valid, 0100644, false, -1, 0x12345678 } }, "Opening file failed", nullptr },
        { "a stored size shorter than the data", { { "global.conf", valid + "<more/>", 0100644, false, (int64_t) valid.size() } }, "Opening file failed", nullptr },
        { "a stored size beyond the data", { { "global.conf", valid }, { "a.conf", "a", 0100644, false, 5000 } }, "Opening file failed", nullptr },
        { "a deflated size that lies", { { "global.conf", valid, 0100644, true, 4 } }, "Opening file failed", nullptr },
        { "a deflated size beyond the stream", { { "global.conf", valid, 0100644, true, 4000 } }, "Opening file failed", nullptr },
        { "a damaged deflate stream", { { "global.conf", std::string (4000, 'k'), 0100644, true, -1, -1, true } }, "Opening file failed", nullptr },
        { "a zip bomb that lies about its size", { { "global.conf", valid }, { "bomb", sixteenMiB, 0100644, true, 1000 } }, "Opening file failed", nullptr },

        // Beyond the limits, refused before anything is written.
        { "a zip bomb beyond 64 MiB", { { "global.conf", valid }, { "bomb", justOverTheLimit, 0100644, true } }, tooLarge,
          "The package is larger than any local data: it unpacks to more than 64 MiB. Nothing has been changed." },
        { "4097 entries", manyEntries, tooLarge, "The package is larger than any local data: it holds more than 4096 entries. Nothing has been changed." },
        { "17 levels deep", { { "global.conf", valid }, { seventeenDeep + "x.conf", "x" } }, tooLarge,
          "The package is larger than any local data: its folders nest deeper than 16 levels. Nothing has been changed." },
        { "2000 levels deep", { { "global.conf", valid }, { twoThousandDeep + "x.conf", "x" } }, tooLarge, nullptr },

        // Names no export writes.
        { "a name twice", { { "global.conf", valid }, { "global.conf", "<Kestrune><other/></Kestrune>" } }, "Invalid local data package", nullptr },
        { "a folder entry with a file's name", { { "global.conf", valid }, { "a.conf", "a" }, { "a.conf/", "" } }, "Invalid local data package", nullptr },
        { "a file where a folder goes", { { "global.conf", valid }, { "a", "a" }, { "a/b.conf", "b" } }, "Invalid local data package", nullptr },
        { "a NUL byte in a name", { { "global.conf", valid }, { std::string ("a\0b.conf", 8), "x" } }, "Invalid local data package", nullptr },
        { "a name that is not UTF-8", { { "global.conf", valid }, { "\xff\xfe.conf", "x" } }, "Invalid local data package", nullptr },
        { "an overlong UTF-8 slash", { { "global.conf", valid }, { "..\xc0\xaf..\xc0\xaf" "evil", "x" } }, "Invalid local data package", nullptr },
        { "an empty part in a path", { { "global.conf", valid }, { "sub//a.conf", "x" } }, "Invalid local data package", nullptr },
    };

    // What the import may not change; the folder they lie in sees the temporary folder come and go.
    const auto fingerprint = [&]
    {
        return fingerprintOf (folders.data.getFullPathName().toStdString()) + fingerprintOf (folders.backup.getFullPathName().toStdString())
               + fingerprintOf (outside.getFullPathName().toStdString()) + fingerprintOf (folders.temporary.getFullPathName().toStdString());
    };
    // The temporary folder is part of the fingerprint and does not exist yet, so a later match
    // also proves that each import has removed it.
    const auto before = fingerprint();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        platform.boxes.clear();
        // Kept beside the test folder and not in it, so that writing and deleting the package
        // cannot touch what is being compared.
        const auto package = folder.getParentDirectory().getChildFile (folder.getFileName() + "-hostile.zip");
        platform.chosenFile = package;
        writeZip (package, c.items);

        o.importLocalData();
        EXPECT_EQ (platform.boxTitles(), c.box);
        // The check for a box comes first because a missing one is already reported by the titles,
        // and reading the first element of an empty list would be undefined.
        if (c.message != nullptr && ! platform.boxes.empty())
            EXPECT_EQ (platform.boxes[0].message, c.message);

        // Data folder, backup and the folder outside exactly as they were; no temporary folder.
        EXPECT_EQ (fingerprint(), before);
        EXPECT_FALSE (folder.getParentDirectory().getChildFile ("evil").exists());
        EXPECT_FALSE (absolute.exists());
        package.deleteFile();
    }

    // A text file named like a package holds no entries at all.
    platform.boxes.clear();
    platform.chosenFile = folder.getParentDirectory().getChildFile (folder.getFileName() + "-notes.zip");
    platform.chosenFile.replaceWithText ("just some notes");
    o.importLocalData();
    EXPECT_EQ (platform.boxTitles(), "Invalid local data package");
    EXPECT_EQ (platform.boxes[0].message, "The file doesn't appear to be a valid local data package. Only packages created via the export function can be imported.");
    EXPECT_EQ (fingerprint(), before);
    platform.chosenFile.deleteFile();

    // Nor does a pipe chosen as the package, which is never read.
    platform.boxes.clear();
    // Takes the path of the notes file just deleted. The pipe has no writer, so an import that
    // opened it for plain reading would hang until the watchdog ends the test.
    ASSERT_EQ (mkfifo (platform.chosenFile.getFullPathName().toRawUTF8(), 0600), 0);
    o.importLocalData();
    EXPECT_EQ (platform.boxTitles(), "Invalid local data package");
    EXPECT_EQ (fingerprint(), before);
    platform.chosenFile.deleteFile();
}

TEST_F (SettingsOverlayTest, ImportWhoseBackupCannotBeWrittenStops)
{
    auto& o = open();
    write ("global.conf", "mine");
    // A file under the folder's name makes the backup impossible for root as well, which a missing
    // write right would not.
    folders.backup.replaceWithText ("a file where the backup folder goes");
    platform.chosenFile = folder.getChildFile ("package.zip");
    writeZip (platform.chosenFile, { { "global.conf", "new" } });

    o.importLocalData();
    EXPECT_EQ (platform.boxTitles(), "Local data import failed");
    EXPECT_TRUE (platform.boxes[0].message.contains (folders.backup.getFullPathName()));
    // The import has to make its backup before it replaces anything, so the data is still the old
    // one when the backup fails.
    EXPECT_EQ (folders.data.getChildFile ("global.conf").loadFileAsString(), "mine");
    EXPECT_FALSE (folders.temporary.exists());
}

TEST_F (SettingsOverlayTest, DeletionNeedsBothConfirmations)
{
    auto& o = open();
    write ("global.conf", "mine");
    platform.fullName = "Jane \"JD\" Doe";

    // The number tells how many questions are answered with yes before the cancel: 0 cancels the
    // first, 1 agrees to the first and cancels the second.
    for (int cancelled : { 0, 1 })
    {
        SCOPED_TRACE (cancelled);
        o.deleteLocalData();
        // Exactly one question is open, since the second is asked only after the first has been
        // answered with yes.
        ASSERT_EQ (platform.confirmations.size(), 1u);
        if (cancelled == 1)
            platform.answer (true);
        platform.answer (false);
        EXPECT_TRUE (platform.confirmations.empty());
        EXPECT_TRUE (folders.data.getChildFile ("global.conf").existsAsFile());
        EXPECT_TRUE (platform.boxes.empty());
    }

    o.deleteLocalData();
    // Copied and not referenced, because answering removes the entry from the list.
    const auto first = platform.confirmations.front().box;
    EXPECT_EQ (first.title, "Deletion of local data");
    // The quotes inside the name are shown as they are, without escapes.
    EXPECT_EQ (first.message, "You are about to delete all settings and presets associated with the user \"Jane \"JD\" Doe\".\n\nDo you really want to proceed?");
    EXPECT_EQ (first.buttons, "Yes|Cancel");
    EXPECT_EQ (first.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (first.associated, &o);
    platform.answer (true);
    const auto second = platform.confirmations.front().box;
    EXPECT_EQ (second.title, "Confirm deletion of local data");
    EXPECT_EQ (second.message, "You are absolutely sure?");
    EXPECT_EQ (second.buttons, "Yes, totally!|Cancel");
    platform.answer (true);

    EXPECT_FALSE (folders.data.exists());
    EXPECT_EQ (platform.boxTitles(), "Local data deleted");
    // The closing message is tied to no component, unlike the question before it, which belongs to
    // the overlay.
    EXPECT_EQ (platform.boxes[0].associated, nullptr);
}

TEST_F (SettingsOverlayTest, DeletionWhileAnotherInstanceSavesDeletesNothing)
{
    const Watchdog watchdog ("a deletion under a lock", std::chrono::seconds (120));
    auto& o = open();
    write ("global.conf", "mine");
    const int other = ::open (folders.data.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (other, 0);
    // A flock belongs to the open file and not to the process, so this descriptor locks out the
    // store although both are in the same process. It plays the other instance.
    ASSERT_EQ (::flock (other, LOCK_EX | LOCK_NB), 0);
    // The store is shared by the whole process. The short patience keeps the test from waiting
    // long for a lock that will not be released in time, and it is put back before the checks.
    ProductSettingsStore::getProcessStore().setFolderLockPatience (20);

    o.deleteLocalData();
    // Both questions are answered with yes, so what stops the deletion is the lock and not a
    // missing confirmation.
    platform.answer (true);
    platform.answer (true);
    ::close (other);
    ProductSettingsStore::getProcessStore().setFolderLockPatience (2000);

    EXPECT_EQ (platform.boxTitles(), "Local data not deleted");
    EXPECT_EQ (platform.boxes[0].message, "Another plug-in is saving its settings in " + folders.data.getFullPathName()
                                              + ". Nothing has been deleted. Please try again.");
    EXPECT_EQ (folders.data.getChildFile ("global.conf").loadFileAsString(), "mine");
}

TEST_F (SettingsOverlayTest, ShowFolderOnlyWhenItExists)
{
    auto& o = open();
    o.showLocalDataFolder();
    EXPECT_EQ (platform.folders, juce::StringArray (folders.data.getFullPathName()));

    folders.data.deleteRecursively();
    platform.folders.clear();
    o.showLocalDataFolder();
    EXPECT_TRUE (platform.folders.isEmpty());
}

//==============================================================================
TEST_F (SettingsOverlayTest, OpeningCreatesTheDataFolderWithoutLeavingTheTestFile)
{
    // Removed after the processor was built, so it is the opening of the overlay that has to bring
    // the folder back.
    folders.data.deleteRecursively();
    open();
    EXPECT_TRUE (folders.data.isDirectory());
    EXPECT_FALSE (folders.data.getChildFile (".tmp").exists());
    EXPECT_TRUE (platform.boxes.empty());
    EXPECT_TRUE (platform.repairs.isEmpty());
}

TEST_F (SettingsOverlayTest, FolderOfAnotherAccountIsRepairedWithTheNamesUnchanged)
{
    // A file in place of the data folder: no test file can be made there, whoever runs the test.
    struct Case { const char* login; const char* owner; bool repairWorks; const char* boxes; };
    const Case cases[] = {
        { "tester", "someone", true, "Kestrune Test | Kestrune Test | Kestrune Test" },
        { "tester", "someone", false, "Kestrune Test | Kestrune Test" },
        { "with blank", "root", false, "Kestrune Test | Kestrune Test" },
        { "it's \"q\"", "root", false, "Kestrune Test | Kestrune Test" },
        { "$(x)", "root", false, "Kestrune Test | Kestrune Test" },
        { "tester", "tester", false, "Kestrune Test" },
        { "tester", "", false, "Kestrune Test" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.login);
        // Clears what the previous case or the processor left there, so the file can take the
        // folder's name.
        folders.data.deleteRecursively();
        folders.data.replaceWithText ("not a folder");
        platform.boxes.clear();
        platform.repairs.clear();
        platform.folders.clear();
        platform.loginName = c.login;
        platform.ownerName = c.owner;
        platform.repairSucceeds = c.repairWorks;

        open();
        EXPECT_EQ (platform.boxTitles(), c.boxes);
        // An empty owner means that the owner is unknown; then no repair is offered, just as when
        // owner and user are the same.
        const bool ownerDiffers = juce::String (c.owner).isNotEmpty() && juce::String (c.owner) != c.login;
        if (ownerDiffers)
        {
            // Login and path arrive as two separate texts, without quotes or escapes, even for
            // names with blanks, quotes or $(x).
            EXPECT_EQ (platform.repairs, juce::StringArray (juce::String (c.login), folders.data.getFullPathName()));
            EXPECT_EQ (platform.boxes[0].message, "Warning: The config directory is currently owned by '" + juce::String (c.owner)
                                                      + "'. To function properly, the owner should be '" + c.login + "'. Press 'OK' to fix it.");
            EXPECT_EQ (platform.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        }
        else
        {
            EXPECT_TRUE (platform.repairs.isEmpty());
        }
        if (c.repairWorks)
        {
            EXPECT_EQ (platform.boxes[1].message, "The ownership of the config directory has been corrected.");
            EXPECT_EQ (platform.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
        }

        const auto& error = platform.boxes.back();
        EXPECT_EQ (error.message, "Can't get write access to config directory: " + folders.data.getFullPathName()
                                      + "\nPlease verify the access rights for your computer user.");
        EXPECT_EQ (error.buttons, "OK");
        EXPECT_EQ (error.associated, nullptr);
        // The data folder itself cannot be opened, so the folder above it is shown.
        EXPECT_EQ (platform.folders, juce::StringArray (folder.getFullPathName()));
        overlay.reset();
    }
    folders.data.deleteFile();
}

TEST_F (SettingsOverlayTest, OwnerRepairIsRefusedForALinkedDataFolder)
{
    const auto elsewhere = folder.getChildFile ("elsewhere.txt");
    elsewhere.replaceWithText ("x");
    folders.data.deleteRecursively();
    // The owner differs as in the cases above, but here the data folder is a link. A repair would
    // change the owner of whatever it points at, so none may reach the platform.
    ASSERT_TRUE (makeLink (folders.data, elsewhere));
    platform.ownerName = "someone";

    open();
    EXPECT_EQ (platform.boxTitles(), "Kestrune Test | Kestrune Test");
    EXPECT_TRUE (platform.repairs.isEmpty());
    EXPECT_EQ (elsewhere.loadFileAsString(), "x");
    overlay.reset();
    // Removes the link and not the file it names.
    folders.data.deleteFile();
}

TEST_F (SettingsOverlayTest, PathsWithSpecialCharactersReachTheRepairUnchanged)
{
    const auto special = folder.getChildFile ("a b 'c' \"d\" $(x)");
    special.createDirectory();
    // Moves the configuration root, so the folders have to be asked for anew; the fixture's own
    // still name the old place. The variable holds for the whole process and is set back at the
    // end.
    setenv ("XDG_CONFIG_HOME", special.getFullPathName().toRawUTF8(), 1);
    const auto data = LocalData::standardFolders().data;
    data.replaceWithText ("not a folder");
    platform.ownerName = "someone";

    open();
    // The path contains a blank, both kinds of quotes and $(x), and must equal the plain text: any
    // quoting added for a shell would show up here.
    EXPECT_EQ (platform.repairs, juce::StringArray (juce::String ("tester"), special.getFullPathName() + "/Kestrune"));
    overlay.reset();
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
}

//==============================================================================
TEST (MouseToggleButtonPicture, WordsSwapSidesWithTheToggle)
{
    for (bool on : { true, false })
    {
        SCOPED_TRACE (on);
        MouseToggleButton button;
        // The shape is 60 × 100 and is fitted to the button's height of 56, a factor of 0.56. Its
        // width becomes 33.6, so it reaches 16.8 to each side of the middle at 100, as checked
        // below.
        button.mouseShape.addRoundedRectangle (0.0f, 0.0f, 60.0f, 100.0f, 20.0f);
        button.setToggleState (on, juce::dontSendNotification);
        button.setSize (200, 56);

        RecordingRenderer renderer (200, 56);
        {
            juce::Graphics g (renderer);
            button.paintButton (g, false, false);
        }
        const auto& rec = renderer.recording;

        const juce::String left = on ? "Continuous" : "Stepped";
        const juce::String right = on ? "Stepped" : "Continuous";
        // Each word is drawn twice, in black and in white one pixel above it, so both colours must
        // have the same number of glyphs: 10 for "Continuous" and 7 for "Stepped".
        const auto black = rec.glyphsIn (juce::Colour (0xff000000u));
        const auto white = rec.glyphsIn (juce::Colour (0xffffffffu));
        ASSERT_EQ ((int) black.size(), left.length() + right.length());
        ASSERT_EQ (white.size(), black.size());

        juce::String blackText;
        for (const auto& e : black)
            blackText += juce::String::charToString ((juce::juce_wchar) e.glyphNumber);
        EXPECT_EQ (blackText, left + right);

        // The left word ends at 0.3 w, the right one starts at 0.7 w; white sits a pixel higher.
        EXPECT_LT (black[(size_t) left.length() - 1].position.x, 60.0f);
        EXPECT_GT (black[(size_t) left.length() - 1].position.x, 40.0f);
        EXPECT_FLOAT_EQ (black[(size_t) left.length()].position.x, 140.0f);
        EXPECT_FLOAT_EQ (black[0].position.y, 18.0f);
        EXPECT_FLOAT_EQ (white[0].position.y, 17.0f);
        EXPECT_FLOAT_EQ (black[0].font.getHeight(), 14.0f);

        const auto shape = rec.fillsIn (juce::Colour (0xff202020u));
        ASSERT_EQ (shape.size(), 1u);
        const auto bounds = shape[0].pixelPath().getBounds();
        EXPECT_NEAR (bounds.getX(), 100.0f - 16.8f, 0.01f);
        EXPECT_NEAR (bounds.getRight(), 100.0f + 16.8f, 0.01f);
        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getBottom(), 56.0f, 0.01f);
    }
}

TEST (MenuMarkerPicture, BlueCircleWithAnExclamationMark)
{
    MenuMarker marker;
    marker.setSize (10, 10);
    RecordingRenderer renderer (10, 10);
    {
        juce::Graphics g (renderer);
        marker.paint (g);
    }
    const auto circle = renderer.recording.fillsIn (juce::Colour (0xff0084f2u));
    ASSERT_EQ (circle.size(), 1u);
    EXPECT_EQ (circle[0].pixelPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
    // The middle is filled and the corner is not: (0.5, 0.5) lies about 6.4 pixels from the centre
    // of a circle with radius 5. The bounds alone would also fit a square.
    EXPECT_TRUE (circle[0].covers ({ 5.0f, 5.0f }));
    EXPECT_FALSE (circle[0].covers ({ 0.5f, 0.5f }));
    EXPECT_EQ (renderer.recording.glyphsIn (juce::Colours::white).size(), 1u);
    EXPECT_EQ (renderer.recording.glyphText(), juce::String::charToString (0xf12a));
}
