// The processor side of the REAPER link, driven through the REAPER-like host callback the way
// JUCE's VST 2 entry hands it over. The plug-in's API table is process-wide and filled once;
// CTest runs every test in a fresh process.

#include "kestrune/core/KestruneAudioPlayHead.h"
#include "support/kestrune/RecordingProcessor.h"

#include "ReaperLikeHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::RecordingProcessor;
using vsthost::ReaperLikeHost;
using Call = ReaperLikeHost::Call;

namespace
{
    const juce::String title (testsupport::TestProduct::title);

    juce::String named (const juce::String& name, int number)
    {
        return title + " \"" + name + "\" (" + juce::String (number) + ")";
    }

    /** Hands the processor the host callback as JUCE's entry does: a forwarder that adds the
        effect record, which the REAPER-like host does not need. */
    void connect (KestruneAudioProcessor& processor, ReaperLikeHost& host, ReaperLikeHost::Placement placement = {})
    {
        auto callback = host.callback (std::move (placement));
        processor.handleVstHostCallbackAvailable ([callback] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt)
        {
            return (juce::pointer_sized_int) callback (opcode, index, (intptr_t) value, ptr, opt);
        });
    }

    void prepare (KestruneAudioProcessor& processor, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);
    }

    KestruneAudioProcessor::KestruneAudioPlayHead& playHeadOf (KestruneAudioProcessor& processor)
    {
        auto* wrapper = dynamic_cast<KestruneAudioProcessor::KestruneAudioPlayHead*> (processor.getPlayHead());
        EXPECT_NE (wrapper, nullptr);
        return *wrapper;
    }

    class ReaperLink : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! ReaperLikeHost::everyLookupInProcessResolved())
                GTEST_SKIP() << "an earlier test in this process left REAPER functions unresolved";
        }

        ReaperLikeHost host;
    };

    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };
}

TEST_F (ReaperLink, InstanceIsNamedAfterItsTakeOrTrack)
{
    using Placement = ReaperLikeHost::Placement;

    struct Case { const char* what; Placement placement; juce::String expected; };
    const Case cases[] = {
        { "track",                      ReaperLikeHost::onTrack ("Vocals"),                 named ("Vocals", 1) },
        { "take before track",          ReaperLikeHost::onTake ("Lead", "Vocals"),          named ("Lead", 1) },
        { "unnamed take",               ReaperLikeHost::onTake ("", "Vocals"),              named ("Vocals", 1) },
        { "8-bit name",                 ReaperLikeHost::onTrack ("Caf\xe9"),                named (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), 1) },
        { "unnamed track",              ReaperLikeHost::onTrack (""),                       title + " (1)" },
        { "no track, no take",          Placement { std::nullopt, std::nullopt, true },     title + " (1)" },
        { "track name request fails",   Placement { "Vocals", std::nullopt, false },        title + " (1)" },
    };

    for (const auto& c : cases)
    {
        RecordingProcessor processor;
        connect (processor, host, c.placement);
        ASSERT_NE (processor.getReaperLink(), nullptr);

        prepare (processor);
        EXPECT_EQ (processor.getInstanceName(), c.expected) << c.what;
        EXPECT_EQ (processor.hasAutomaticName(), c.expected == title + " (1)") << c.what;
    }
}

TEST_F (ReaperLink, NamesTakeTheNextFreeNumberAndApplyOnce)
{
    RecordingProcessor first, second, userNamed;
    connect (first, host, ReaperLikeHost::onTrack ("Vocals"));
    connect (second, host, ReaperLikeHost::onTrack ("Vocals"));
    connect (userNamed, host, ReaperLikeHost::onTrack ("Vocals"));

    prepare (first);
    prepare (second);
    EXPECT_EQ (first.getInstanceName(), named ("Vocals", 1));
    EXPECT_EQ (second.getInstanceName(), named ("Vocals", 2));

    // Once named, the instance no longer asks: a later track rename cannot reach it.
    host.clearCalls();
    prepare (first);
    EXPECT_TRUE (host.getCalls().empty());

    userNamed.setInstanceName ("Bus Compressor", false);
    prepare (userNamed);
    EXPECT_EQ (userNamed.getInstanceName(), "Bus Compressor");
    EXPECT_TRUE (host.getCalls().empty());
}

TEST_F (ReaperLink, LongTrackNameIsReadWithinItsBuffer)
{
    // The host fills all 2048 bytes and leaves no terminator.
    RecordingProcessor processor;
    connect (processor, host, ReaperLikeHost::onTrack (std::string (3000, 'x')));
    prepare (processor);
    EXPECT_EQ (processor.getInstanceName(), named (juce::String::repeatedString ("x", 2048), 1));
}

TEST_F (ReaperLink, TransportReachesReapersFunctions)
{
    RecordingProcessor processor;
    connect (processor, host);
    processor.setPlayHead (nullptr);
    auto& playHead = playHeadOf (processor);
    host.clearCalls();

    EXPECT_TRUE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportPlay (false);
    playHead.transportRecord (true);
    playHead.transportRecord (false);
    playHead.transportRewind();
    playHead.transportSetPosition (12.5);

    const std::vector<Call> expected = {
        { "OnPlayButton", "" }, { "OnStopButton", "" }, { "CSurf_OnRecord", "" }, { "CSurf_OnStop", "" },
        { "CSurf_GoStart", "" }, { "SetEditCurPos", "12.5, true, true" },
    };
    EXPECT_EQ (host.getCalls(), expected);
}

TEST_F (ReaperLink, OutsideReaperNothingIsLinked)
{
    host.productString = "Kestrune Test Host";
    RecordingProcessor processor;
    connect (processor, host, ReaperLikeHost::onTrack ("Vocals"));
    processor.setPlayHead (nullptr);
    prepare (processor);

    EXPECT_EQ (processor.getReaperLink(), nullptr);
    EXPECT_FALSE (processor.hostAudioIsRunning);
    EXPECT_EQ (processor.getInstanceName(), title + " (1)");

    auto& playHead = playHeadOf (processor);
    EXPECT_FALSE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportRecord (true);
    playHead.transportRewind();
    playHead.transportSetPosition (3.0);

    EXPECT_EQ (host.countLookups(), 0);
    EXPECT_TRUE (host.getCalls().empty());
}

TEST_F (ReaperLink, AudioEngineStateDrivesTheDispatchBudget)
{
    RecordingProcessor processor (RecordingProcessor::plainParameters (40));
    connect (processor, host);
    prepare (processor, 512);

    struct Case { bool running; size_t expected; };
    for (const auto c : { Case { false, 40 }, Case { true, 16 } })
    {
        host.audioRunning = c.running;
        processor.changed.clear();
        processor.markAllDirty();

        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.dispatchParameterChanges();
        EXPECT_EQ (processor.changed.size(), c.expected) << c.running;
    }

    EXPECT_GT (host.countAudioIsRunningCalls(), 0);
}

//==============================================================================
TEST (PlayHeadWrapper, ForwardsTheHostsPosition)
{
    RecordingProcessor processor;

    processor.setPlayHead (nullptr);
    ASSERT_NE (processor.getPlayHead(), nullptr);
    EXPECT_FALSE (processor.getPlayHead()->getPosition().hasValue());

    FixedPlayHead host;
    host.info.setBpm (97.5);
    host.info.setTimeInSamples (4410);
    host.info.setTimeInSeconds (0.1);
    host.info.setIsPlaying (true);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });

    processor.setPlayHead (&host);
    const auto position = processor.getPlayHead()->getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 97.5);
    EXPECT_EQ (*position->getTimeInSamples(), 4410);
    EXPECT_EQ (*position->getTimeInSeconds(), 0.1);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (position->getTimeSignature()->numerator, 7);
    EXPECT_FALSE (position->getPpqPosition().hasValue());
}

TEST (PlayHeadWrapper, ReplacedWrapperStaysUsable)
{
    RecordingProcessor processor;
    FixedPlayHead first, second;
    first.info.setBpm (100.0);
    second.info.setBpm (140.0);

    processor.setPlayHead (&first);
    auto* old = processor.getPlayHead();

    // The same host play head again keeps the wrapper: nothing is made on a repeated hand-over.
    processor.setPlayHead (&first);
    EXPECT_EQ (processor.getPlayHead(), old);

    // An audio thread that fetched the old wrapper just before the exchange can still use it.
    processor.setPlayHead (&second);
    EXPECT_NE (processor.getPlayHead(), old);
    EXPECT_EQ (*processor.getPlayHead()->getPosition()->getBpm(), 140.0);
    EXPECT_EQ (*old->getPosition()->getBpm(), 100.0);
}

TEST (PlayHeadWrapperConcurrency, ReplacingWhileTheAudioThreadReadsThePosition)
{
    RecordingProcessor processor;
    FixedPlayHead first, second;
    first.info.setBpm (100.0);
    second.info.setBpm (140.0);
    processor.setPlayHead (&first);

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::thread audio ([&]
    {
        while (! done.load())
        {
            if (auto* playHead = processor.getPlayHead())
                if (auto position = playHead->getPosition())
                    EXPECT_TRUE (*position->getBpm() == 100.0 || *position->getBpm() == 140.0);

            ++reads;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        processor.setPlayHead ((i % 2) == 0 ? &second : &first);
        while (reads.load() < i)
            std::this_thread::yield();
    }

    done = true;
    audio.join();
}
