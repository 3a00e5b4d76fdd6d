/*
 * Drives whole processor instances, and the gate on its own, with synthetic signals and compares
 * the output sample by sample with an expectation computed independently or taken from a twin
 * instance. The usual order is layout and parameters, then prepareToPlay, then settle, and only
 * then the measured signal, so that start-up changes are finished before the first compared
 * sample. Where a branch must pass one signal through untouched the comparison is exact; where
 * signals are blended or convolved it allows a tiny tolerance. Bypass-all is shared by the
 * instances in the process, so tests that switch it on also release it.
 */
#include "calderwisp/dsp/FilterDesign.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/calderwisp/ProductHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using testsupport::Product;
using testsupport::Signal;
using Index = XovCalderwispAudioProcessor::ParameterIndex;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A smooth tone: a 200 ms raised-cosine fade-in puts nothing near the cutoff. */
    Signal smoothSine (int channels, int samples, double frequency, double rate, double amplitude)
    {
        auto s = testsupport::makeSine (channels, samples, frequency, rate, amplitude);
        const int fade = (int) (0.2 * rate);
        // The gain starts at exactly 0, passes 0.5 halfway and reaches 1 where the fade ends; at
        // 44100 Hz that is 8820 samples. The second loop bound keeps a signal shorter than the
        // fade within its buffer, in which case it never reaches full level.
        for (auto& channel : s)
            for (int i = 0; i < fade && i < samples; ++i)
                channel[(size_t) i] *= 0.5 * (1.0 - std::cos (pi * i / fade));
        return s;
    }

    // The channel count comes from a, so b must have at least as many channels.
    Signal concatenate (const Signal& a, const Signal& b)
    {
        Signal s = a;
        for (size_t c = 0; c < s.size(); ++c)
            s[c].insert (s[c].end(), b[c].begin(), b[c].end());
        return s;
    }

    // Copies the range out of each channel, so the parts can be processed in place without
    // touching the source. There is no clamping: start + count must not exceed the channel length.
    Signal slice (const Signal& s, int start, int count)
    {
        Signal out;
        for (auto& channel : s)
            out.emplace_back (channel.begin() + start, channel.begin() + start + count);
        return out;
    }
}

//==============================================================================
TEST (BlockProcessing, ImpulseComesOutAsTheKernelCentredAtTheLatency)
{
    for (bool mono : { false, true })
        for (double rate : { 44100.0, 96000.0 })
        {
            Product product;
            if (mono)
                product.useLayout (juce::AudioChannelSet::mono());
            product->prepareToPlay (rate, 512);
            product.settle();

            const int channels = mono ? 1 : 2;
            auto& engine = product->getFilterEngine();
            const int latency = product->getLatencySamples();
            const int block = (int) (mono ? engine.getMonoPath().getBlockSize() : engine.getStereoPath().getBlockSize());
            // The product's parameters are left at their defaults, so these design arguments have
            // to describe the same filter as those defaults. A changed default frequency or slope
            // makes this expectation wrong even when the processing is right.
            const auto kernel = FilterDesign::designKernel (rate, block, 21000.0, 0.65, false);

            auto signal = testsupport::makeSignal (channels, 4 * latency);
            signal[0][0] = 1.0;
            // Opposite sign and half the level in the right channel make swapped, summed or
            // leaking channels show up in the comparison below.
            if (! mono)
                signal[1][0] = -0.5;

            product.process (signal, 100);

            for (int c = 0; c < channels; ++c)
            {
                const double amplitude = c == 0 ? 1.0 : -0.5;
                for (int t = 0; t < 4 * latency; ++t)
                {
                    // Output starts one block late, and the kernel then appears tap by tap. With a
                    // block of 256, t = 256 carries tap 0, t = 384 the centre tap 128, and t = 511
                    // the last one; the samples before and after must be zero.
                    const int tap = t - block;
                    const double expected = tap >= 0 && tap < block ? amplitude * kernel[(size_t) tap] : 0.0;
                    ASSERT_NEAR (signal[(size_t) c][(size_t) t], expected, 1e-12) << "mono " << mono << " rate " << rate << " t " << t;
                }

                // The kernel's centre, its largest tap, lands exactly on the reported latency.
                int peak = 0;
                for (int t = 1; t < 4 * latency; ++t)
                    if (std::abs (signal[(size_t) c][(size_t) t]) > std::abs (signal[(size_t) c][(size_t) peak]))
                        peak = t;
                EXPECT_EQ (peak, latency);
            }
        }
}

TEST (BlockProcessing, MixSetsTheShareOfTheDelayedDrySignal)
{
    const int rate = 44100;
    const auto input = testsupport::makeNoise (2, rate, 0.3, 11);

    // This instance keeps the default mix and supplies the processed part of the blend for the
    // loop below, so the default has to be fully wet for the expected sums to hold.
    Product wet;
    wet->prepareToPlay (rate, 512);
    wet.settle();
    auto wetOut = input;
    wet.process (wetOut);

    for (double mix : { 0.0, 25.0, 50.0, 75.0 })
    {
        Product product;
        product.set (Index::mixIndex, mix);
        product->prepareToPlay (rate, 512);
        product.settle();

        // The dry share falls logarithmically with the mix, by 30 dB for each 25 %: 25 % gives
        // 10^-1.5, about 0.0316, 50 % gives 0.001 and 75 % about 0.0000316. The processed signal
        // gets the remainder, so the two weights sum to 1.
        const double dryWeight = mix == 0.0 ? 1.0 : std::pow (10.0, -6.0 * mix / 100.0);
        EXPECT_NEAR (product->getFilterEngine().getStereoPath().getDryWeight(), dryWeight, 1e-15);

        auto out = input;
        product.process (out, 333);

        for (size_t c = 0; c < 2; ++c)
        {
            // 384 is the latency at 44100 Hz: one block of 256 plus the 128 taps up to the
            // kernel's centre. The dry signal must be delayed by the same amount, or the blend
            // would comb-filter.
            const auto dry = testsupport::delayed (input[c], 384);
            for (size_t i = 0; i < out[c].size(); ++i)
            {
                if (mix == 0.0)
                {
                    ASSERT_EQ (out[c][i], dry[i]) << "mix 0 % is the input delayed by the latency, exactly";
                }
                else
                    ASSERT_NEAR (out[c][i], (1.0 - dryWeight) * wetOut[c][i] + dryWeight * dry[i], 1e-12) << mix;
            }
        }
    }
}

//==============================================================================
namespace
{
    /** Runs the product and an unbypassed twin on the same input; segment 1 is bypassed either
        through the "bypass" parameter or through the host's bypassed entry. */
    struct BypassRun
    {
        // All four signals cover the same three segments, so one index t means the same moment in
        // each. The reference is the twin's output, and dry is the input delayed by the reported
        // latency. These are the two signals between which the bypass crossfades.
        Signal input, output, reference, dry;
        int segment = 0;
        // The span is the length of the crossfade alone. The ramp start is the stretch of the
        // counter below it, where the output is still purely dry.
        unsigned span = 0, rampStart = 0;
    };

    // Plays three equal segments, with bypass off, on and off again, without resetting the
    // instance in between. The segment length of 16384 is a multiple of 512, so a host bypass
    // switches exactly on a segment boundary, and it is far longer than either ramp, so each
    // transition ends within its own segment.
    BypassRun runBypass (bool throughHost, double rate)
    {
        BypassRun run;
        Product product, reference;
        product->prepareToPlay (rate, 512);
        reference->prepareToPlay (rate, 512);
        product.settle();
        reference.settle();

        auto& path = product->getFilterEngine().getStereoPath();
        run.span = path.getRampLength() - path.getRampStart();
        run.rampStart = path.getRampStart();
        run.segment = 16384;

        run.input = testsupport::makeNoise (2, 3 * run.segment, 0.3, 5);
        run.reference = run.input;
        reference.process (run.reference);

        Signal parts[3];
        for (int k = 0; k < 3; ++k)
        {
            parts[k] = slice (run.input, k * run.segment, run.segment);
            if (! throughHost)
                product.set (Index::bypassIndex, k == 1 ? 1.0 : 0.0);
            product.process (parts[k], 512, throughHost && k == 1);

            if (k == 1)
            {
                // The counter is 0 when fully bypassed and equals the ramp length when fully
                // processing. It must have run all the way down by the end of the middle segment,
                // so that the fade-in starts from the bottom.
                EXPECT_EQ (path.getRampCounter(), 0u) << "fully bypassed";
                EXPECT_TRUE (path.isBypassed());
            }
        }

        run.output = concatenate (concatenate (parts[0], parts[1]), parts[2]);
        for (auto& channel : run.input)
            run.dry.push_back (testsupport::delayed (channel, product->getLatencySamples()));
        return run;
    }

    /** The processed share w of the output: out = w x + (1 - w) d. */
    bool processedShare (const BypassRun& run, size_t t, double& w)
    {
        const double x = run.reference[0][t], d = run.dry[0][t];
        if (std::abs (x - d) < 1.0e-3)
            return false;
        w = (run.output[0][t] - d) / (x - d);
        return true;
    }
}

TEST (BlockProcessing, BypassFadesOutThenInWithTheRampOfTheBlockSize)
{
    for (bool throughHost : { false, true })
    {
        const auto run = runBypass (throughHost, 44100.0);
        const size_t segment = (size_t) run.segment;
        const auto& out = run.output[0];
        EXPECT_EQ (run.span, 2205u);
        EXPECT_EQ (run.rampStart, 512u);

        // Fade-out: the first sample that differs from the processed signal is one after the
        // start s (where w is still 1); the parameter reaches the DSP within one dispatch round.
        size_t firstDifferent = segment;
        while (firstDifferent < 2 * segment && out[firstDifferent] == run.reference[0][firstDifferent])
            ++firstDifferent;
        const size_t start = firstDifferent - 1;

        if (throughHost)
        {
            EXPECT_EQ (start, segment);
        }
        else
        {
            // A parameter change is not tied to the block boundary, so the fade may begin up to
            // 352 samples late. The measured start, not the segment start, is therefore the origin
            // for the ramp checks.
            EXPECT_LT (start, segment + 11 * 32);
        }

        for (size_t t = start; t < 2 * segment; ++t)
        {
            // w falls linearly from 1: 441 samples after the start it is 1764 / 2205 = 0.8, and
            // from 2205 on it stays at 0. The conversions to double matter, because the operands
            // are unsigned and the difference would wrap round instead of going negative once the
            // ramp is over.
            const double expected = std::max (0.0, (double) run.span - (double) (t - start)) / run.span;
            double w = 0.0;
            if (processedShare (run, t, w))
            {
                ASSERT_NEAR (w, expected, 1e-9) << "host " << throughHost << " t " << t - start;
            }
            if (t >= start + run.span)
            {
                ASSERT_EQ (out[t], run.dry[0][t]) << "bypassed: the delayed input exactly";
            }
        }

        // Fade-in: 2B samples of delayed dry signal, then the 50 ms ramp back to the processed one.
        size_t firstProcessed = 2 * segment;
        while (firstProcessed < 3 * segment && out[firstProcessed] == run.dry[0][firstProcessed])
            ++firstProcessed;
        // The first audible share of processed signal, 1/2205, comes one step past the ramp start.
        // Going back 512 + 1 samples from it gives the moment the counter left 0.
        const size_t resume = firstProcessed - run.rampStart - 1;

        if (throughHost)
        {
            EXPECT_EQ (resume, 2 * segment);
        }
        else
        {
            EXPECT_LT (resume, 2 * segment + 11 * 32);
        }

        for (size_t t = resume; t < 3 * segment; ++t)
        {
            const double counter = (double) (t - resume);
            // Up to a counter of 512 the share is 0; after that it rises linearly, for example to
            // 441 / 2205 = 0.2 at 953, and it is held at 1 from 2717 on.
            const double expected = counter > run.rampStart ? std::min (1.0, (counter - run.rampStart) / run.span) : 0.0;
            double w = 0.0;
            if (processedShare (run, t, w))
            {
                ASSERT_NEAR (w, expected, 1e-9) << "host " << throughHost << " t " << t - resume;
            }
            if (t >= resume + run.rampStart + run.span)
            {
                // Exact equality with the twin means that the filter's history after the bypass
                // matches that of an instance that ran throughout, not just that the ramp has
                // finished.
                ASSERT_EQ (out[t], run.reference[0][t]) << "processing again, as if never bypassed";
            }
        }
    }
}

TEST (BlockProcessing, BypassAllActsOnEveryInstanceUntilNoneHasItOn)
{
    Product a, b;
    a->prepareToPlay (44100.0, 512);
    b->prepareToPlay (44100.0, 512);
    a.settle();
    b.settle();
    // The flag belongs to the class, not to an instance, so the test needs a process in which
    // nobody has left it on.
    ASSERT_FALSE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());

    auto runB = [&] (int samples)
    {
        auto input = testsupport::makeNoise (2, samples, 0.3, 8);
        auto out = input;
        b.process (out);
        return std::make_pair (input, out);
    };

    // A's change reaches A's DSP in A's processing; B follows at its next block.
    a.set (Index::bypassAllIndex, 1.0);
    a.settle (0.05);
    EXPECT_TRUE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());

    const auto [input, out] = runB (44100);
    auto& pathB = b->getFilterEngine().getStereoPath();
    EXPECT_TRUE (pathB.isBypassed());
    EXPECT_EQ (pathB.getRampCounter(), 0u);
    // The first 3000 samples are left out because B is still fading: its ramp down takes 2205
    // samples and begins only once the change has been picked up.
    for (size_t i = 3000; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], input[0][i - 384]) << "B passes its delayed input";

    a.set (Index::bypassAllIndex, 0.0);
    a.settle (0.05);
    EXPECT_FALSE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());
    // 4410 samples are enough for the complete way back, 512 dry samples plus the 2205 of the
    // fade, so the counter must have reached its upper end.
    runB (4410);
    EXPECT_FALSE (pathB.isBypassed());
    EXPECT_EQ (pathB.getRampCounter(), pathB.getRampLength());

    // Destroying the instance that has it on releases the others.
    a.set (Index::bypassAllIndex, 1.0);
    a.settle (0.05);
    EXPECT_TRUE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());
    a.destroy();
    EXPECT_FALSE (XovCalderwispAudioProcessor::isGlobalBypassAllActive());
}

//==============================================================================
TEST (BlockProcessing, GateStaysClosedForASmoothSignalBelowTheCutoff)
{
    for (bool mono : { false, true })
    {
        Product product;
        if (mono)
            product.useLayout (juce::AudioChannelSet::mono());
        product.set (Index::dynamicIndex, 1.0);
        product->prepareToPlay (44100.0, 512);
        product.settle();

        const int channels = mono ? 1 : 2;
        const auto input = smoothSine (channels, 2 * 44100, 1000.0, 44100.0, 0.5);
        auto out = input;
        product.process (out);

        for (int c = 0; c < channels; ++c)
        {
            const auto dry = testsupport::delayed (input[(size_t) c], 384);
            // A closed gate has a gain of exactly 0, so no trace of the filtered signal may remain
            // and the comparison can be exact. A detector that reacted even slightly to the tone
            // would fail here.
            for (size_t i = 0; i < dry.size(); ++i)
                ASSERT_EQ (out[(size_t) c][i], dry[i]) << "closed gate: the delayed input, mono " << mono;
        }

        product->getFilterEngine().withActivePath ([] (auto& path) { EXPECT_EQ (path.getGateGain(), 0.0); });
    }
}

TEST (BlockProcessing, GateOpensForContentAboveTheCutoff)
{
    struct Case { const char* name; bool toneInOneChannel; };
    // The second case puts the trigger into one channel only, yet both outputs are compared with
    // the ungated product. The gate thus has to open for the two channels together, whichever one
    // holds the high content.
    for (const Case c : { Case { "noise", false }, Case { "21.5 kHz at -40 dB in the right channel", true } })
    {
        Product gated, plain;
        gated.set (Index::dynamicIndex, 1.0);
        gated->prepareToPlay (44100.0, 512);
        plain->prepareToPlay (44100.0, 512);
        gated.settle();
        plain.settle();

        auto input = smoothSine (2, 44100, 1000.0, 44100.0, 0.3);
        if (c.toneInOneChannel)
        {
            const auto tone = testsupport::makeSine (1, 44100, 21500.0, 44100.0, 0.01);
            for (size_t i = 0; i < input[1].size(); ++i)
                input[1][i] += tone[0][i];
        }
        else
        {
            input = testsupport::makeNoise (2, 44100, 0.3, 21);
        }

        auto gatedOut = input, plainOut = input;
        gated.process (gatedOut);
        plain.process (plainOut);

        EXPECT_GT (gated->getFilterEngine().getStereoPath().getGateGain(), 0.999999) << c.name;

        // Open: the filtered signal in both channels, as without the gate.
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 22050; i < input[ch].size(); ++i)
                ASSERT_NEAR (gatedOut[ch][i], plainOut[ch][i], 1e-9) << c.name << " channel " << ch;
    }
}

// The expected output comes from a second instance fed the same noise with the affected chunks
// already zeroed. Exact equality shows that a bad value leaves nothing behind in the filter
// history or the gate. 100000.0 is in the list as a finite value that already counts as too large.
TEST (BlockProcessing, NonFiniteOrHugeInputSilencesOnlyItsChunkOnBothPaths)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1.0e6, 100000.0 };

    for (bool mono : { false, true })
    {
        const int channels = mono ? 1 : 2;
        auto input = testsupport::makeNoise (channels, 3 * 44100, 0.3, 4);
        auto cleaned = input;

        int k = 0;
        for (double value : bad)
        {
            const size_t at = (size_t) (10007 + 9000 * k++);
            // Only the last channel gets the bad value, while the loop below clears the chunk in
            // every channel: in stereo, one bad channel silences both for those 32 samples.
            input[(size_t) channels - 1][at] = value;

            // The guard works on whole chunks of 32, counted from the block start.
            const size_t chunk = at / 32 * 32;
            for (auto& channel : cleaned)
                for (size_t i = chunk; i < chunk + 32; ++i)
                    channel[i] = 0.0;
        }

        Product product, reference;
        for (auto* p : { &product, &reference })
        {
            if (mono)
                p->useLayout (juce::AudioChannelSet::mono());
            p->set (Index::dynamicIndex, 1.0);
            (*p)->prepareToPlay (44100.0, 512);
            p->settle();
        }

        auto out = input, expected = cleaned;
        product.process (out);
        reference.process (expected);

        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < out[(size_t) c].size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out[(size_t) c][i])) << "mono " << mono << " at " << i;
                ASSERT_EQ (out[(size_t) c][i], expected[(size_t) c][i]) << "mono " << mono << " at " << i;
            }

        // The gate is still alive: the noise keeps it open.
        product->getFilterEngine().withActivePath ([] (auto& path) { EXPECT_GT (path.getGateGain(), 0.999); });
    }
}

// Tests the gate without the processor around it, so the bad value reaches the detector directly.
// A recursive smoother that took in a NaN would keep it for good, and the gate could never open
// again.
TEST (BlockProcessing, GateDetectorRecoversFromANonFiniteValue)
{
    DynamicGate<double> gate;
    gate.prepare (44100.0);
    gate.reset();

    double filtered[32], dry[32];
    auto run = [&] (double poison, int chunks)
    {
        for (int k = 0; k < chunks; ++k)
        {
            // The buffers are refilled for each chunk because the gate writes its result into the
            // filtered one. Against a silent dry signal, the alternating 0.1 is a difference of
            // about -20 dB, well above the level that opens the gate.
            for (int i = 0; i < 32; ++i)
            {
                dry[i] = 0.0;
                filtered[i] = (i % 2 == 0 ? 0.1 : -0.1);
            }
            filtered[7] = poison;
            gate.process (filtered, dry, 32);
        }
    };

    run (std::numeric_limits<double>::quiet_NaN(), 1);
    // With a finite value in that place the chunks are ordinary again; 2000 of them are 64000
    // samples, about 1.45 s, ample time for the smoothed gain to rise to 1.
    run (0.1, 2000);
    EXPECT_GT (gate.getGain(), 0.999);
    EXPECT_TRUE (std::isfinite (filtered[0]));

    run (std::numeric_limits<double>::infinity(), 1);
    run (0.1, 2000);
    EXPECT_GT (gate.getGain(), 0.999);
}

// The argument is a mean power, not an amplitude, so decibels are 10 log10: 1.0e-8 is -80 dB. The
// gate is fully open from there up and fully closed at -90 dB and below. A NaN also maps to
// closed.
TEST (BlockProcessing, GateLevelLaw)
{
    EXPECT_EQ (DynamicGate<double>::targetGain (1.0), 1.0);
    EXPECT_EQ (DynamicGate<double>::targetGain (1.0e-8), 1.0);       // -80 dB
    EXPECT_EQ (DynamicGate<double>::targetGain (1.0e-9), 0.0);       // -90 dB
    EXPECT_EQ (DynamicGate<double>::targetGain (0.0), 0.0);
    EXPECT_EQ (DynamicGate<double>::targetGain (std::numeric_limits<double>::quiet_NaN()), 0.0);

    for (double level : { -89.0, -87.5, -85.0, -82.0, -80.5 })
    {
        // Between the limits the gain follows a seventh-order smoothstep in t, flat at both ends
        // so the gate has no kink there. At -85 dB, t is 0.5 and the gain is 0.0625 * (35 - 42 +
        // 17.5 - 2.5) = 0.5.
        const double t = (level + 90.0) / 10.0;
        const double expected = std::pow (t, 4) * (35.0 - 84.0 * t + 70.0 * t * t - 20.0 * t * t * t);
        EXPECT_NEAR (DynamicGate<double>::targetGain (std::pow (10.0, level / 10.0)), expected, 1e-12) << level;
    }

    // The smoothers: two coincident poles at 10/pi Hz, first-order at 50/pi and 10/pi Hz.
    DynamicGate<double> gate;
    gate.prepare (44100.0);
    // r is the bilinear transform's cotangent for 10/pi Hz, since pi times the frequency over the
    // rate is 10 / 44100; it is about 4410. v equals (r + 1) squared, which gives the double pole
    // (r - 1) / (r + 1). b0 is then only about 5.1e-8, hence its much tighter tolerance.
    const double r = 1.0 / std::tan (10.0 / 44100.0);
    const double v = r * r + 2.0 * r + 1.0;
    EXPECT_NEAR (gate.getDetectorCoefficients().b0, 1.0 / v, 1e-18);
    EXPECT_NEAR (gate.getDetectorCoefficients().c1, -2.0 * (1.0 - r * r) / v, 1e-12);
    EXPECT_NEAR (gate.getDetectorCoefficients().c2, -(r * r - 2.0 * r + 1.0) / v, 1e-12);
    const double rise = 1.0 / std::tan (50.0 / 44100.0);
    EXPECT_NEAR (gate.getRiseCoefficients().c1, (rise - 1.0) / (rise + 1.0), 1e-12);
    EXPECT_NEAR (gate.getFallCoefficients().b0, 1.0 / (r + 1.0), 1e-15);
}

//==============================================================================
TEST (BlockProcessing, ANewlyActivePathRunsWithTheCurrentKernelAtOnce)
{
    Product product;
    product.useLayout (juce::AudioChannelSet::mono());
    product->prepareToPlay (44100.0, 512);
    product.settle();

    // The host changes the layout without preparing again; the mono path last ran unbypassed
    // with a 21 kHz kernel.
    product.useLayout (juce::AudioChannelSet::stereo());
    product.settle (0.2);
    EXPECT_TRUE (product->getFilterEngine().isStereoActive());
    // The frequency changes while the stereo path is active, so the mono path has not yet run with
    // the new setting.
    product.set (Index::freqIndex, 16000.0);
    product.settle (0.2);

    product.useLayout (juce::AudioChannelSet::mono());
    auto impulse = testsupport::makeSignal (1, 1024);
    impulse[0][0] = 1.0;
    // There is no settling here on purpose: the impulse is the very first sample after the switch.
    // If the path started with its old kernel, or faded over to the new one, the response would
    // differ from the pure 16 kHz kernel.
    product.process (impulse, 64);
    EXPECT_TRUE (product->isMonoActive());

    const auto kernel = FilterDesign::designKernel (44100.0, 256, 16000.0, 0.65, false);
    for (int t = 0; t < 1024; ++t)
    {
        const int tap = t - 256;
        const double expected = tap >= 0 && tap < 256 ? kernel[(size_t) tap] : 0.0;
        ASSERT_NEAR (impulse[0][(size_t) t], expected, 1e-12) << t;
    }
}

TEST (BlockProcessing, AStereoPathFedOneChannelGivesItToBoth)
{
    Product product;
    product->prepareToPlay (44100.0, 512);
    product.settle();

    // A one-channel buffer straight into the double-precision processing.
    auto input = testsupport::makeNoise (1, 4096, 0.3, 9);
    auto out = input;
    {
        double* pointers[] = { out[0].data() };
        juce::AudioBuffer<double> buffer (pointers, 1, 4096);
        juce::MidiBuffer midi;
        // The processing is called directly here, so the test takes the callback lock itself. The
        // buffer only refers to the samples in out, which therefore hold the result afterwards.
        const juce::ScopedLock sl (product->getCallbackLock());
        product->processDoubleBlock (buffer, midi, false);
    }

    Product twin;
    twin->prepareToPlay (44100.0, 512);
    twin.settle();
    auto both = testsupport::Signal { input[0], input[0] };
    twin.process (both, 4096);

    for (size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (out[0][i], both[0][i]);
        ASSERT_EQ (both[1][i], both[0][i]);
    }
}

TEST (BlockProcessing, AnalysersAreFedOnlyWhileAnEditorIsOpenAndNotOffline)
{
    Product product;
    product->prepareToPlay (44100.0, 512);
    auto& analyser = product->getFilterEngine().getStereoPath().getAnalyser();

    std::vector<double> spectrum;
    unsigned generation = 0;
    // Polls until a new spectrum arrives or the time is up. Each turn also processes some audio,
    // because the analyser gets its input only from processed blocks, and then sleeps to give its
    // worker a chance. The generation is kept between calls, so a spectrum already collected does
    // not count again.
    auto newSpectrumWithin = [&] (int milliseconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < until)
        {
            if (analyser.copyResults (spectrum, generation))
                return true;
            product.settle (0.05);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    };

    EXPECT_FALSE (newSpectrumWithin (300));

    // Offline mode is set before the editor opens; the other way round, a block could be processed
    // in real time with the editor open and feed the analyser.
    product->setNonRealtime (true);
    product->setEditorOpen (true);
    EXPECT_FALSE (newSpectrumWithin (300)) << "offline rendering feeds no analyser";

    product->setNonRealtime (false);
    EXPECT_TRUE (newSpectrumWithin (5000));

    // With both displays off nothing more is pushed; let the worker finish what it has.
    product.set (Index::analyserInIndex, 0.0);
    product.set (Index::analyserOutIndex, 0.0);
    for (int i = 0; i < 3; ++i)
    {
        product.settle (0.05);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        analyser.copyResults (spectrum, generation);
    }
    EXPECT_FALSE (newSpectrumWithin (300)) << "both analyser displays off";

    product->setEditorOpen (false);
}

// Runs the processing under counters while parameters change between blocks and a second thread
// keeps asking for data. The buffers are created beforehand and the parameters are set outside the
// counted scope, so what is counted belongs to the processing calls.
TEST (BlockProcessing, ProcessingAllocatesAndLocksNothingWithEveryFeatureOn)
{
    // Counts the data captures the audio thread makes for a waiting editor.
    struct WatchedProduct : XovCalderwispAudioProcessor
    {
        bool captureData (int id) override
        {
            if (std::this_thread::get_id() == audioThread)
                capturesOnAudioThread.fetch_add (1, std::memory_order_relaxed);
            return XovCalderwispAudioProcessor::captureData (id);
        }

        // The product is constructed on the test's own thread, which also makes the processing
        // calls below, so this id stands for the audio thread.
        const std::thread::id audioThread = std::this_thread::get_id();
        std::atomic<int> capturesOnAudioThread { 0 };
    } product;

    const auto set = [&product] (int index, double plain) { product.getParameterAt (index).setValue (true, plain); };
    set (Index::slopeIndex, 65.0);
    set (Index::dynamicIndex, 1.0);
    set (Index::mixIndex, 60.0);
    product.setEditorOpen (true);
    product.prepareToPlay (48000.0, 4096);

    const int blockSizes[] = { 1, 31, 32, 33, 256, 512, 1000, 4096 };
    auto noise = testsupport::makeNoise (2, 4096, 0.3, 1);
    std::vector<std::vector<float>> floats (2, std::vector<float> (4096));
    juce::MidiBuffer midi;
    size_t allocations = 0, locks = 0;
    int processed = 0;

    if (testsupport::ScopedBlockingLockCounter::isAvailable())
    {
        // The counter sees a blocking lock when there is one.
        juce::CriticalSection section;
        testsupport::ScopedBlockingLockCounter counter;
        const juce::ScopedLock sl (section);
        ASSERT_EQ (counter.count(), 1u);
    }

    // An open editor asks for every data item 100 times a second, waiting for the audio thread
    // to serve it while a block runs.
    std::atomic<bool> editorRunning { true };
    std::atomic<int> editorAnswers { 0 };
    std::thread editor ([&]
    {
        while (editorRunning)
        {
            for (int id = 0; id < XovCalderwispAudioProcessor::numDataIds; ++id)
                product.requestData (id);

            product.readReplies();
            if (product.hasChanged (XovCalderwispAudioProcessor::gateGainData))
                editorAnswers.fetch_add (1);

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // Continues until both goals are met: five seconds of audio, 240000 samples, and 20 captures
    // on the audio thread. The audio runs faster than real time while the editor asks only every
    // 10 ms, so the second goal may take many more rounds than the first.
    for (int round = 0; processed < 5 * 48000 || product.capturesOnAudioThread.load() < 20; ++round)
    {
        ASSERT_LT (processed, 3600 * 48000) << "the audio thread never served the editor";

        // Changes a host or the editor would make between blocks: each reaches the DSP inside
        // the processing (redesigns, bypass ramps, bypass-all, gate and mix).
        set (Index::freqIndex, 16000.0 + 100.0 * (round % 140));
        set (Index::slopeIndex, (round * 7) % 100);
        set (Index::nyquistZeroIndex, (round / 3) % 2);
        set (Index::bypassIndex, (round / 20) % 2);
        set (Index::bypassAllIndex, (round / 31) % 2);
        set (Index::mixIndex, (round * 13) % 101);
        set (Index::dynamicIndex, (round / 5) % 2);

        const int n = blockSizes[round % 8];
        double* pointers[] = { noise[0].data(), noise[1].data() };
        float* floatPointers[] = { floats[0].data(), floats[1].data() };
        juce::AudioBuffer<double> buffer (pointers, 2, n);
        juce::AudioBuffer<float> floatBuffer (floatPointers, 2, n);

        // The wrapper holds the processing lock; nothing inside may wait for another one.
        const juce::ScopedLock sl (product.getCallbackLock());
        testsupport::ScopedAllocationCounter counter;
        testsupport::ScopedBlockingLockCounter lockCounter;
        // Even rounds run in double precision. The second test is reached only on odd rounds, so
        // rounds 3, 9, 15 and so on go through the host's bypassed entry and the other odd ones
        // through normal float processing.
        if (round % 2 == 0)
            product.processBlock (buffer, midi);
        else if (round % 3 == 0)
            product.processBlockBypassed (floatBuffer, midi);
        else
            product.processBlock (floatBuffer, midi);
        allocations += counter.count();
        locks += lockCounter.count();
        processed += n;
    }

    editorRunning = false;
    // The thread uses the product by reference, so it must have ended before the results are read
    // and the product is destroyed.
    editor.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_GT (editorAnswers.load(), 0);
    set (Index::bypassAllIndex, 0.0);
    product.setEditorOpen (false);
}

TEST (BlockProcessing, AnalyserWorkersStartOnlyWhenAnEditorOpensAndStayUntilTheInstanceGoes)
{
    Product product;
    product->prepareToPlay (48000.0, 512);
    product.set (Index::analyserInIndex, 1.0);
    product.settle (0.05);

    auto& engine = product->getFilterEngine();
    const auto running = [&engine]
    {
        return std::make_pair (engine.getStereoPath().getAnalyser().isWorkerRunning(),
                               engine.getMonoPath().getAnalyser().isWorkerRunning());
    };

    // Prepared and processing with the analyser switched on, but nobody looks.
    EXPECT_EQ (running(), std::make_pair (false, false));

    product->setEditorOpen (true);
    // Checked without any settling, so opening the editor must itself start the workers before it
    // returns. Both paths get one, although only the stereo path is active.
    EXPECT_EQ (running(), std::make_pair (true, true));

    // A closed editor leaves them for the next opening; opening again starts nothing new.
    product->setEditorOpen (false);
    EXPECT_EQ (running(), std::make_pair (true, true));
    product->setEditorOpen (true);
    EXPECT_EQ (running(), std::make_pair (true, true));
    product->setEditorOpen (false);
}

// The rings are created by opening the editor, not by prepareToPlay or by the analyser switches,
// so an instance whose editor is never opened goes without them. As with the workers, both paths
// are served and closing takes nothing away.
TEST (BlockProcessing, AnalyserRingsAreMadeOnlyWhenAnEditorOpens)
{
    Product product;
    product->prepareToPlay (48000.0, 512);
    product.settle();

    auto& engine = product->getFilterEngine();
    EXPECT_FALSE (engine.getStereoPath().getAnalyser().hasRing());
    EXPECT_FALSE (engine.getMonoPath().getAnalyser().hasRing());

    // Without an editor nothing is queued for analysis, whatever the analyser switches say.
    product.set (Index::analyserInIndex, 1.0);
    product.settle (0.05);
    EXPECT_EQ (engine.getStereoPath().getAnalyser().getQueuedBlockCount(), 0);

    product->setEditorOpen (true);
    EXPECT_TRUE (engine.getStereoPath().getAnalyser().hasRing());
    EXPECT_TRUE (engine.getMonoPath().getAnalyser().hasRing());

    // Closing the editor keeps the rings for the next time it opens.
    product->setEditorOpen (false);
    EXPECT_TRUE (engine.getStereoPath().getAnalyser().hasRing());
}
