/*
 * Runs one product under parameter writes and editor toggling from a second thread while the test
 * thread feeds it audio, with a third thread processing another instance. Some of the random
 * writes set bypass-all through that other instance. Both helper threads loop until the shared
 * stop flag is set, so it must be set before they are joined.
 */
#include "support/ProductHarness.h"

#include <gtest/gtest.h>

#include <atomic>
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
        // The fixed seed repeats the sequence of actions, though not their timing against the
        // audio.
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
        // A fresh copy keeps a planted NaN out of the next round's input.
        auto block = noise;
        if (i % 50 == 7)
            block[1][100] = std::numeric_limits<double>::quiet_NaN();

        product.process (block, 256);

        for (auto& channel : block)
            for (double x : channel)
                ASSERT_TRUE (std::isfinite (x));
    }

    // The joins come before the last editor call, so by then no other thread uses either instance.
    stop = true;
    changer.join();
    otherAudio.join();
    product->setEditorOpen (false);
}
