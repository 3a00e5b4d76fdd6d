/*
 * Exercises the exchange of numbered data between an editor and an audio thread that share one
 * lock. The editor calls requestData() and then readReplies(), which captures the data itself if
 * the lock is free, lets the lock's holder do it through serveWaitingEditor(), or falls back to
 * waiting for the lock. FakeData and a few local types supply the answers, and real threads play
 * the audio side. Other tests cover the message form, where a tag and a payload carry requests,
 * replies and controls, and replies from a remote channel.
 */
#include "kestrune/core/DataInterface.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    /** Answers id i with i * 10 (void for odd ids while `oddVoid`), counting the calls. */
    class FakeData : public DataInterface
    {
    public:
        // The 6 limits the ids to 0..5, which is why the tests treat 17, 77 and 99 as out of
        // range.
        explicit FakeData (juce::CriticalSection& lock) : DataInterface (lock, 6) {}

        // Runs on whichever thread serves the request. The vectors have no lock of their own, so
        // these calls rely on the shared lock for not overlapping.
        bool captureData (int id) override
        {
            captures.push_back (id);
            captureThreads.push_back (std::this_thread::get_id());

            // A capture that takes the audio thread longer than the editor waits for it.
            if (slowOnOtherThreads && std::this_thread::get_id() != editorThread)
                std::this_thread::sleep_for (std::chrono::milliseconds (30));

            return ! (oddVoid && id % 2 == 1);
        }

        // 1 ms is far shorter than the 30 ms a slow capture sleeps, so the editor's wait ends
        // before the service does.
        void waitOnlyBrieflyForTheServiceToFinish()     { serviceDoneTimeoutMs = 1; }

        juce::var buildData (int id) override { return id * 10; }
        void handleControl (int id, const juce::var& value) override { controls.push_back ({ id, value }); }

        bool oddVoid = false;
        bool slowOnOtherThreads = false;
        const std::thread::id editorThread = std::this_thread::get_id();
        std::vector<int> captures;
        std::vector<std::thread::id> captureThreads;
        std::vector<std::pair<int, juce::var>> controls;
    };
}

TEST (DataInterface, FreeLockServesPendingIdsInOrder)
{
    juce::CriticalSection lock;
    FakeData data (lock);
    data.oddVoid = true;

    data.readReplies();                    // nothing pending: nothing asked
    EXPECT_TRUE (data.captures.empty());

    for (int id : { 4, 1, 2 })
        data.requestData (id);
    data.requestData (17);                 // out of range: ignored
    data.readReplies();

    // Ids are served in ascending order, not in the order 4, 1, 2 in which they were requested.
    EXPECT_EQ (data.captures, (std::vector<int> { 1, 2, 4 }));
    EXPECT_TRUE (data.hasChanged (2));
    EXPECT_TRUE (data.hasChanged (4));
    EXPECT_FALSE (data.hasChanged (1));    // void answer: no bit, cache unchanged
    EXPECT_TRUE (data.getCachedValue (1).isVoid());
    EXPECT_EQ ((int) data.getCachedValue (4), 40);

    data.readReplies();                    // served once only
    EXPECT_EQ (data.captures.size(), 3u);
}

TEST (DataInterfaceConcurrency, BusyLockIsServedByTheAudioThreadBetweenChunks)
{
    juce::CriticalSection lock;
    FakeData data (lock);
    std::atomic<bool> running { true }, started { false };
    std::thread::id audioThreadId;

    // Holds the lock for 16 chunks of at least 100 microseconds, about 1.6 ms, and lets go just
    // briefly between blocks. The editor therefore usually finds it taken and depends on being
    // served.
    std::thread audio ([&]
    {
        audioThreadId = std::this_thread::get_id();
        while (running)
        {
            const juce::ScopedLock sl (lock);     // one block
            started = true;
            for (int chunk = 0; chunk < 16; ++chunk)
            {
                data.serveWaitingEditor();
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        }
    });

    while (! started)
        std::this_thread::yield();

    for (int tick = 0; tick < 20; ++tick)
    {
        data.requestData (3);
        data.readReplies();
        ASSERT_TRUE (data.hasChanged (3)) << tick;
        EXPECT_EQ ((int) data.getCachedValue (3), 30);
    }

    running = false;
    audio.join();

    // The editor never took the lock itself while the audio thread was serving in time.
    const auto byAudio = std::count (data.captureThreads.begin(), data.captureThreads.end(), audioThreadId);
    // Asks for at least one capture on the audio thread, not all of them, because the editor may
    // hit the short gap in which the lock is free.
    EXPECT_GT (byAudio, 0);
}

TEST (DataInterfaceConcurrency, EditorFallsBackToTheBlockingLockWhenTheAudioThreadDoesNotServe)
{
    juce::CriticalSection lock;
    FakeData data (lock);

    std::thread holder ([&]
    {
        const juce::ScopedLock sl (lock);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    });
    // Gives the holder time to take the lock first. The holder then keeps it without serving, so
    // the editor has to wait it out.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));

    data.requestData (0);
    data.readReplies();
    holder.join();

    EXPECT_TRUE (data.hasChanged (0));
    EXPECT_EQ (data.captureThreads.back(), std::this_thread::get_id());
}

TEST (DataInterfaceConcurrency, LateSignalDoesNotCountAsServiceForTheNextWait)
{
    juce::CriticalSection lock;
    FakeData data (lock);
    data.slowOnOtherThreads = true;
    data.waitOnlyBrieflyForTheServiceToFinish();

    std::atomic<bool> running { true }, started { false };
    std::thread audio ([&]
    {
        while (running)
        {
            const juce::ScopedLock sl (lock);
            started = true;
            for (int chunk = 0; chunk < 16; ++chunk)
            {
                data.serveWaitingEditor();
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        }
    });

    while (! started)
        std::this_thread::yield();

    // Each wait gives up on the slow service and takes the lock instead; the service's
    // finishing signal comes after the wait ended. The next wait must not take that signal for
    // its own service, or it would return while the audio thread is still capturing.
    for (int id : { 5, 4, 3, 2 })
    {
        data.requestData (id);
        data.readReplies();
        EXPECT_TRUE (data.hasChanged (id)) << id;
        EXPECT_EQ ((int) data.getCachedValue (id), id * 10) << id;
    }

    running = false;
    audio.join();
}

TEST (DataInterfaceConcurrency, ServingOnTheAudioThreadAllocatesNothing)
{
    juce::CriticalSection lock;

    struct Storage : DataInterface
    {
        // The buffer gets its size here, before the audio thread starts, so capturing just changes
        // existing elements. The array of 5000 values is allocated in buildData().
        explicit Storage (juce::CriticalSection& l) : DataInterface (l, 6) { scratch.resize (5000); }
        bool captureData (int) override { for (auto& x : scratch) x += 1.0; return true; }
        juce::var buildData (int) override { juce::Array<juce::var> a; for (auto x : scratch) a.add (x); return a; }
        std::vector<double> scratch;
    } data (lock);

    std::atomic<size_t> audioAllocations { 0 };
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        testsupport::ScopedAllocationCounter counter;
        while (running)
        {
            const juce::ScopedLock sl (lock);
            for (int chunk = 0; chunk < 16; ++chunk)
                data.serveWaitingEditor();
        }
        audioAllocations = counter.count();
    });

    for (int tick = 0; tick < 10; ++tick)
    {
        data.requestData (3);
        data.readReplies();
    }

    running = false;
    audio.join();
    EXPECT_EQ (audioAllocations.load(), 0u);
    ASSERT_TRUE (data.getCachedValue (3).isArray());
    EXPECT_EQ (data.getCachedValue (3).size(), 5000);
}

TEST (DataInterface, MessagesAreAnsweredAndMalformedOnesRefused)
{
    juce::CriticalSection lock;
    FakeData data (lock);

    int tag = DataInterface::requestTag;
    // The text is no id, and 99 and -1 are out of range, so they are skipped and the rest is still
    // answered. The reply is a flat list of id and value pairs.
    juce::var payload (juce::Array<juce::var> { 3, "text", 4, 99, -1 });
    ASSERT_TRUE (data.handleMessage (tag, payload));
    EXPECT_EQ (tag, DataInterface::replyTag);
    EXPECT_EQ (payload, juce::var (juce::Array<juce::var> { 3, 30, 4, 40 }));

    struct Case { int tag; juce::var payload; };
    // A control needs exactly an id and a value, with the id as a number; a request needs a list;
    // an unknown tag is refused whatever it carries.
    const Case refused[] = {
        { DataInterface::controlTag, juce::Array<juce::var> { 0, 1, 2 } },
        { DataInterface::controlTag, juce::Array<juce::var> { "0", 1 } },
        { DataInterface::controlTag, juce::var (5) },
        { DataInterface::requestTag, juce::var ("3") },
        { 0x12345678, juce::Array<juce::var> { 1 } },
    };
    for (const auto& c : refused)
    {
        int t = c.tag;
        juce::var p = c.payload;
        EXPECT_FALSE (data.handleMessage (t, p));
        EXPECT_EQ (t, c.tag);
    }
    EXPECT_TRUE (data.controls.empty());

    tag = DataInterface::controlTag;
    payload = juce::Array<juce::var> { 0, "x" };
    EXPECT_TRUE (data.handleMessage (tag, payload));
    // A control has no answer, so tag and payload come back emptied.
    EXPECT_EQ (tag, 0);
    EXPECT_TRUE (payload.isVoid());
    ASSERT_EQ (data.controls.size(), 1u);
    EXPECT_EQ (data.controls[0].first, 0);
}

TEST (DataInterface, RepliesFromAPeerFillOnlyPendingValidIds)
{
    juce::CriticalSection lock;
    FakeData data (lock);

    struct Peer : RemoteDataChannel
    {
        bool send (int, const juce::var&) override { return true; }
        bool receive (int& tag, juce::var& payload) override { tag = DataInterface::replyTag; payload = reply; return true; }
        juce::var reply;
    } peer;

    // Read as pairs: 1 with 11, 2 with 22, 77 with 5, "x" with 1, and 3 with a void value. The
    // first pair alone is requested, in range and not void.
    peer.reply = juce::Array<juce::var> { 1, 11, 2, 22, 77, 5, "x", 1, 3, juce::var() };
    data.setReplyChannel (&peer);
    data.requestData (1);
    data.requestData (3);
    data.readReplies();

    EXPECT_TRUE (data.hasChanged (1));
    EXPECT_EQ ((int) data.getCachedValue (1), 11);
    EXPECT_FALSE (data.hasChanged (2));    // not asked for
    EXPECT_FALSE (data.hasChanged (3));    // void reply
    // The peer is declared after the data object and destroyed before it, so the pointer is taken
    // back first.
    data.setReplyChannel (nullptr);
}
