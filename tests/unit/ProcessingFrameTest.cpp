/*
 * Checks the path from a host's block to a product's double-precision processing and back. A
 * recording subclass stands in for a product, so a test can compare the host's input, the samples
 * that reach processDoubleBlock and the output the host gets. Tests that process audio call
 * prepareToPlay first, and its block size decides which blocks count as oversized. Others use the
 * real product for allocations and host queries, or check dirty flags and the shared set of live
 * processors.
 */
#include "core/KestruneAudioProcessor.h"
#include "dsp/XovCalderwispAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
    /** A product that records what reaches its double-precision processing and scales it. */
    class RecordingProcessor : public KestruneAudioProcessor
    {
    public:
        RecordingProcessor()
            : KestruneAudioProcessor (XovCalderwispAudioProcessor::createParamManager(),
                                      BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
            // Room for 16384 samples per channel is reserved here, so recording does not allocate
            // during processing. The longest block in these tests has 3000 samples.
            recorded.setSize (2, 16384);
        }

        // May run several times for one host block. The write position moves on only after all
        // channels are done, so successive slices lie end to end and both channels stay aligned.
        void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed) override
        {
            lastBypassed = bypassed;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* data = buffer.getWritePointer (c);
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    // Samples beyond the reserved room are still processed but not recorded.
                    if (recordedSamples + i < recorded.getNumSamples() && c < recorded.getNumChannels())
                        recorded.setSample (c, recordedSamples + i, data[i]);
                    // The result generally needs more digits than a float holds, so rounding too
                    // early could show: 0.5 becomes 0.150000001.
                    data[i] = data[i] * 0.3 + 1.0e-9;
                }
            }
            recordedSamples += buffer.getNumSamples();
        }

        void parameterChanged (int) override {}

        juce::AudioBuffer<double> recorded;
        int recordedSamples = 0;
        bool lastBypassed = false;
    };

    juce::AudioBuffer<float> randomBuffer (int channels, int samples, unsigned seed)
    {
        // A fixed seed per call keeps the samples the same from run to run.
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
    // The first three sizes fit the prepared 1024 samples; 3000 exceeds them and takes the
    // oversized route as well.
    for (int samples : { 1, 31, 512, 3000 })
    {
        RecordingProcessor floatPath, doublePath;
        floatPath.prepareToPlay (48000.0, 1024);
        doublePath.prepareToPlay (48000.0, 1024);

        auto input = randomBuffer (2, samples, (unsigned) samples);
        juce::AudioBuffer<double> doubleBuffer (2, samples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                doubleBuffer.setSample (c, i, (double) input.getSample (c, i));

        juce::MidiBuffer midi;
        // Processing overwrites its buffer, so the float path works on a copy.
        auto floatBuffer = input;
        floatPath.processBlock (floatBuffer, midi);
        doublePath.processBlock (doubleBuffer, midi);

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

    // The buffer has one channel while the processor's input bus is stereo, so the second channel
    // has no host data behind it.
    auto mono = randomBuffer (1, 64, 7);
    juce::MidiBuffer midi;
    processor.processBlock (mono, midi);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (processor.recorded.getSample (1, i), 0.0);
    // Shows that the host's own channel did arrive and was not zeroed along with the missing one.
    EXPECT_NE (processor.recorded.getSample (0, 5), 0.0);
}

TEST (ProcessingFrame, BypassedBlocksReachTheProductAsBypassed)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    auto buffer = randomBuffer (2, 64, 3);
    juce::MidiBuffer midi;

    // The flag starts as false, so the bypassed call comes first: true can then only come from
    // that call, and the normal call has to reset it.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (processor.lastBypassed);
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.lastBypassed);
}

TEST (ProcessingFrame, FloatPathAllocatesNothingEvenForBlocksLargerThanPrepared)
{
    XovCalderwispAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    auto small = randomBuffer (2, 512, 1);
    auto large = randomBuffer (2, 5000, 2);
    juce::MidiBuffer midi;

    // Counting starts after the processor, buffers and MIDI buffer exist, so it covers just the
    // processing calls. The first oversized block counts too, which rules out growing a buffer on
    // first use.
    testsupport::ScopedAllocationCounter allocations;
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
    // Prepared for 100 samples, the processor needs at least ten slices for the 1000 that follow.
    processor.prepareToPlay (44100.0, 100);

    auto input = randomBuffer (2, 1000, 9);
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // A skipped or repeated slice would change this total; the loop below also catches slices that
    // arrive out of order.
    ASSERT_EQ (processor.recordedSamples, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ (processor.recorded.getSample (0, i), (double) input.getSample (0, i));
        // Exact equality holds because the expected value uses the same double arithmetic as the
        // recorder and is rounded to float once.
        EXPECT_EQ (buffer.getSample (0, i), (float) (input.getSample (0, i) * 0.3 + 1.0e-9));
    }
}

TEST (ProcessingFrame, NewSampleRateMarksRateDependentParametersDirty)
{
    // The base preparation alone: the product's own preparation hands the DSP bits over at once.
    RecordingProcessor processor;
    auto& freq = processor.getParameterAt (XovCalderwispAudioProcessor::freqIndex);
    auto& mix = processor.getParameterAt (XovCalderwispAudioProcessor::mixIndex);

    processor.prepareToPlay (44100.0, 512);
    // The first preparation may leave flags set, so both parameters are cleared to give the next
    // one a known start.
    freq.clearDirty (Parameter::allConsumers);
    mix.clearDirty (Parameter::allConsumers);

    // Going from 44100 to 48000 must mark freq for all three consumers, while mix does not depend
    // on the rate and stays clear.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (freq.isDirty (Parameter::dirtyDsp));
    EXPECT_TRUE (freq.isDirty (Parameter::dirtyEditor));
    EXPECT_TRUE (freq.isDirty (Parameter::dirtyHost));
    EXPECT_FALSE (mix.isDirty (Parameter::allConsumers));

    freq.clearDirty (Parameter::allConsumers);
    // Preparing again at the same rate is no change and must mark nothing.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (freq.isDirty (Parameter::allConsumers));
    EXPECT_TRUE (processor.isPrepared());

    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
}

TEST (ProcessingFrame, HostAnswers)
{
    XovCalderwispAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "XOV Calderwisp");
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // Compares addresses: the host must get the very object in the parameter list, not an equal
    // copy.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameters()[XovCalderwispAudioProcessor::bypassIndex]);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (monoToStereo));
}

TEST (LiveProcessors, InstancesJoinAndLeaveInAnyOrder)
{
    // Counts are taken relative to this, since other processors may already be alive in the
    // process.
    const auto before = KestruneAudioProcessor::getLiveProcessors().size();
    std::vector<std::unique_ptr<XovCalderwispAudioProcessor>> processors;
    for (int i = 0; i < 5; ++i)
        processors.push_back (std::make_unique<XovCalderwispAudioProcessor>());

    EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().size(), before + 5);
    for (auto& p : processors)
        EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().count (p.get()), 1u);

    std::mt19937 random (42);
    // Shuffling makes the order of destruction differ from that of creation, and the fixed seed
    // makes it repeatable.
    std::shuffle (processors.begin(), processors.end(), random);
    while (! processors.empty())
    {
        // The address serves only as a lookup key after pop_back has destroyed the processor; it
        // is not dereferenced.
        auto* address = processors.back().get();
        processors.pop_back();
        EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().count (address), 0u);
    }

    EXPECT_EQ (KestruneAudioProcessor::getLiveProcessors().size(), before);
}
