/*
 * Runs the editor's update check against a local HTTP server, and steps the editor's frames by
 * hand to see when the check and the update banner come. A check works on the fetcher's own thread
 * and hands its result over on the message thread. Tests therefore dispatch messages until that
 * thread has ended, and then read the outcome. It shows in three places: the "last_update_check"
 * settings, the editor's updateAvailable and latestVersionText, and the status view if one is
 * open. Time comes from the fake platform's clock, which moves when a test changes it.
 */
#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"

#include "kestrune/core/GlobalParamList.h"
#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/InfoBanner.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/MakerAddresses.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/UpdateCheck.h"
#include "support/LocalHttpServer.h"
#include "support/OnScreen.h"
#include "support/calderwisp/ProductHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::LocalHttpServer;
using Reply = LocalHttpServer::Reply;

namespace
{
    // Milliseconds in an hour, in the unit of the fake clock. The 64-bit type keeps sums with
    // clock values from overflowing.
    constexpr int64_t hourMs = 3600 * 1000;

    /** Stands in for the settings window's update status. */
    struct StatusView : public juce::Component, public UpdateStatusView
    {
        // An empty string is a report too: it says that the check ended without an error. A list
        // with one empty entry therefore differs from an empty list, which means that nothing was
        // reported.
        void updateStatusText (const juce::String& error) override   { errors.add (error); }
        juce::StringArray errors;
    };

    /** An editor on a real product instance with a fresh data folder, the update endpoint on a
        local server, a fake platform; the editor's frames are driven by hand. (Editors reach for
        the display when one is there, so these run with the window tests.) */
    class UpdateCheckEditorOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        void SetUp() override
        {
            EditorDisplayTest::SetUp();
            if (IsSkipped())
                return;

            product = std::make_unique<testsupport::Product>();
            // The endpoint is a global setting, replaced before the editor exists so that no check
            // can go to the real address.
            MakerAddresses::setUpdateEndpointForTesting (juce::String (server.address ("/api/version.php")));
            // The first star opens the unique_ptr, the second one the harness, which yields the
            // processor itself.
            editor = std::make_unique<KestruneEditor> (**product);

            // Frames are driven by hand.
            editor->timerThread->stopThread (5000);
            // Clears the time of the last banner, so that a test which does not set one starts as
            // if none had been shown.
            settings().setConfigValue ("last_update_check", "last_popup_time", {});
        }

        void TearDown() override
        {
            // The editor goes first because it refers to the product. Destroying it also ends a
            // running check while the server is still there.
            editor.reset();
            product.reset();
            // Takes back the global endpoint, which would otherwise point later tests at a server
            // that no longer exists.
            MakerAddresses::setUpdateEndpointForTesting ({});
            EditorDisplayTest::TearDown();
        }

        StateController& settings()   { return (*product)->getStateController(); }

        juce::String setting (const char* section, const char* key)
        {
            juce::String value;
            settings().getConfigValue (section, key, {}, value);
            return value;
        }

        void setGlobal (int index, double value)
        {
            (*product)->getGlobalParams().getParameter (index).setValue (true, value);
        }

        /** Shows the status view as the open dialog's overlay. */
        void openStatusView()
        {
            // The window is an empty component that does not own the view. The view belongs to the
            // fixture, so closing the dialog or destroying the editor leaves its list readable.
            editor->dialogWindow = std::make_unique<juce::Component>();
            editor->dialogOverlay = &statusView;
        }

        /** Waits until the running check has told the editor (or given up). */
        bool waitForCheck()
        {
            // Blocking here would not work: the fetcher needs the message thread to deliver its
            // result and could not finish. Returns false if the thread is still running after 15
            // seconds, so callers assert on the result.
            return testsupport::dispatchMessagesUntil ([&] { return ! editor->updateFetcher.isThreadRunning(); }, 15000);
        }

        // Members are destroyed from the bottom up: the editor before the view, the product and
        // the server it uses, and the fake platform last.
        testsupport::FakePlatform platform;
        LocalHttpServer server;
        std::unique_ptr<testsupport::Product> product;
        StatusView statusView;
        std::unique_ptr<KestruneEditor> editor;
    };
}

TEST_F (UpdateCheckEditorOnScreen, Replies)
{
    // The fields up to availableBefore are the input. The others are the state expected after the
    // check, in settings, editor and status view.
    struct Case
    {
        const char* name;
        Reply reply;
        bool availableBefore;
        const char* storedVersion;     // after the check; "1.0.1" was there before
        bool timeWritten;
        bool available;
        const char* latestText;
        const char* status;            // what the status view was told; nullptr for nothing
    };
    // Three outcomes are told apart. A valid version is stored with the time and reported as "".
    // "Unknown product" withdraws a known update but writes and reports nothing. Failures leave
    // everything as it was and report a reason, even a 404 whose body is a good version. The
    // version is taken from the first line without its spaces, and ends at a zero byte; the length
    // 10 is given because the literal would otherwise stop there (5 + 1 + 4 characters). A leading
    // digit is not enough, as "1 new message" and "1.0.1.0.1" show.
    const Case cases[] {
        { "unknown product", Reply::text (200, "Unknown product"),             true,  "1.0.1", false, false, "1.0.1", nullptr },
        { "same version",    Reply::text (200, "1.0.1"),                       false, "1.0.1", true,  false, "1.0.1", "" },
        { "newer version",   Reply::text (200, "1.0.2"),                       false, "1.0.2", true,  true,  "1.0.2", "" },
        { "zero byte",       Reply::text (200, std::string ("1.0.2\0junk", 10)), false, "1.0.2", true, true, "1.0.2", "" },
        { "two lines",       Reply::text (200, " 1.0.2 \r\n<html>"),           false, "1.0.2", true,  true,  "1.0.2", "" },
        { "missing page",    Reply::text (404, "1.0.2"),                       true,  "1.0.1", false, true,  "1.0.1", "http error status: 404" },
        { "empty body",      Reply::text (200, ""),                            true,  "1.0.1", false, true,  "1.0.1", "http error status: 200" },
        { "closed at once",  Reply::closeImmediately(),                        true,  "1.0.1", false, true,  "1.0.1", "http error status: 0" },
        { "portal page",     Reply::text (200, "<html><body>Sign in to the network</body></html>"),
                                                                               true,  "1.0.1", false, true,  "1.0.1", "unexpected reply" },
        { "portal message",  Reply::text (200, "1 new message: sign in to the network\n"),
                                                                               true,  "1.0.1", false, true,  "1.0.1", "unexpected reply" },
        { "8 MiB of digits", Reply::text (200, std::string (8 << 20, '7')),  true,  "1.0.1", false, true,  "1.0.1", "unexpected reply" },
        { "five parts",      Reply::text (200, "1.0.1.0.1"),                   true,  "1.0.1", false, true,  "1.0.1", "unexpected reply" },
    };

    openStatusView();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The same editor serves all the cases, so both stored values and the editor's two members
        // are put back before each one.
        settings().setConfigValue ("last_update_check", "version", "1.0.1");
        // No clock value can look like this word, so finding it afterwards proves that the time
        // was not written.
        settings().setConfigValue ("last_update_check", "time", "untouched");
        editor->updateAvailable = c.availableBefore;
        editor->latestVersionText = "1.0.1";
        statusView.errors.clear();
        // Moves the clock on, so that a time left over from an earlier case cannot pass for a new
        // one.
        platform.nowMs += 1000;
        // The reply has to be queued before the check starts, as the server answers from its
        // queue.
        server.addReply (c.reply);

        editor->startUpdateCheck();
        ASSERT_TRUE (waitForCheck());

        EXPECT_EQ (setting ("last_update_check", "version"), c.storedVersion);
        EXPECT_EQ (setting ("last_update_check", "time"), c.timeWritten ? juce::String (platform.nowMs) : "untouched");
        EXPECT_EQ (editor->updateAvailable, c.available);
        EXPECT_EQ (editor->latestVersionText, c.latestText);
        // Compares the whole list, so a second report for the same check would fail as well.
        EXPECT_EQ (statusView.errors, c.status != nullptr ? juce::StringArray { c.status } : juce::StringArray {});
    }

    // Every check asked for this product.
    for (const auto& line : server.requestLines())
        EXPECT_EQ (line, "GET /api/version.php?p=XOV%20Calderwisp HTTP/1.1");
    // Twelve cases leave eleven request lines. The count also backs up the loop above, which would
    // pass without checking anything if the list were empty.
    EXPECT_EQ (server.requestLines().size(), std::size (cases) - 1);   // the closed connection sent none
}

TEST_F (UpdateCheckEditorOnScreen, AClosedPortChangesNothing)
{
    // Takes a port from a server that is destroyed at the end of the inner block. The number is
    // real, but nothing listens on it when the check starts.
    int closedPort = 0;
    {
        LocalHttpServer gone;
        closedPort = gone.port();
    }
    MakerAddresses::setUpdateEndpointForTesting ("http://127.0.0.1:" + juce::String (closedPort) + "/api/version.php");
    settings().setConfigValue ("last_update_check", "time", "untouched");
    editor->updateAvailable = true;

    editor->startUpdateCheck();
    ASSERT_TRUE (waitForCheck());

    // The product's own version, which a fresh data folder holds from the start. The failed check
    // has not replaced it.
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.1");
    EXPECT_EQ (setting ("last_update_check", "time"), "untouched");
    EXPECT_TRUE (editor->updateAvailable);
    // No reply came, so there is no HTTP status. Zero stands for that, as in the case of the
    // connection closed at once.
    EXPECT_EQ (editor->updateFetcher.statusCode.load(), 0);
}

TEST_F (UpdateCheckEditorOnScreen, TwoStartsInARowMakeOneRequest)
{
    // The two replies differ on purpose: if a second request were made, it would store "1.0.3" and
    // raise the connection count.
    server.addReply (Reply::text (200, "1.0.2"));
    server.addReply (Reply::text (200, "1.0.3"));

    editor->startUpdateCheck();
    editor->startUpdateCheck();   // the first cannot have ended: it needs the message thread
    ASSERT_TRUE (waitForCheck());
    testsupport::dispatchPendingMessages();

    EXPECT_EQ (server.connectionsAccepted(), 1);
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.2");
}

TEST_F (UpdateCheckEditorOnScreen, TheCheckAction)
{
    server.addReply (Reply::text (200, "1.0.2"));
    // Uses the action text that the interface sends, so the way from the text to the check is
    // covered, not just the check.
    editor->actionListenerCallback ("infoOverlay_checkForUpdate");
    ASSERT_TRUE (waitForCheck());
    EXPECT_EQ (server.connectionsAccepted(), 1);
    EXPECT_TRUE (editor->updateAvailable);

    editor->actionListenerCallback ("updateNotificationBanner_download");
    // The fake platform records the address instead of opening a browser.
    EXPECT_EQ (platform.urls, juce::StringArray { "https://kestrune.example/xov-calderwisp/" });

    // Other texts start nothing and open nothing.
    editor->actionListenerCallback ("updateNotificationBanner_downloads");
    // Differs from the real action in its upper-case letters, as the line before does by one added
    // letter. Both must be ignored, so the texts are compared in full and with case.
    editor->actionListenerCallback ("infoOverlay_checkforupdate");
    EXPECT_FALSE (editor->updateFetcher.isThreadRunning());
    EXPECT_EQ (platform.urls.size(), 1);
}

TEST_F (UpdateCheckEditorOnScreen, ClosingTheEditorDuringAHungRequest)
{
    server.addReply (Reply::hang());
    openStatusView();
    editor->startUpdateCheck();
    // Waits until the server has received the request, so the fetcher is certain to be stuck
    // waiting for the answer when the editor is destroyed.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return server.requestLines().size() == 1; }));

    // A thread killed inside the request would raise an assertion and keep its connection.
    editor.reset();
    // The hung reply never arrives, so a closed connection means that the fetcher gave up the
    // request on its own side.
    EXPECT_TRUE (server.waitForClientHangUp (2000));

    // Runs what was queued before the editor went. The view still exists, so a late report would
    // show up in it.
    testsupport::dispatchPendingMessages();
    EXPECT_TRUE (statusView.errors.isEmpty());
}

TEST_F (UpdateCheckEditorOnScreen, TheCheckStartsAtTickThirtyOnlyWhenSwitchedOn)
{
    server.addReply (Reply::text (200, "1.0.2"));

    // Off comes first, so the single queued reply is still there for the second pass. The
    // connection count runs on through both passes: 0 after the first, 1 after the second.
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // The tick count belongs to the editor, so each pass needs a new one. The old editor is
        // destroyed first, because the assignment below would build the new one while the old one
        // was still alive.
        editor.reset();
        editor = std::make_unique<KestruneEditor> (**product);
        editor->timerThread->stopThread (5000);
        setGlobal (GlobalParamList::checkForUpdateIndex, on ? 1.0 : 0.0);

        // Stops one tick short of the start, to show that the check does not come early.
        for (int tick = 1; tick <= 29; ++tick)
            editor->timerTick();
        EXPECT_FALSE (editor->updateFetcher.isThreadRunning());

        editor->timerTick();
        // This can be read straight after the tick: a started check cannot end before the message
        // thread, which is busy here, takes its result.
        EXPECT_EQ (editor->updateFetcher.isThreadRunning(), on);
        // In the pass with the check switched off no thread is running, so this returns at once.
        ASSERT_TRUE (waitForCheck());

        // Switching it on later starts nothing: tick 30 has passed.
        setGlobal (GlobalParamList::checkForUpdateIndex, 1.0);
        for (int tick = 31; tick <= 60; ++tick)
            editor->timerTick();
        EXPECT_FALSE (editor->updateFetcher.isThreadRunning());
        EXPECT_EQ (server.connectionsAccepted(), on ? 1 : 0);
    }
}

TEST_F (UpdateCheckEditorOnScreen, TheDailyBanner)
{
    // Keeps tick 30 from sending a request. The known update is set by hand below, so the banner
    // is tested without a check.
    setGlobal (GlobalParamList::checkForUpdateIndex, 0.0);
    setGlobal (GlobalParamList::showUpdateNotificationsIndex, 1.0);
    editor->updateAvailable = true;
    editor->latestVersionText = "1.0.2";

    // Shown ten hours ago: none at the banner tick.
    const auto tenHoursAgo = juce::String (platform.nowMs - 10 * hourMs);
    settings().setConfigValue ("last_update_check", "last_popup_time", tenHoursAgo);
    // Tick 100 is the first banner tick, so this loop includes one chance to show the banner. Ten
    // hours are too short a pause, and nothing may be changed.
    for (int tick = 1; tick <= 100; ++tick)
        editor->timerTick();
    EXPECT_EQ (editor->infoBanner, nullptr);
    EXPECT_TRUE (editor->updateAvailable);
    EXPECT_EQ (setting ("last_update_check", "last_popup_time"), tenHoursAgo);

    // Fifteen hours later it is due; nothing happens before the next banner tick (300).
    platform.nowMs += 15 * hourMs;
    for (int tick = 101; tick <= 299; ++tick)
        editor->timerTick();
    EXPECT_TRUE (editor->updateAvailable);
    EXPECT_EQ (editor->infoBanner, nullptr);
    editor->timerTick();
    // Showing the banner uses up the flag, and the time is written at the same moment, so the next
    // day counts from here.
    EXPECT_FALSE (editor->updateAvailable);
    EXPECT_EQ (setting ("last_update_check", "last_popup_time"), juce::String (platform.nowMs));

    auto* banner = dynamic_cast<InfoBanner*> (editor->infoBanner.get());
    ASSERT_NE (banner, nullptr);
    EXPECT_EQ (banner->getText(), "Version 1.0.2 now available! Click here to open the product page.");
    EXPECT_EQ (banner->getAction(), "updateNotificationBanner_download");
    EXPECT_EQ (banner->getColour(), juce::Colour (0xff9acd32));
    EXPECT_FALSE (banner->isTimeoutRunning());
    EXPECT_EQ (banner->getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), editor->getToolbarHeight()));

    // A click on its text opens the product page; the banner stays.
    banner->mouseUp (guitest::makeMouseDown (*banner, {}));
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (platform.urls, juce::StringArray { "https://kestrune.example/xov-calderwisp/" });
    // Compares with the earlier pointer, so a banner that was closed and replaced would fail, not
    // just a missing one.
    EXPECT_EQ (editor->infoBanner.get(), banner);

    // Shown once per detection: the next banner tick shows nothing new.
    editor->changeListenerCallback (banner);
    // The callback before this loop removed the banner, as its own change message would. Tick 500
    // is the next banner tick; by then the flag is cleared and the last banner is recent, so none
    // appears.
    for (int tick = 301; tick <= 500; ++tick)
        editor->timerTick();
    EXPECT_EQ (editor->infoBanner, nullptr);
}

TEST_F (UpdateCheckEditorOnScreen, NoBannerWhileHelpIsOpenOrTheStoredTimeIsHostile)
{
    setGlobal (GlobalParamList::checkForUpdateIndex, 0.0);
    setGlobal (GlobalParamList::showUpdateNotificationsIndex, 1.0);

    struct Case { const char* name; bool helpOpen; const char* stored; bool shown; };
    // An empty text and "soon" both count as a time long past, so the banner is due. The
    // twenty-digit numbers do not fit into 64 bits: the positive one ends as a time in the far
    // future, which is not due, the negative one as a time in the far past.
    const Case cases[] {
        { "help open",         true,  "",                      false },
        { "never shown",       false, "",                      true },
        { "far future",        false, "99999999999999999999",  false },   // saturates, no overflow
        { "far past",          false, "-99999999999999999999", true },
        { "no number",         false, "soon",                  true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->updateAvailable = true;
        // A plain component is enough: what counts is that a help overlay exists, not what it
        // shows.
        editor->helpOverlay = c.helpOpen ? std::make_unique<juce::Component>() : nullptr;
        settings().setConfigValue ("last_update_check", "last_popup_time", c.stored);

        // Banner ticks are 200 apart, at 100, 300, 500 and so on. A run of 200 therefore contains
        // exactly one, wherever the count stood when the case began.
        for (int tick = 0; tick < 200; ++tick)
            editor->timerTick();
        // The flag is cleared by showing the banner. While help is open it stays set, so the
        // update is not lost.
        EXPECT_EQ (! editor->updateAvailable, c.shown);
        EXPECT_EQ (editor->infoBanner != nullptr, c.shown);
        EXPECT_EQ (setting ("last_update_check", "last_popup_time"), c.shown ? juce::String (platform.nowMs) : c.stored);
        editor->helpOverlay.reset();
        // Closes the banner as its own change message would, so the next case starts without one.
        if (editor->infoBanner != nullptr)
            editor->changeListenerCallback (dynamic_cast<InfoBanner*> (editor->infoBanner.get()));
    }
}

TEST_F (UpdateCheckEditorOnScreen, AVersionChangeOfTheProductResetsTheLastCheck)
{
    // Pretends that an older version of the product wrote these settings. The editor compares this
    // entry with the running version when it is constructed, so a new editor is needed to see the
    // effect.
    settings().setConfigValue ("current_version", "version", "1.0.0");
    settings().setConfigValue ("last_update_check", "version", "1.0.2");
    editor.reset();
    editor = std::make_unique<KestruneEditor> (**product);

    EXPECT_EQ (setting ("current_version", "version"), "1.0.1");
    // The answer "1.0.2" was found by the other version and is replaced by the running one, as if
    // no update were known.
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.1");
    EXPECT_EQ (editor->latestVersionText, "1.0.1");
    editor->compareVersions();
    EXPECT_FALSE (editor->updateAvailable);

    // The same version keeps an older answer as it is.
    settings().setConfigValue ("last_update_check", "version", "1.0.2");
    // By now the stored version equals the running one, so this construction leaves the last
    // answer alone.
    editor.reset();
    editor = std::make_unique<KestruneEditor> (**product);
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.2");
    editor->compareVersions();
    // 1.0.2 is higher than the running 1.0.1, so an update found earlier is known again after
    // reopening the editor, without a new request.
    EXPECT_TRUE (editor->updateAvailable);
    EXPECT_EQ (editor->latestVersionText, "1.0.2");
}
