/*
 * Drives the processor base class through a small product that records its input. A float block
 * from the host is widened to double, handed to processDoubleBlock in pieces when it exceeds the
 * prepared size, and rounded back to float in place. Around that path the tests cover what
 * preparation and release change: suspension, dirty marks and the quality setting reread from the
 * product's file. The last tests check that products keep separate settings and that the list of
 * live processors follows construction and destruction. Blocks are processed only after
 * prepareToPlay.
 */
#include "kestrune/core/KestruneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/StateFixtures.h"
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>


using testsupport::TestProduct;

namespace
{
    /** Tests that look at the product settings files, each in a fresh data folder. */
    class ProductFiles : public testsupport::FreshDataFolderTest {};

    /** A product that records what reaches its double-precision processing and scales it. */
    class RecordingProcessor : public KestruneAudioProcessor
    {
    public:
        explicit RecordingProcessor (const juce::String& title = TestProduct::title)
            : KestruneAudioProcessor (TestProduct::createParamManager(),
                                      BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                      TestProduct::describe (title))
        {
            // Sized once for all calls; samples past 16384 are still processed but no longer
            // recorded.
            recorded.setSize (2, 16384);
        }

        // Computes in double with constants that a float cannot hold exactly, so results depend on
        // the precision the path really uses. An input of 0.5 becomes 0.150000001 before it is
        // rounded for the host.
        void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed) override
        {
            lastBypassed = bypassed;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* data = buffer.getWritePointer (c);
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    // Has to come before the scaling below, because the recording is compared with
                    // the untouched input.
                    if (recordedSamples + i < recorded.getNumSamples() && c < recorded.getNumChannels())
                        recorded.setSample (c, recordedSamples + i, data[i]);
                    data[i] = data[i] * 0.3 + 1.0e-9;
                }
            }
            // Advanced only after all channels are done, so that they share one offset. Inside the
            // channel loop, the second channel would be recorded one block too late.
            recordedSamples += buffer.getNumSamples();
        }

        void parameterChanged (int) override {}

        // Gives the tests a way to read a member inherited from the base class.
        bool rendersAtHighestQuality() const noexcept { return alwaysHighestQuality; }

        juce::AudioBuffer<double> recorded;
        int recordedSamples = 0;
        bool lastBypassed = false;
    };

    // The same seed gives the same buffer within one standard library. The distribution may differ
    // between libraries, so tests compare with the input and never with fixed sample values.
    juce::AudioBuffer<float> randomBuffer (int channels, int samples, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, uniform (random));
        return buffer;
    }
}

TEST (ProcessingFrame, FloatBlockEqualsDoubleBlockRoundedToFloat)
{
    // One sample, an odd size, a size below the prepared 1024, and one that needs at least three
    // prepared blocks.
    for (int samples : { 1, 31, 512, 3000 })
    {
        RecordingProcessor floatPath, doublePath;
        floatPath.prepareToPlay (48000.0, 1024);
        doublePath.prepareToPlay (48000.0, 1024);

        auto input = randomBuffer (2, samples, (unsigned) samples);
        juce::AudioBuffer<double> doubleBuffer (2, samples);
        // Widening a float to double is exact, so both paths start from equal values.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                doubleBuffer.setSample (c, i, (double) input.getSample (c, i));

        juce::MidiBuffer midi;
        auto floatBuffer = input;
        floatPath.processBlock (floatBuffer, midi);
        doublePath.processBlock (doubleBuffer, midi);

        // Exact equality is intended: the only allowed difference between the paths is the final
        // rounding to float.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (floatBuffer.getSample (c, i), (float) doubleBuffer.getSample (c, i)) << samples << " " << c << " " << i;

        EXPECT_EQ (floatPath.recordedSamples, samples);
    }
}

TEST (ProcessingFrame, MissingHostChannelsAreProcessedAsZeros)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    // One channel only, although the product declares a stereo input; the second has to be
    // supplied as zeros.
    auto mono = randomBuffer (1, 64, 7);
    juce::MidiBuffer midi;
    processor.processBlock (mono, midi);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (processor.recorded.getSample (1, i), 0.0);
    // Shows that the host's own channel did arrive, so the zeros above are not just the sign of a
    // silent recording.
    EXPECT_NE (processor.recorded.getSample (0, 5), 0.0);
}

TEST (ProcessingFrame, BypassedBlocksReachTheProductAsBypassed)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    auto buffer = randomBuffer (2, 64, 3);
    juce::MidiBuffer midi;

    // The bypassed block goes first because the flag starts as false; the normal block after it
    // shows that the flag does not stick.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (processor.lastBypassed);
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.lastBypassed);
}

TEST (ProcessingFrame, FloatPathAllocatesNothingEvenForBlocksLargerThanPrepared)
{
    TestProduct processor;
    processor.prepareToPlay (44100.0, 512);

    // Both buffers are filled before the counter starts, as creating them allocates.
    auto small = randomBuffer (2, 512, 1);
    auto large = randomBuffer (2, 5000, 2);
    juce::MidiBuffer midi;

    testsupport::ScopedAllocationCounter allocations;
    // Alternating sizes would expose a scratch buffer that grows for 5000 samples or shrinks again
    // for 512, and counting from the first round includes allocations made on first use.
    for (int i = 0; i < 20; ++i)
    {
        processor.processBlock (small, midi);
        processor.processBlock (large, midi);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (ProcessingFrame, BlocksLargerThanPreparedAreProcessedInSlices)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 100);

    auto input = randomBuffer (2, 1000, 9);
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The total is summed over all calls, so a lost or repeated slice changes it. The sample
    // checks below then catch slices handed over in the wrong order.
    ASSERT_EQ (processor.recordedSamples, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ (processor.recorded.getSample (0, i), (double) input.getSample (0, i));
        // Repeats the arithmetic of processDoubleBlock in double and rounds once, as the float
        // path must.
        EXPECT_EQ (buffer.getSample (0, i), (float) (input.getSample (0, i) * 0.3 + 1.0e-9));
    }
}

TEST (ProcessingFrame, NewSampleRateMarksRateDependentParametersDirty)
{
    // The base preparation alone: the product's own preparation hands the DSP bits over at once.
    RecordingProcessor processor;
    auto& tone = processor.getParameterAt (TestProduct::toneIndex);
    auto& level = processor.getParameterAt (TestProduct::levelIndex);

    processor.prepareToPlay (44100.0, 512);
    // Starts both parameters from a clean state, so any mark found later comes from the second
    // preparation.
    tone.clearDirty (Parameter::allConsumers);
    level.clearDirty (Parameter::allConsumers);

    // Going from 44100 to 48000 must mark the rate-dependent parameter for all three consumers and
    // leave the other one alone.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (tone.isDirty (Parameter::dirtyDsp));
    EXPECT_TRUE (tone.isDirty (Parameter::dirtyEditor));
    EXPECT_TRUE (tone.isDirty (Parameter::dirtyHost));
    EXPECT_FALSE (level.isDirty (Parameter::allConsumers));

    tone.clearDirty (Parameter::allConsumers);
    // Preparing again at an unchanged rate must mark nothing.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (tone.isDirty (Parameter::allConsumers));
    EXPECT_TRUE (processor.isPrepared());

    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
}

TEST (ProcessingFrame, SuspendedWhileNotPrepared)
{
    // The host's wrapper gives silence for a block that comes while the processor is suspended.
    RecordingProcessor processor;
    EXPECT_TRUE (processor.isSuspended());

    // Release and preparation are each repeated on purpose. After two releases a single
    // preparation must end the suspension, so suspensions must not be counted as nested.
    const struct { bool prepare; bool suspended; } steps[] = { { true, false }, { false, true }, { false, true }, { true, false }, { true, false } };
    for (const auto& step : steps)
    {
        if (step.prepare)
            processor.prepareToPlay (48000.0, 256);
        else
            processor.releaseResources();

        EXPECT_EQ (processor.isSuspended(), step.suspended);
        EXPECT_EQ (processor.isPrepared(), step.prepare);
    }
}

TEST_F (ProductFiles, PreparationRereadsTheRenderingQuality)
{
    RecordingProcessor processor;
    auto& controller = processor.getStateController();

    // Only the exact text "yes" turns the setting on; other case, a trailing space or an empty
    // value counts as off. One processor runs through all rows, so each preparation must replace
    // the previous result, and the last row switches it on again.
    const struct { const char* value; bool on; } cases[] = { { "yes", true }, { "no", false }, { "Yes", false }, { "", false }, { "yes ", false }, { "yes", true } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (controller.setConfigValue ("rendering", "always_highest_quality", c.value));
        // Taken after the value is set and before preparation, so any difference later comes from
        // preparation itself.
        const auto before = readText (dataFile ("Kestrune Test.conf"));

        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.rendersAtHighestQuality(), c.on) << '"' << c.value << '"';
        EXPECT_EQ (readText (dataFile ("Kestrune Test.conf")), before) << "preparation writes nothing";
    }
}

TEST_F (ProductFiles, AnotherProductOfTheFamilyHasItsOwnNameAndSettingsFile)
{
    RecordingProcessor other ("Other Wisp");
    EXPECT_EQ (other.getName(), "Other Wisp");
    // The space is dropped because an XML element name cannot contain one.
    EXPECT_EQ (other.getStateElementTag(), "OtherWisp");
    EXPECT_EQ (other.getStateController().confFileName, "Other Wisp.conf");
    // Constructing the processor is enough to create its settings file, with the quality setting
    // at "no".
    EXPECT_TRUE (dataFile ("Other Wisp.conf").existsAsFile());
    // Has to be checked before the second product below exists, since that one uses this file
    // name.
    EXPECT_FALSE (dataFile ("Kestrune Test.conf").existsAsFile());
    EXPECT_TRUE (readText (dataFile ("Other Wisp.conf")).contains ("always_highest_quality=\"no\""));

    // Each product reads its own file, also with the other one alive in the same process.
    RecordingProcessor product;
    ASSERT_TRUE (product.getStateController().setConfigValue ("rendering", "always_highest_quality", "yes"));
    juce::String value;
    // Read after the other product stored "yes", so a shared file or shared cache would show up
    // here.
    ASSERT_TRUE (other.getStateController().getConfigValue ("rendering", "always_highest_quality", {}, value));
    EXPECT_EQ (value, "no");
    ASSERT_TRUE (product.getStateController().getConfigValue ("rendering", "always_highest_quality", {}, value));
    EXPECT_EQ (value, "yes");
}

TEST (LiveProcessors, InstancesJoinAndLeaveInAnyOrder)
{
    // Sizes are compared with this starting count, so processors already alive elsewhere in the
    // process do not matter.
    const auto before = KestruneAudioProcessor::getLiveProcessors().size();
    std::vector<std::unique_ptr<TestProduct>> processors;
    for (int i = 0; i < 5; ++i)
        processors.push_back (std::make_unique<TestProduct>());

    EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().size(), before + 5);
    for (auto& p : processors)
        EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().count (p.get()), 1u);

    std::mt19937 random (42);
    // Moves only the owning pointers; the processors keep the addresses under which they are
    // listed. They are then destroyed in an order unrelated to their creation.
    std::shuffle (processors.begin(), processors.end(), random);
    while (! processors.empty())
    {
        // Kept only as a lookup key, since the processor it points to is destroyed on the next
        // line.
        auto* address = processors.back().get();
        processors.pop_back();
        EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().count (address), 0u);
    }

    EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().size(), before);
}
