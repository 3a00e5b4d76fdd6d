#include "support/host/PluginFixture.h"

#include <cmath>
#include <random>

using testsupport::PluginTest;

namespace
{
    constexpr int blockSize = 512;

    /** One block straight through the effect's process entry, as a host calls it whatever state
        the instance is in (the test host's own helpers resume first). The outputs start as
        garbage, so a call that leaves them alone shows. */
    template <typename Sample>
    std::vector<std::vector<Sample>> rawBlock (vsthost::Instance& instance, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        std::vector<std::vector<Sample>> in (2, std::vector<Sample> (blockSize)), out (2, std::vector<Sample> (blockSize, (Sample) 9));
        for (auto& channel : in)
            for (auto& x : channel)
                x = (Sample) uniform (random);

        Sample* inputs[] = { in[0].data(), in[1].data() };
        Sample* outputs[] = { out[0].data(), out[1].data() };
        auto* effect = instance.getEffect();

        if constexpr (std::is_same_v<Sample, double>)
            effect->processDoubleReplacing (effect, inputs, outputs, blockSize);
        else
            effect->processReplacing (effect, inputs, outputs, blockSize);

        return out;
    }

    template <typename Sample>
    bool isSilent (const std::vector<std::vector<Sample>>& block)
    {
        for (const auto& channel : block)
            for (auto x : channel)
                if (x != 0)
                    return false;
        return true;
    }

    template <typename Sample>
    void expectProcessing (vsthost::Instance& instance, vsthost::Instance& reference, unsigned firstSeed, const char* what)
    {
        // Blocks of noise: the output, once past the latency, is neither silent nor garbage, and
        // exactly what an instance that was resumed as it should be gives.
        bool heard = false;
        for (unsigned seed = firstSeed; seed < firstSeed + 12; ++seed)
        {
            const auto out = rawBlock<Sample> (instance, seed);
            const auto expected = rawBlock<Sample> (reference, seed);
            ASSERT_EQ (out, expected) << what << ", block " << seed - firstSeed;
            heard = heard || ! isSilent (out);
            for (const auto& channel : out)
                for (auto x : channel)
                    ASSERT_TRUE (std::isfinite ((double) x) && std::abs ((double) x) < 2.0) << what;
        }
        EXPECT_TRUE (heard) << what;
    }

    template <typename Sample>
    void suspendedCallsGiveSilence (std::unique_ptr<vsthost::Instance> instance, std::unique_ptr<vsthost::Instance> reference,
                                    const char* what)
    {
        const bool useDouble = std::is_same_v<Sample, double>;
        instance->setProcessPrecision (useDouble);
        reference->setProcessPrecision (useDouble);
        expectProcessing<Sample> (*instance, *reference, 1, what);

        // Suspended, as some hosts leave an instance while they reconfigure, and called anyway.
        instance->suspend();
        for (unsigned seed = 100; seed < 104; ++seed)
            EXPECT_TRUE (isSilent (rawBlock<Sample> (*instance, seed))) << what;

        // Resumed, it processes as a freshly resumed instance does.
        instance->resume();
        reference->suspend();
        reference->resume();
        expectProcessing<Sample> (*instance, *reference, 200, what);
    }
}

TEST_F (PluginTest, ProcessCallsWhileSuspendedGiveSilenceInBothPrecisions)
{
    suspendedCallsGiveSilence<float> (makeInstance (44100.0, blockSize), makeInstance (44100.0, blockSize), "float");
    suspendedCallsGiveSilence<double> (makeInstance (44100.0, blockSize), makeInstance (44100.0, blockSize), "double");
}

TEST_F (PluginTest, AProcessCallBeforeTheFirstResumeIsResumedByTheWrapper)
{
    // JUCE's wrapper resumes the instance itself on a first call that comes before any resume
    // (and asserts about the host that did it): the instance then processes normally.
    for (bool useDouble : { false, true })
    {
        vsthost::Instance instance (testsupport::pluginLibrary());
        ASSERT_TRUE (instance.isValid());
        instance.open();
        instance.setSampleRate (44100.0);
        instance.setBlockSize (blockSize);
        instance.setProcessPrecision (useDouble);

        auto reference = makeInstance (44100.0, blockSize);
        reference->setProcessPrecision (useDouble);

        if (useDouble)
            expectProcessing<double> (instance, *reference, 1, "double");
        else
            expectProcessing<float> (instance, *reference, 1, "float");
    }

    EXPECT_EQ (countAssertionsFrom ("juce_VST_Wrapper.cpp"), 2);
}
