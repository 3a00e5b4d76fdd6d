/*
 * Checks how the filter engine sets itself up for a host: block size, latency and ramp from the
 * sample rate, parameters handed to the path in use, and the choice between stereo and mono. Tests
 * go through a Product, whose settings take effect in prepareToPlay or, once prepared, through
 * parameterChanged under the callback lock. The last test drives a path on its own, without a
 * processor.
 */
#include "calderwisp/dsp/FilterDesign.h"
#include "support/calderwisp/ProductHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testsupport::Product;
using Index = XovCalderwispAudioProcessor::ParameterIndex;

namespace
{
    // Counts only the change reports that concern latency. The value is read during the callback,
    // so it shows whether the processor already holds the new latency when the host hears of it;
    // -1 means no report yet.
    class LatencyListener : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
            {
                ++latencyReports;
                lastLatency = p->getLatencySamples();
            }
        }

        int latencyReports = 0;
        int lastLatency = -1;
    };

    // Measures the span from the first to the last non-zero tap, so zeros inside it count; an
    // all-zero kernel gives 0.
    int keptTapCount (const double* kernel, unsigned size)
    {
        int first = -1, last = -1;
        for (int i = 0; i < (int) size; ++i)
            if (kernel[i] != 0.0)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        return first < 0 ? 0 : last - first + 1;
    }
}

TEST (FilterEngine, BlockLatencyAndRampFollowTheRate)
{
    // Latency is one and a half blocks, and the ramp is two blocks plus 50 ms: at 44.1 kHz, 384 =
    // 1.5 * 256 and 2717 = 512 + 2205. At 22.05 kHz the 50 ms are 1102.5 samples, rounded up to
    // 1103.
    struct Case { double rate; unsigned block; int latency; unsigned rampLength; };
    const Case cases[] = {
        { 22050.0, 256, 384, 512 + 1103 },
        { 32000.0, 256, 384, 512 + 1600 },
        { 44100.0, 256, 384, 512 + 2205 },
        { 48000.0, 256, 384, 512 + 2400 },
        { 51300.0, 288, 432, 576 + 2565 },
        { 88200.0, 480, 720, 960 + 4410 },
        { 96000.0, 480, 720, 960 + 4800 },
        { 176400.0, 960, 1440, 1920 + 8820 },
        { 192000.0, 960, 1440, 1920 + 9600 },
        { 384000.0, 1920, 2880, 3840 + 19200 },
    };

    for (const auto& c : cases)
    {
        Product product;
        product->prepareToPlay (c.rate, 512);

        auto& engine = product->getFilterEngine();
        auto& stereo = engine.getStereoPath();
        auto& mono = engine.getMonoPath();

        EXPECT_EQ (stereo.getBlockSize(), c.block) << c.rate;
        EXPECT_EQ (mono.getBlockSize(), c.block) << c.rate;
        EXPECT_EQ (stereo.getLatency(), c.latency) << c.rate;
        EXPECT_EQ (product->getLatencySamples(), c.latency) << c.rate;
        // The dry signal must wait exactly as long as the filtered one, or mixing the two would
        // comb.
        EXPECT_EQ (stereo.getDryDelayLength(), (unsigned) c.latency) << c.rate;
        EXPECT_EQ (stereo.getRampStart(), 2 * c.block) << c.rate;
        EXPECT_EQ (stereo.getRampLength(), c.rampLength) << c.rate;
        EXPECT_DOUBLE_EQ (product->getTailLengthSeconds(), c.latency / c.rate) << c.rate;
    }
}

TEST (FilterEngine, LatencyIsReportedOnlyWhenItChanges)
{
    Product product;
    LatencyListener listener;
    product->addListener (&listener);

    product->prepareToPlay (44100.0, 512);
    EXPECT_EQ (listener.latencyReports, 1);
    EXPECT_EQ (listener.lastLatency, 384);

    product->prepareToPlay (44100.0, 512);
    product->prepareToPlay (48000.0, 256);
    EXPECT_EQ (listener.latencyReports, 1) << "384 samples at both rates: nothing to tell";

    product->prepareToPlay (96000.0, 512);
    EXPECT_EQ (listener.latencyReports, 2);
    EXPECT_EQ (listener.lastLatency, 720);
    EXPECT_DOUBLE_EQ (product->getTailLengthSeconds(), 720.0 / 96000.0);

    // The listener is declared after the product and so destroyed before it; it must be off the
    // list by then.
    product->removeListener (&listener);
}

TEST (FilterEngine, PreparationHandsEveryParameterToTheActivePath)
{
    Product product;
    product.set (Index::mixIndex, 50.0);
    product.set (Index::dynamicIndex, 1.0);
    product->prepareToPlay (96000.0, 512);

    auto& path = product->getFilterEngine().getStereoPath();
    EXPECT_EQ (path.getDescription().cutoff, 21000.0);
    EXPECT_NEAR (path.getDescription().order, 4.0 * std::pow (30.0, 0.65), 1e-9);
    EXPECT_EQ (keptTapCount (path.getKernel(), path.getBlockSize()), 284);
    EXPECT_TRUE (path.isGateEnabled());
    // A mix of 50 isn't half dry: the dry weight is 0.001, or -60 dB.
    EXPECT_NEAR (path.getDryWeight(), std::pow (10.0, -3.0), 1e-12);

    for (int i = 0; i < product->getParams().size(); ++i)
        EXPECT_FALSE (product->getParameterAt (i).isDirty (Parameter::dirtyDsp)) << i;

    // A new rate redesigns for the new size before audio runs.
    product->prepareToPlay (44100.0, 512);
    EXPECT_EQ (keptTapCount (path.getKernel(), path.getBlockSize()), 240);
    // The DSP and the editor have separate dirty bits. Preparation uses up the DSP one, while the
    // editor's stays set for the editor to see.
    EXPECT_TRUE (product->getParameterAt (Index::freqIndex).isDirty (Parameter::dirtyEditor));
}

TEST (FilterEngine, CutoffIsDesignedAtItsRoundedValueAndOneDesignServesThreeChanges)
{
    Product product;
    product->prepareToPlay (44100.0, 512);
    auto& path = product->getFilterEngine().getStereoPath();

    // Rounds to the nearest 100 Hz, with the halfway point going up: 21049 gives 21000, 21050
    // gives 21100.
    const struct { double set, designed; } cases[] = { { 21049.0, 21000.0 }, { 21050.0, 21100.0 }, { 16000.0, 16000.0 } };
    for (const auto& c : cases)
    {
        product.set (Index::freqIndex, c.set);
        product.set (Index::slopeIndex, 30.0);
        product.set (Index::nyquistZeroIndex, 1.0);

        // parameterChanged redesigns the kernel, so it is called under the lock that guards
        // processing, which stays held while the results are read.
        const juce::ScopedLock sl (product->getCallbackLock());
        product->parameterChanged (Index::freqIndex);

        EXPECT_EQ (path.getDescription().cutoff, c.designed);
        EXPECT_NEAR (path.getDescription().slopeFraction, 0.3, 1e-12);
        EXPECT_TRUE (path.getDescription().nyquistZero);
        EXPECT_NEAR (path.getDescription().warping, 1.0 / std::tan (3.14159265358979323846 * c.designed / 44100.0), 1e-12);
        // Only the cutoff was announced, but the design read all three values, so it has to clear
        // the other two bits as well; left set, they would still ask for a design already made.
        EXPECT_FALSE (product->getParameterAt (Index::slopeIndex).isDirty (Parameter::dirtyDsp));
        EXPECT_FALSE (product->getParameterAt (Index::nyquistZeroIndex).isDirty (Parameter::dirtyDsp));
    }
}

TEST (FilterEngine, MonoInputSelectsTheMonoPath)
{
    Product product;
    product.useLayout (juce::AudioChannelSet::mono());
    product->prepareToPlay (48000.0, 512);

    EXPECT_TRUE (product->isMonoActive());
    EXPECT_FALSE (product->getFilterEngine().isStereoActive());
    auto& mono = product->getFilterEngine().getMonoPath();
    // The tap count shows that the design itself reached the mono path, not just the flag.
    EXPECT_EQ (keptTapCount (mono.getKernel(), mono.getBlockSize()), 182);
    EXPECT_EQ (product->getLatencySamples(), 384);

    product.useLayout (juce::AudioChannelSet::stereo());
    product->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (product->isMonoActive());
    EXPECT_TRUE (product->getFilterEngine().isStereoActive());

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (product->checkBusesLayoutSupported (monoToStereo));

    juce::AudioProcessor::BusesLayout stereoToMono;
    stereoToMono.inputBuses.add (juce::AudioChannelSet::stereo());
    stereoToMono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (product->checkBusesLayoutSupported (stereoToMono));
}

TEST (FilterEngine, NonsensicalRatesGiveAUsableDesign)
{
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1.0e12, 1.0e-3, 1.0 };

    for (double rate : rates)
    {
        Product product;
        product->prepareToPlay (rate, 512);

        auto& path = product->getFilterEngine().getStereoPath();
        EXPECT_GE (path.getBlockSize(), 256u) << rate;
        EXPECT_LE (path.getBlockSize(), 3840u) << rate;
        EXPECT_GT (product->getLatencySamples(), 0) << rate;
        EXPECT_TRUE (std::isfinite (product->getTailLengthSeconds())) << rate;

        ASSERT_NE (path.getKernel(), nullptr);
        for (unsigned i = 0; i < path.getBlockSize(); ++i)
            ASSERT_TRUE (std::isfinite (path.getKernel()[i])) << rate;

        // Long enough to get past the delay: at one and a half blocks, the largest block holds the
        // signal back by 5760 samples.
        auto noise = testsupport::makeNoise (2, 20000, 0.5, 3);
        product.set (Index::dynamicIndex, 1.0);
        product.process (noise);
        for (auto& channel : noise)
            for (double x : channel)
                ASSERT_TRUE (std::isfinite (x)) << rate;
    }

    // A refused rate keeps the rate the engine had.
    Product product;
    product->prepareToPlay (96000.0, 512);
    product->prepareToPlay (0.0, 512);
    EXPECT_EQ (product->getFilterEngine().getRate(), 96000.0);
    EXPECT_EQ (product->getLatencySamples(), 720);
}

TEST (FilterEngine, ANewRateKeepsTheDryDelaysNewestSamplesInOrder)
{
    FilterPath<double> path;
    path.prepare (44100.0);
    path.setDryWeight (1.0);
    ASSERT_EQ (path.getDryDelayLength(), 384u);

    // Bypassed from the start: the output is the delayed input.
    double chunk[32];
    for (int k = 0; k < 40; ++k)
    {
        // Each sample carries its own number, 1 to 1280, so an output value tells which input it
        // was; integers this small are exact in a double, which allows ASSERT_EQ.
        for (int i = 0; i < 32; ++i)
            chunk[i] = 1.0 + 32 * k + i;
        path.processChunk (chunk, 32, false, false);
    }

    // 1280 samples in, of which the ring keeps the newest 384 (897 .. 1280). Grown to 720, it gives
    // them where a ring that had always been 720 long would: after 336 samples it had never seen.
    path.prepare (96000.0);
    ASSERT_EQ (path.getDryDelayLength(), 720u);

    for (int k = 0; k < 30; ++k)
    {
        // Silence goes in, so whatever comes out non-zero was carried over from the smaller ring.
        for (int i = 0; i < 32; ++i)
            chunk[i] = 0.0;
        path.processChunk (chunk, 32, false, false);

        for (int i = 0; i < 32; ++i)
        {
            const int n = 32 * k + i;
            // n = 336 gives 561 + 336 = 897, the oldest sample kept, and n = 719 gives 1280, the
            // newest. Before that comes history the smaller ring never held, read as 0 (720 - 384
            // = 336 samples); from 720 on, the silence just fed in.
            ASSERT_EQ (chunk[i], n >= 336 && n < 720 ? 561.0 + n : 0.0) << n;
        }
    }
}
