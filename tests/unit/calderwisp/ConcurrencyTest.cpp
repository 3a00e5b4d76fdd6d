#include "support/calderwisp/ProductHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using testsupport::Product;
using Index = XovCalderwispAudioProcessor::ParameterIndex;

// Meant for the ThreadSanitizer build as much as for the plain one: every access that crosses
// threads here must be an atomic or happen under the lock that guards it.
TEST (Concurrency, RandomParameterChangesWhileAnotherThreadProcesses)
{
    Product product, other;
    product.set (Index::dynamicIndex, 1.0);
    product->setEditorOpen (true);
    product->prepareToPlay (48000.0, 256);
    other->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };

    std::thread changer ([&]
    {
        std::mt19937 random (17);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        while (! stop.load())
        {
            const int index = (int) (random() % XovCalderwispAudioProcessor::numParameters);
            const float value = unit (random);

            switch (random() % 4)
            {
                case 0:  product->getParameters()[index]->setValue (value); break;   // host automation
                case 1:  product->setParameterFromEditor (index, value); break;      // a control
                case 2:  other->setParameterFromEditor (Index::bypassAllIndex, value); break;
                default: product->setEditorOpen (value > 0.5f); break;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    std::thread otherAudio ([&]
    {
        auto block = testsupport::makeNoise (2, 256, 0.3, 2);
        while (! stop.load())
            other.process (block, 256);
    });

    auto noise = testsupport::makeNoise (2, 256, 0.5, 3);
    for (int i = 0; i < 2 * 48000 / 256; ++i)
    {
        auto block = noise;
        if (i % 50 == 7)
            block[1][100] = std::numeric_limits<double>::quiet_NaN();

        product.process (block, 256);

        for (auto& channel : block)
            for (double x : channel)
                ASSERT_TRUE (std::isfinite (x));
    }

    stop = true;
    changer.join();
    otherAudio.join();
    product->setEditorOpen (false);
}

TEST (Concurrency, PreparationWaitsForTheProcessingLock)
{
    Product product;
    product->prepareToPlay (44100.0, 512);

    std::atomic<bool> done { false };
    std::thread preparer;

    {
        // The message thread holds the lock for a redesign while the host prepares.
        const juce::ScopedLock sl (product->getCallbackLock());
        preparer = std::thread ([&] { product->prepareToPlay (96000.0, 512); done = true; });

        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_FALSE (done.load());
        EXPECT_EQ (product->getFilterEngine().getStereoPath().getBlockSize(), 256u);
    }

    preparer.join();
    EXPECT_TRUE (done.load());
    EXPECT_EQ (product->getFilterEngine().getStereoPath().getBlockSize(), 480u);
}

TEST (Concurrency, ADyingInstanceNeverKeepsBypassAllOn)
{
    // Instances with "bypassAll" on are made and destroyed while another thread keeps
    // recomputing the flag. Once a dying instance has taken its vote back (the flag went off),
    // no recompute may find it in the live set any more, or it would turn the flag on again
    // and leave every instance bypassed.
    std::atomic<bool> stop { false };
    std::atomic<KestruneAudioProcessor*> dyingInstance { nullptr };
    std::atomic<int> countedAfterLeaving { 0 };
    Product observer;

    std::thread recomputer ([&]
    {
        while (! stop.load())
        {
            {
                const juce::ScopedLock sl (observer->getCallbackLock());
                observer->parameterChanged (Index::bypassAllIndex);
            }

            if (auto* dying = dyingInstance.load())
            {
                // Looked at again under the lock: the next instance may be built at the same
                // address, and only joins the set after the pointer was cleared.
                const juce::ScopedLock sl (KestruneAudioProcessor::getLiveProcessorsLock());
                if (dyingInstance.load() == dying
                    && ! XovCalderwispAudioProcessor::isGlobalBypassAllActive()
                    && KestruneAudioProcessor::getLiveProcessors().count (dying) != 0)
                    ++countedAfterLeaving;
            }
        }
    });

    for (int i = 0; i < 60; ++i)
    {
        {
            Product dying;
            dying.set (Index::bypassAllIndex, 1.0);
            {
                const juce::ScopedLock sl (dying->getCallbackLock());
                dying->parameterChanged (Index::bypassAllIndex);
            }
            EXPECT_TRUE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());
            dyingInstance = dying.get();
        }
        dyingInstance = nullptr;

        // Gone, and nobody else has it on: whatever the other thread computed since, it is off.
        if (XovCalderwispAudioProcessor::isGlobalBypassAllActive())
        {
            ADD_FAILURE() << "bypass-all stayed on after instance " << i << " went";
            break;
        }
    }

    stop = true;
    recomputer.join();
    EXPECT_EQ (countedAfterLeaving.load(), 0);
    EXPECT_FALSE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());
}
