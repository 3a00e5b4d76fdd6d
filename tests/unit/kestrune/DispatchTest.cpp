/*
 * Drives parameter changes through a recording test processor and checks how many are handed over,
 * in what order, and which dirty flags remain. A test marks parameters dirty, holds the callback
 * lock as the audio thread would, dispatches, and reads the indices gathered in changed. The
 * editor tests enter through setParameterFromEditor instead, with a listener noting what the host
 * is told. Preparation and block size decide how much one dispatch hands over.
 */
#include "support/kestrune/RecordingProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <xmmintrin.h>

using testsupport::RecordingProcessor;
using testsupport::TestProduct;

namespace
{
    // The first call stores the rate and block size in the base class, which prepareToPlay does
    // not do, so it has to come first for getBlockSize to be right during preparation.
    void prepare (RecordingProcessor& processor, int blockSize)
    {
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);
    }

    struct ListenerLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override    { displayUpdates.push_back (details); }
        // Begin and end share one list through their sign. Adding 1 keeps index 0 usable, which
        // has no sign of its own: index 5 gives 6 and then -6.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override   { gestures.push_back (index + 1); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override     { gestures.push_back (-(index + 1)); }

        std::vector<std::pair<int, float>> changes;
        std::vector<ChangeDetails> displayUpdates;
        std::vector<int> gestures;
    };
}

TEST (Dispatch, BudgetFollowsTheHostBlockSize)
{
    struct Case { int blockSize; bool prepared; size_t expected; };
    const Case cases[] = {
        { 512, true, 16 },     // one parameter per 32 samples of the block
        { 16, true, 40 },      // blocks shorter than 32: everything at once
        { 0, false, 40 },      // before the first preparation: everything
        { 512, false, 40 },    // released: the audio thread is not running
    };

    for (const auto& c : cases)
    {
        RecordingProcessor processor (RecordingProcessor::plainParameters (40));
        if (c.blockSize > 0)
            prepare (processor, c.blockSize);
        if (! c.prepared)
            processor.releaseResources();

        // With all 40 dirty, the size of changed is the budget itself: 512 / 32 = 16, while 16 /
        // 32 gives 0 and falls under the rule for short blocks.
        processor.markAllDirty();
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.dispatchParameterChanges();
        EXPECT_EQ (processor.changed.size(), c.expected) << c.blockSize;
    }
}

TEST (Dispatch, HostAudioEngineStoppedHandsEverythingOver)
{
    RecordingProcessor processor (RecordingProcessor::plainParameters (40));
    prepare (processor, 512);
    // A 512 block would give 16 of the 40 while audio runs. With the host engine stopped there is
    // no next block to bring the other 24.
    processor.hostAudioIsRunning = [] { return false; };
    processor.markAllDirty();

    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.dispatchParameterChanges();
    EXPECT_EQ (processor.changed.size(), 40u);
}

TEST (Dispatch, ReactionsMarkingLowerIndicesAreHandedOverByLaterPasses)
{
    RecordingProcessor processor (RecordingProcessor::plainParameters (10));
    // A block below 32 samples lifts the budget, so what ends this dispatch is the number of
    // passes.
    prepare (processor, 16);

    // 9 marks 6, 6 marks 3, 3 marks 1: the fourth generation waits for the next dispatch.
    processor.reaction = [&processor] (int index)
    {
        const int next = index == 9 ? 6 : index == 6 ? 3 : index == 3 ? 1 : index == 1 ? 0 : -1;
        if (next >= 0)
            processor.getParams()[next]->markDirty (Parameter::dirtyDsp);
    };

    processor.getParams()[9]->markDirty (Parameter::dirtyDsp);
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.dispatchParameterChanges();

    EXPECT_EQ (processor.changed, (std::vector<int> { 9, 6, 3 }));
    // Each mark lies below the index being handled, where the ascending pass has already been: 9,
    // 6 and 3 use up three passes. Parameter 1 is marked in the third and keeps its flag.
    EXPECT_TRUE (processor.getParams()[1]->isDirty (Parameter::dirtyDsp));
}

TEST (Dispatch, ChangeDuringTheReactionStaysDirty)
{
    RecordingProcessor processor (RecordingProcessor::plainParameters (3));
    prepare (processor, 16);
    processor.reaction = [&processor] (int index)
    {
        // The index is in changed before the reaction runs, so size 1 means the first hand-over.
        // The flag survives only if the dispatch clears it before the reaction; clearing it
        // afterwards would lose the 0.75.
        if (processor.changed.size() == 1)
            processor.getParams()[index]->setValue (false, 0.75);
    };

    processor.getParams()[1]->setValue (false, 0.5);
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.dispatchParameterChangesInBlock (32);   // looks at parameter 1
    }
    EXPECT_EQ (processor.changed, (std::vector<int> { 1 }));
    EXPECT_TRUE (processor.getParams()[1]->isDirty (Parameter::dirtyDsp));
}

TEST (Dispatch, PerChunkDispatchVisitsOneParameterInTurnAndWraps)
{
    RecordingProcessor processor (RecordingProcessor::plainParameters (11));
    prepare (processor, 512);
    processor.markAllDirty();

    const juce::ScopedLock sl (processor.getCallbackLock());
    // The counter moves on before it is reduced to an index: the first chunk visits 1, the
    // eleventh 11 % 11 = 0.
    for (int chunk = 0; chunk < 11; ++chunk)
        processor.dispatchParameterChangesInBlock (32);

    EXPECT_EQ (processor.changed, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0 }));

    processor.changed.clear();
    processor.markAllDirty();
    // This start is a multiple of 11, so plain counting would go on to parameter 1. Visiting
    // parameter 0 shows that the counter itself was restarted.
    processor.setDispatchCounter (999999990);
    processor.dispatchParameterChangesInBlock (32);
    EXPECT_EQ (processor.getDispatchCounter(), 0);
    EXPECT_EQ (processor.changed, (std::vector<int> { 0 }));
}

TEST (Dispatch, FlushToZeroIsScopedToTheDispatch)
{
    const unsigned before = _mm_getcsr();
    // The register belongs to the thread. Clearing both bits first makes a dispatch that leaves
    // one set show up below; the saved value is put back for later tests.
    _mm_setcsr (before & ~0x8040u);

    RecordingProcessor processor (RecordingProcessor::plainParameters (2));
    processor.markAllDirty();
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.dispatchParameterChanges();
    }

    EXPECT_EQ (_mm_getcsr() & 0x8040u, 0u);
    _mm_setcsr (before);
}

TEST (EditorWritePath, SetsTheValueDispatchesAndTellsTheHost)
{
    RecordingProcessor processor;
    prepare (processor, 512);
    processor.clearAllDirty();
    ListenerLog log;
    processor.addListener (&log);

    processor.setParameterFromEditor (TestProduct::levelIndex, 0.25f);
    auto& level = processor.getParameterAt (TestProduct::levelIndex);

    EXPECT_DOUBLE_EQ (level.getValue(), 25.0);
    EXPECT_EQ (processor.changed, (std::vector<int> { TestProduct::levelIndex }));
    EXPECT_FALSE (level.isDirty (Parameter::dirtyHost));
    EXPECT_FALSE (level.isDirty (Parameter::dirtyDsp));
    EXPECT_TRUE (level.isDirty (Parameter::dirtyEditor));
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (log.changes[0].first, TestProduct::levelIndex);
    EXPECT_FLOAT_EQ (log.changes[0].second, 0.25f);

    // Out of range: nothing.
    processor.setParameterFromEditor (-1, 0.5f);
    processor.setParameterFromEditor (TestProduct::numParameters, 0.5f);
    EXPECT_EQ (log.changes.size(), 1u);

    processor.removeListener (&log);
}

TEST (EditorWritePathConcurrency, BusyProcessingLockLeavesTheChangeForTheAudioThread)
{
    RecordingProcessor processor;
    prepare (processor, 512);

    juce::WaitableEvent locked, release;
    // The lock is re-entrant, so holding it on the test's own thread would not keep the editor
    // call out. The first event makes sure it is held before the write begins.
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        locked.signal();
        release.wait (5000);
    });

    locked.wait (5000);
    processor.setParameterFromEditor (TestProduct::toneIndex, 0.5f);
    EXPECT_TRUE (processor.changed.empty());
    release.signal();
    audio.join();

    EXPECT_TRUE (processor.getParameterAt (TestProduct::toneIndex).isDirty (Parameter::dirtyDsp));
}

TEST (EditorWritePath, GesturesSyncAndFlushReachTheHost)
{
    RecordingProcessor processor;
    processor.clearAllDirty();
    ListenerLog log;
    processor.addListener (&log);

    processor.beginParameterGesture (5);
    processor.endParameterGesture (5);
    processor.beginParameterGesture (42);
    EXPECT_EQ (log.gestures, (std::vector<int> { 6, -6 }));

    processor.getParameterAt (2).setValue (false, 1.0);
    processor.getParameterAt (5).setValue (false, 1.0);
    // setValue on the parameter itself tells the listener nothing. The sync reports both in index
    // order and clears their host flags, so the second one is silent.
    processor.syncHostParameters();
    ASSERT_EQ (log.changes.size(), 2u);
    EXPECT_EQ (log.changes[0].first, 2);
    EXPECT_EQ (log.changes[1].first, 5);
    processor.syncHostParameters();
    EXPECT_EQ (log.changes.size(), 2u);

    processor.flushChangesToHost();
    ASSERT_EQ (log.displayUpdates.size(), 1u);
    EXPECT_FALSE (log.displayUpdates[0].latencyChanged);
    EXPECT_TRUE (log.displayUpdates[0].parameterInfoChanged);

    processor.removeListener (&log);
}
