/*
 * Runs AsyncUrl against a local HTTP server, local files and a closed port, and checks what its
 * listeners are told. The fetch works on its own thread and hands over its result under the
 * message-thread lock, so the test, which plays the message thread, has to dispatch messages
 * before a callback can arrive. The outcome tests go through fetchAndWait(), which starts a fetch,
 * dispatches until RecordingListener has noted a call, stops the thread and then lets late
 * messages in. The last two tests stop a fetch before it can deliver and expect no callback at
 * all.
 */
#include "kestrune/editor/AsyncUrl.h"
#include "support/LocalHttpServer.h"
#include "support/OnScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::LocalHttpServer;
using Reply = LocalHttpServer::Reply;

namespace
{
    /** Records every callback with the fetcher's state at that moment. */
    struct RecordingListener : public AsyncUrl::Listener
    {
        struct Call
        {
            std::string kind;
            juce::String text;
            // A juce::Image shares its pixels by reference count, so this copy keeps them alive
            // after the callback has returned.
            juce::Image image;
            bool onMessageThread = false;
        };

        // With a shared log, several listeners write their names into one list, which shows the
        // order between them; calls shows only the order within one listener.
        explicit RecordingListener (std::vector<std::string>* sharedLog = nullptr, std::string name = {})
            : log (sharedLog), ownName (std::move (name)) {}

        void urlTextReceived (AsyncUrl*, const juce::String& text) override   { record ("text", text, {}); }
        void urlFailed (AsyncUrl*, const juce::String& status) override       { record ("failed", status, {}); }
        void urlImageReceived (AsyncUrl*, const juce::Image& image) override  { record ("image", {}, image); }
        // Kept apart from calls, so that progress neither ends the wait in fetchAndWait() nor
        // counts as an outcome.
        void urlProgress (AsyncUrl*, float fraction) override                 { progress.push_back (fraction); }

        void record (const char* kind, const juce::String& text, const juce::Image& image)
        {
            // Under the message-thread lock, which the message manager reports as held.
            calls.push_back ({ kind, text, image,
                               juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager() });
            if (log != nullptr)
                log->push_back (ownName);
        }

        std::vector<Call> calls;
        std::vector<float> progress;
        // Not owned, and null when the order between listeners does not matter. The list must
        // outlive the listener.
        std::vector<std::string>* log;
        std::string ownName;
    };

    /** Starts a fetch and delivers messages until a listener was called (or 15 s passed). */
    bool fetchAndWait (AsyncUrl& fetcher, RecordingListener& listener, int mode, const juce::URL& url)
    {
        // Counting from the present size lets one listener serve several fetches in a row.
        const auto before = listener.calls.size();
        if (! fetcher.startFetch (mode, url))
            return false;
        const bool called = testsupport::dispatchMessagesUntil ([&] { return listener.calls.size() > before; }, 15000);
        // After the stop no thread is left to call, and the dispatch that follows delivers what
        // was already queued, so a surplus callback is in the list by the time a test counts it.
        // Stopping here also matters for lifetime: in several tests the listener is declared after
        // the fetcher and is therefore destroyed first.
        fetcher.stop (2000);
        testsupport::dispatchPendingMessages();
        return called;
    }

    struct TextCase
    {
        const char* name;
        std::vector<Reply> replies;    // served in turn; redirects point at the next one
        const char* expectedKind;
        // For a failure this is the status as text, with "0" when no HTTP status came back.
        std::string expectedText;
    };
}

TEST (AsyncUrl, TextFetchOutcomes)
{
    const std::string fourKiB (4096, 'x');
    // The empty locations are filled in below, once the server and its port exist.
    std::vector<Reply> fiveRedirects (5, Reply::redirect ({}));
    fiveRedirects.push_back (Reply::text (200, "1.0.2"));
    std::vector<Reply> sixRedirects (6, Reply::redirect ({}));
    sixRedirects.push_back (Reply::text (200, "1.0.2"));

    // A 200 without a body counts as a failure. The zero-byte body needs its explicit length, 5 +
    // 1 + 4 = 10, because a plain literal would end at the zero, as the received text does. Of the
    // 4096 + 4 bytes in the long body only the first 4096 are kept. The byte ff cannot occur in
    // UTF-8 and arrives as the replacement character U+FFFD.
    const std::vector<TextCase> cases {
        { "version",            { Reply::text (200, "1.0.2") },                        "text",   "1.0.2" },
        { "empty body",         { Reply::text (200, "") },                             "failed", "200" },
        { "missing page",       { Reply::text (404, "no such page") },                 "failed", "404" },
        { "zero byte",          { Reply::text (200, std::string ("1.0.2\0junk", 10)) }, "text",  "1.0.2" },
        { "closed at once",     { Reply::closeImmediately() },                         "failed", "0" },
        { "five redirects",     fiveRedirects,                                         "text",   "1.0.2" },
        { "six redirects",      sixRedirects,                                          "failed", "302" },
        { "long body",          { Reply::text (200, fourKiB + "tail") },               "text",   fourKiB },
        { "broken UTF-8",       { Reply::text (200, "1.0\xff") },                      "text",   "1.0\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server;
        for (size_t i = 0; i < c.replies.size(); ++i)
        {
            auto reply = c.replies[i];
            // Reply 0 sends the client to /hop1, where reply 1 is served, and so on down the list.
            if (reply.status == 302)
                reply.location = server.address ("/hop" + std::to_string (i + 1));
            server.addReply (reply);
        }

        AsyncUrl fetcher;
        RecordingListener listener;
        fetcher.addListener (&listener);
        ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode, juce::URL (server.address ("/start"))));

        ASSERT_EQ (listener.calls.size(), 1u);
        EXPECT_EQ (listener.calls[0].kind, c.expectedKind);
        EXPECT_EQ (listener.calls[0].text, juce::String::fromUTF8 (c.expectedText.c_str()));
        EXPECT_TRUE (listener.calls[0].onMessageThread);
        // Each reply takes one connection, except the last one after six redirects: the first
        // request and five followed redirects make 6, and the sixth 302 is reported instead of
        // followed. Only that case has seven replies.
        const int expectedConnections = (int) c.replies.size() - (c.replies.size() == 7 ? 1 : 0);
        EXPECT_EQ (server.connectionsAccepted(), expectedConnections);
    }
}

TEST (AsyncUrl, SendsAGetWithTheParametersInTheQuery)
{
    LocalHttpServer server;
    server.addReply (Reply::text (200, "1.0.2"));

    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);
    // The space has to arrive as %20, and in the query of the request line, not in a request body.
    const auto url = juce::URL (server.address ("/api/version.php")).withParameter ("p", "XOV Calderwisp");
    ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode, url));

    ASSERT_EQ (server.requestLines().size(), 1u);
    EXPECT_EQ (server.requestLines()[0], "GET /api/version.php?p=XOV%20Calderwisp HTTP/1.1");
    // The status can still be read after the fetch has been stopped.
    EXPECT_EQ (fetcher.statusCode.load(), 200);
}

TEST (AsyncUrl, ListenersAreToldLastRegisteredFirstAndOnlyOnce)
{
    LocalHttpServer server;
    server.addReply (Reply::text (200, "1.0.2"));

    std::vector<std::string> order;
    // Declared before the fetcher that is given their addresses, so they outlive it.
    RecordingListener first (&order, "first"), second (&order, "second");
    AsyncUrl fetcher;
    fetcher.addListener (&first);
    fetcher.addListener (&second);
    // Adding it again must neither list it twice nor move it to the end; a move would turn the
    // order into first, second.
    fetcher.addListener (&first);   // already there
    // Waits on first because it is told last: by then second has been called as well.
    ASSERT_TRUE (fetchAndWait (fetcher, first, AsyncUrl::textMode, juce::URL (server.address ("/"))));

    EXPECT_EQ (order, (std::vector<std::string> { "second", "first" }));
}

TEST (AsyncUrl, AFailureAfterASuccessReportsTheFailure)
{
    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);

    int closedPort = 0;
    {
        // The server lives only in this block. Its end frees the port, so the second fetch meets a
        // refused connection.
        LocalHttpServer server;
        server.addReply (Reply::text (200, "1.0.2"));
        closedPort = server.port();
        ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode, juce::URL (server.address ("/"))));
    }

    const juce::URL refused ("http://127.0.0.1:" + juce::String (closedPort) + "/");
    ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode, refused));

    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[0].kind, "text");
    EXPECT_EQ (listener.calls[1].kind, "failed");
    EXPECT_EQ (listener.calls[1].text, "0");
    // The text of the earlier success must not linger in the fetcher after a failure.
    EXPECT_TRUE (fetcher.resultText.isEmpty());
}

TEST (AsyncUrl, LocalFilesAreReadWithoutAStatus)
{
    juce::TemporaryFile file;
    ASSERT_TRUE (file.getFile().replaceWithText ("1.0.7"));

    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);
    ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode, juce::URL (file.getFile())));
    // A file has no HTTP status, so a missing one reports 0, just like a connection without a
    // reply.
    ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::textMode,
                               juce::URL (file.getFile().getSiblingFile ("missing-file"))));

    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[0].kind, "text");
    EXPECT_EQ (listener.calls[0].text, "1.0.7");
    EXPECT_EQ (listener.calls[1].kind, "failed");
    EXPECT_EQ (listener.calls[1].text, "0");
}

TEST (AsyncUrl, ImageFetches)
{
    // The unequal sides and the single red pixel would show up swapped axes or a shifted picture.
    juce::Image picture (juce::Image::ARGB, 7, 3, true);
    picture.setPixelAt (2, 1, juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    // Bytes that cannot be decoded are not a failure in image mode: the listener gets a null
    // image, whose width and height are 0.
    struct ImageCase { const char* name; std::string bytes; int width, height; };
    const std::vector<ImageCase> cases {
        { "png",          std::string (static_cast<const char*> (png.getData()), png.getDataSize()), 7, 3 },
        { "four bytes",   std::string ("\x89PNG", 4), 0, 0 },
        { "no image",     std::string ("plain text, no picture"), 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server;
        server.addReply (Reply::text (200, c.bytes));
        juce::TemporaryFile file;
        ASSERT_TRUE (file.getFile().replaceWithData (c.bytes.data(), c.bytes.size()));

        // The same bytes are fetched over HTTP and from disk and must give the same result.
        for (const auto& url : { juce::URL (server.address ("/picture")), juce::URL (file.getFile()) })
        {
            AsyncUrl fetcher;
            RecordingListener listener;
            fetcher.addListener (&listener);
            ASSERT_TRUE (fetchAndWait (fetcher, listener, AsyncUrl::imageMode, url));
            ASSERT_EQ (listener.calls.size(), 1u);
            EXPECT_EQ (listener.calls[0].kind, "image");
            EXPECT_EQ (listener.calls[0].image.getWidth(), c.width);
            EXPECT_EQ (listener.calls[0].image.getHeight(), c.height);
            if (c.width > 0)
                EXPECT_EQ (listener.calls[0].image.getPixelAt (2, 1), juce::Colours::red);
        }
    }
}

TEST (AsyncUrl, ProgressIsReportedAndAnswersWhetherToGoOn)
{
    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);

    fetcher.abortRequested = false;
    // Called directly with the fetcher as its context, so no thread or server takes part. 50 of
    // 200 bytes is 0.25, and the returned true means carry on.
    EXPECT_TRUE (AsyncUrl::progressCallback (&fetcher, 50, 200));
    fetcher.abortRequested = true;
    // The abort changes only the answer: 200 / 200 = 1.0 is still passed on to the listener.
    EXPECT_FALSE (AsyncUrl::progressCallback (&fetcher, 200, 200));
    EXPECT_EQ (listener.progress, (std::vector<float> { 0.25f, 1.0f }));
}

TEST (AsyncUrl, StoppingAHungRequestEndsTheThreadByItselfAndTellsNobody)
{
    LocalHttpServer server;
    server.addReply (Reply::hang());

    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);
    ASSERT_TRUE (fetcher.startFetch (AsyncUrl::textMode, juce::URL (server.address ("/"))));
    // Waiting for the request line makes sure the stop meets a request in flight and not a thread
    // that is still starting up.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return server.requestLines().size() == 1; }));

    // A second start while the first runs is not made.
    EXPECT_FALSE (fetcher.startFetch (AsyncUrl::textMode, juce::URL (server.address ("/again"))));

    // Ended by itself (a kill would also raise an assertion), and the connection was given up.
    EXPECT_TRUE (fetcher.stop (2000));
    EXPECT_TRUE (server.waitForClientHangUp (2000));

    testsupport::dispatchPendingMessages();
    EXPECT_TRUE (listener.calls.empty());
    // A single connection shows that the refused second start sent nothing.
    EXPECT_EQ (server.connectionsAccepted(), 1);
}

TEST (AsyncUrl, StoppingWhileTheReplyWaitsForTheMessageThreadTellsNobody)
{
    LocalHttpServer server;
    server.addReply (Reply::text (200, "1.0.2"));

    AsyncUrl fetcher;
    RecordingListener listener;
    fetcher.addListener (&listener);
    ASSERT_TRUE (fetcher.startFetch (AsyncUrl::textMode, juce::URL (server.address ("/"))));

    // No messages are delivered meanwhile: the fetch can only wait for the message thread.
    ASSERT_TRUE (server.waitForServed (1));
    // The caller is the very message thread the fetch is waiting for, so stop() has to break that
    // wait; merely waiting for the thread to end would use up the time limit.
    EXPECT_TRUE (fetcher.stop (2000));

    // Gives anything queued before the stop its chance to arrive, so that an empty list proves
    // something.
    testsupport::dispatchPendingMessages();
    EXPECT_TRUE (listener.calls.empty());
}
