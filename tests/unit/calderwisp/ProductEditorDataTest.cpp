/*
 * Plays the editor's part against a processor: a tick collects the replies to earlier requests and
 * then asks for all six ids again, so a change shows up on a later tick than the one that asked.
 * The tests use this cycle to check when the filter description is sent again, how the spectrum
 * array is laid out and how malformed messages are turned away. The last one runs ticks on the
 * test thread while a second thread processes audio, and counts the allocations made there.
 */
#include "support/AllocationCounter.h"
#include "support/calderwisp/ProductHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::Product;
using P = XovCalderwispAudioProcessor;

namespace
{
    // The base class learns the rate and block size from the first call, since prepareToPlay alone
    // does not store them. A host does both, in this order.
    void prepare (Product& product, double rate)
    {
        product->setRateAndBufferSizeDetails (rate, 512);
        product->prepareToPlay (rate, 512);
    }

    /** One editor tick: read the replies, then ask for every id again; answers what changed. */
    std::map<int, juce::var> tick (P& processor)
    {
        processor.readReplies();
        std::map<int, juce::var> fresh;
        // Values are gathered before the new requests go out, so the answer holds just what
        // arrived since the previous tick.
        for (int id = 0; id < 6; ++id)
            if (processor.hasChanged (id))
                fresh[id] = processor.getCachedValue (id);

        for (int id = 0; id < 6; ++id)
            processor.requestData (id);
        return fresh;
    }
}

TEST (ProductEditorData, DescriptionArrivesOnceAfterEachChange)
{
    Product product;
    prepare (product, 44100.0);
    auto& processor = *product;

    // Its result is dropped: this tick merely places the first requests, and the next one reads
    // the answers.
    tick (processor);
    auto first = tick (processor);
    ASSERT_EQ (first.count (P::filterDescriptionData), 1u) << "after the first design";
    const auto& d = first[P::filterDescriptionData];
    ASSERT_EQ (d.size(), 6);
    EXPECT_DOUBLE_EQ ((double) d[0], 21000.0);
    // The default slope of 65 percent is the exponent 0.65, which gives 4 * 9.12, about 36.5.
    EXPECT_NEAR ((double) d[1], 4.0 * std::pow (30.0, 0.65), 1e-9);
    EXPECT_DOUBLE_EQ ((double) d[2], 0.0);         // mix at its maximum: no dry part
    EXPECT_DOUBLE_EQ ((double) d[3], 44100.0);
    EXPECT_FALSE ((bool) d[5]);

    EXPECT_EQ (tick (processor).count (P::filterDescriptionData), 0u) << "nothing changed";

    processor.setParameterFromEditor (P::mixIndex, 0.5f);
    auto afterMix = tick (processor);
    ASSERT_EQ (afterMix.count (P::filterDescriptionData), 1u) << "after a mix change";
    EXPECT_NEAR ((double) afterMix[P::filterDescriptionData][2], std::pow (10.0, -3.0), 1e-12);

    {
        // The braces give the callback lock back before the next tick starts.
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.handleControl (0, {});
    }
    EXPECT_EQ (tick (processor).count (P::filterDescriptionData), 1u) << "after the control message";

    // Flags and the gate gain.
    auto flags = tick (processor);
    EXPECT_FALSE ((bool) flags[P::monoActiveData]);
    EXPECT_FALSE ((bool) flags[P::hostBypassData]);
    EXPECT_FALSE ((bool) flags[P::bypassAllData]);
    EXPECT_TRUE (flags[P::gateGainData].isDouble());
}

TEST (ProductEditorData, SpectrumHasTheAnalysersGrid)
{
    // The number of bins is half the transform size plus one: 960 / 2 + 1 = 481 and 1920 / 2 + 1 =
    // 961.
    struct Case { double rate; int bins; int fftSize; };
    for (const Case c : { Case { 44100.0, 481, 960 }, Case { 96000.0, 961, 1920 } })
    {
        Product product;
        prepare (product, c.rate);
        product->setEditorOpen (true);
        auto& processor = *product;

        juce::var spectrum;
        // The spectrum does not follow directly from one block, so fresh noise is fed in until it
        // arrives, for at most 200 rounds with a pause of 2 ms each.
        for (int attempt = 0; attempt < 200 && spectrum.isVoid(); ++attempt)
        {
            auto noise = testsupport::makeNoise (2, 2048, 0.1, (unsigned) attempt);
            product.process (noise);
            auto fresh = tick (processor);
            if (fresh.count (P::inputSpectrumData) != 0)
                spectrum = fresh[P::inputSpectrumData];
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        ASSERT_TRUE (spectrum.isArray()) << c.rate;
        // The array holds five runs of one value per bin, and the first run is the frequencies. At
        // 44.1 kHz bin 1 is 44100 / 960 = 45.9375 Hz, and bin 480 is half the rate, 22050 Hz.
        ASSERT_EQ (spectrum.size(), 5 * c.bins) << c.rate;
        EXPECT_DOUBLE_EQ ((double) spectrum[0], 0.0);
        EXPECT_NEAR ((double) spectrum[1], c.rate / c.fftSize, 1e-9);
        EXPECT_NEAR ((double) spectrum[c.bins - 1], c.rate / 2.0, 1e-6);
    }
}

TEST (ProductEditorData, MalformedMessagesAreIgnored)
{
    Product product;
    prepare (product, 48000.0);
    auto& processor = *product;

    int tag = DataInterface::requestTag;
    // The reply overwrites the request in the same variable, as pairs of id and value. The text
    // "3" is not taken as a number, and 6 and -2 lie outside the ids 0 to 5.
    juce::var payload (juce::Array<juce::var> { 0, "3", 6, -2, 2 });
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        ASSERT_TRUE (processor.handleMessage (tag, payload));
    }
    ASSERT_EQ (payload.size(), 4);                // ids 0 and 2 answered, the rest skipped
    EXPECT_EQ ((int) payload[0], 0);
    EXPECT_EQ ((int) payload[2], 2);

    for (auto bad : { juce::var (juce::Array<juce::var> { 0 }), juce::var ("ctr0"), juce::var (juce::Array<juce::var> { 1.5, 2 }) })
    {
        int controlTag = DataInterface::controlTag;
        // handleMessage takes the payload by reference and may write to it, so it gets a variable
        // of its own.
        juce::var copy = bad;
        EXPECT_FALSE (processor.handleMessage (controlTag, copy));
    }

    EXPECT_TRUE (processor.getData (6).isVoid());
    EXPECT_TRUE (processor.getData (-1).isVoid());
}

TEST (ProductEditorDataConcurrency, EditorRequestsWhileAudioRunsAllocateNothingOnTheAudioThread)
{
    Product product;
    prepare (product, 44100.0);
    product->setEditorOpen (true);
    product->getParameterAt (P::dynamicIndex).setValue (true, 1.0);
    auto& processor = *product;

    std::atomic<bool> running { true };
    std::atomic<size_t> audioAllocations { 0 };

    std::thread audio ([&]
    {
        auto noise = testsupport::makeNoise (2, 512, 0.1, 7);
        auto block = noise;
        // Warm up outside the count: the first blocks settle the paths.
        product.process (block);

        // Created on the audio thread after the warm-up block. Its count is read before it goes
        // out of scope and passed to the test thread through the atomic.
        testsupport::ScopedAllocationCounter counter;
        while (running)
        {
            block = noise;
            product.process (block);
        }
        audioAllocations = counter.count();
    });

    int spectra = 0, descriptions = 0;
    for (int t = 0; t < 60; ++t)
    {
        auto fresh = tick (processor);
        for (auto& [id, value] : fresh)
        {
            if (id == P::inputSpectrumData)
            {
                ++spectra;
                EXPECT_EQ (value.size(), 5 * 481);
            }
            if (id == P::filterDescriptionData)
            {
                ++descriptions;
                EXPECT_EQ (value.size(), 6);
            }
            if (id == P::gateGainData)
            {
                EXPECT_GE ((double) value, 0.0);
                EXPECT_LE ((double) value, 1.0);
            }
        }
        if (t == 30)
            processor.setParameterFromEditor (P::freqIndex, 0.25f);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    running = false;
    // Joining first makes sure the thread has stored its count before it is read.
    audio.join();

    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_GT (spectra, 0);
    EXPECT_EQ (descriptions, 2);   // the first design, then the frequency change
}
