/*
 * Feeds impulses, tones and noise through the built plug-in in host blocks and compares the result
 * with the delayed input, a closed-form magnitude or a second instance. The run helper writes the
 * output over the signal it is given, so a test that needs its input afterwards runs a copy.
 * Except where a fade itself is measured, a parameter change is followed by settle or by a stretch
 * of unchecked samples, so that the fade is over. Exact comparisons read the input one latency
 * earlier, which is 384 samples at 44100 and 48000 Hz.
 */
#include "support/host/PluginFixture.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using testsupport::PluginTest;

// The filter as a host hears it: the built plug-in, loaded through its VST 2 entry.

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Positions in the plug-in's parameter list, whose order HostLoadTest checks by name. A
    // parameter inserted before one of these would make the tests turn the wrong one.
    constexpr int freq = 0, bypass = 1, bypassAll = 2, slope = 5, mix = 6, dynamic = 7;

    using Signal = std::vector<std::vector<double>>;

    Signal silence (int samples)                { return Signal (2, std::vector<double> ((size_t) samples, 0.0)); }

    Signal noise (int samples, double amplitude, unsigned seed)
    {
        // The seed is fixed by the caller, so a failing sample index can be reproduced.
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> uniform (-amplitude, amplitude);
        auto s = silence (samples);
        // Each value is rounded to float first, so it goes through the float entry unchanged and
        // the delayed input can be compared with ASSERT_EQ on both entries.
        for (auto& channel : s)
            for (auto& x : channel)
                x = (double) (float) uniform (random);
        return s;
    }

    /** A tone with a 200 ms raised-cosine start, so it has nothing near the cutoff. */
    Signal tone (int samples, double frequency, double rate, double amplitude)
    {
        auto s = silence (samples);
        // At 44100 Hz the fade takes 8820 samples; the tone tests measure from 0.3 s, another 4410
        // samples later.
        const int fade = (int) (0.2 * rate);
        for (auto& channel : s)
            for (int i = 0; i < samples; ++i)
            {
                const double envelope = i < fade ? 0.5 * (1.0 - std::cos (pi * i / fade)) : 1.0;
                channel[(size_t) i] = envelope * amplitude * std::sin (2.0 * pi * frequency * i / rate);
            }
        return s;
    }

    /** Host blocks of blockSize, through the double or the float entry. */
    void run (vsthost::Instance& instance, Signal& signal, bool useDouble = true)
    {
        // The length is taken from the first channel, so both channels must be equally long.
        const int total = (int) signal[0].size();
        const int blockSize = instance.blockSize;
        std::vector<std::vector<float>> floats (2, std::vector<float> ((size_t) blockSize));
        std::vector<std::vector<float>> floatsOut (2, std::vector<float> ((size_t) blockSize));
        std::vector<std::vector<double>> doublesOut (2, std::vector<double> ((size_t) blockSize));

        for (int pos = 0; pos < total; pos += blockSize)
        {
            // The last block may be short: 44100 samples in blocks of 512 make 86 full blocks and
            // one of 68.
            const int n = std::min (blockSize, total - pos);
            if (useDouble)
            {
                // The plug-in reads straight from the signal but writes to separate buffers. The
                // copy back waits until the call returns, so input and output never overlap.
                double* in[] = { signal[0].data() + pos, signal[1].data() + pos };
                double* out[] = { doublesOut[0].data(), doublesOut[1].data() };
                instance.processDouble (in, out, n);
                for (size_t c = 0; c < 2; ++c)
                    std::copy (doublesOut[c].begin(), doublesOut[c].begin() + n, signal[c].begin() + pos);
            }
            else
            {
                for (size_t c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        floats[c][(size_t) i] = (float) signal[c][(size_t) (pos + i)];
                float* in[] = { floats[0].data(), floats[1].data() };
                float* out[] = { floatsOut[0].data(), floatsOut[1].data() };
                instance.process (in, out, n);
                for (size_t c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        signal[c][(size_t) (pos + i)] = (double) floatsOut[c][(size_t) i];
            }
        }
    }

    // Runs silence and drops the output, so that new parameter values are taken up and fades
    // finish before a test measures. The default at 44100 Hz is 22050 samples.
    void settle (vsthost::Instance& instance, double seconds = 0.5)
    {
        auto s = silence ((int) (seconds * instance.sampleRate));
        run (instance, s);
    }

    /** Amplitude of the component at f (a least-squares fit of a sine and a cosine). */
    double amplitudeAt (const std::vector<double>& x, size_t from, size_t to, double f, double rate)
    {
        double s = 0.0, c = 0.0;
        for (size_t i = from; i < to; ++i)
        {
            s += x[i] * std::sin (2.0 * pi * f * (double) i / rate);
            c += x[i] * std::cos (2.0 * pi * f * (double) i / rate);
        }
        // Over many periods a sine of amplitude A sums to about A * N / 2 against its own phase.
        // The factor 2 / N recovers A, and the root of both squares makes the phase, and so the
        // latency, irrelevant.
        return 2.0 * std::sqrt (s * s + c * c) / (double) (to - from);
    }

    // A Butterworth magnitude whose order grows from 4 at 0 % slope to 120 at 100 %. At 65 % the
    // order is about 36.5, so 22000 Hz against a cutoff of 21000 Hz comes out near -15 dB. At the
    // cutoff itself it is -3 dB for any slope.
    double designedMagnitude (double f, double cutoff, double slopePercent)
    {
        const double order = 4.0 * std::pow (30.0, slopePercent / 100.0);
        return 1.0 / std::sqrt (1.0 + std::pow (f / cutoff, 2.0 * order));
    }

    double decibels (double x) { return 20.0 * std::log10 (x); }
}

class FilterProcessing : public PluginTest
{
protected:
    // Gives a settled instance at 65 % slope, the value the attenuation test passes to
    // designedMagnitude. The cutoff stays at its default, which that test takes to be 21000 Hz.
    std::unique_ptr<vsthost::Instance> makeFilter (double rate, int blockSize = 512)
    {
        auto instance = makeInstance (rate, blockSize);
        instance->setParameter (slope, 0.65f);
        settle (*instance);
        return instance;
    }
};

TEST_F (FilterProcessing, ImpulseComesOutAtTheReportedLatencyAtEveryRate)
{
    // The latency is not a fixed time: 384 samples are 8 ms at 48000 Hz, while 720 at 96000 Hz and
    // 1440 at 192000 Hz are both 7.5 ms.
    const struct { double rate; int latency; } cases[] = { { 44100.0, 384 }, { 48000.0, 384 }, { 96000.0, 720 }, { 192000.0, 1440 } };

    for (const auto& c : cases)
        for (bool useDouble : { true, false })
        {
            auto instance = makeFilter (c.rate);
            ASSERT_EQ (instance->getEffect()->initialDelay, c.latency) << c.rate;

            // Four latencies leave room for the peak and for the mirrored samples on both sides of
            // it.
            auto s = silence (4 * c.latency);
            s[0][0] = 1.0;
            s[1][0] = 0.5;
            run (*instance, s, useDouble);

            for (size_t ch = 0; ch < 2; ++ch)
            {
                // This finds the largest signed value, not the largest magnitude, which suits a
                // positive impulse.
                const auto peak = std::max_element (s[ch].begin(), s[ch].end()) - s[ch].begin();
                EXPECT_EQ (peak, c.latency) << c.rate << " channel " << ch << " double " << useDouble;

                // Linear phase: the response is symmetric about the latency, down to the -120 dB
                // of the trim (its outermost tap below the centre has its mirror cut away).
                const double tolerance = useDouble ? 1e-13 : 1e-7;
                // For a latency of 384, k runs from 1 to 191 and compares samples 385 and 383
                // first, 575 and 193 last.
                for (int k = 1; k < c.latency / 2; ++k)
                {
                    const double after = s[ch][(size_t) (c.latency + k)], before = s[ch][(size_t) (c.latency - k)];
                    // Where one side is practically zero, its mirror may still hold a tap of up to
                    // 1e-6, far above the tolerance, so only that limit is checked.
                    if (std::min (std::abs (after), std::abs (before)) < 1e-12)
                        ASSERT_LT (std::max (std::abs (after), std::abs (before)), 1e-6) << c.rate << " k " << k;
                    else
                        ASSERT_NEAR (after, before, tolerance) << c.rate << " k " << k;
                }
            }
        }

    // A new rate announces its new latency.
    auto instance = makeFilter (44100.0);
    // A VST 2 host changes the sample rate only while the effect is suspended; the new delay is
    // read after resume.
    instance->suspend();
    instance->setSampleRate (96000.0);
    instance->resume();
    EXPECT_EQ (instance->getEffect()->initialDelay, 720);
}

TEST_F (FilterProcessing, AOneKilohertzSinePassesUnchanged)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto instance = makeFilter (rate);
        const int latency = instance->getEffect()->initialDelay;
        const auto input = tone ((int) rate, 1000.0, rate, 0.5);
        auto out = input;
        run (*instance, out);

        // Gain of the output against the delayed input over the steady part.
        for (size_t ch = 0; ch < 2; ++ch)
        {
            double cross = 0.0, power = 0.0, residual = 0.0;
            // Starting at 0.3 s skips the tone's fade and keeps i - latency from going below zero.
            for (size_t i = (size_t) (0.3 * rate); i < out[ch].size(); ++i)
            {
                const double d = input[ch][i - (size_t) latency];
                cross += out[ch][i] * d;
                power += d * d;
            }
            // The projection on the delayed input gives the gain alone; the residual below also
            // catches phase errors and distortion.
            const double gain = cross / power;
            for (size_t i = (size_t) (0.3 * rate); i < out[ch].size(); ++i)
                residual = std::max (residual, std::abs (out[ch][i] - input[ch][i - (size_t) latency]));

            EXPECT_LT (std::abs (decibels (gain)), 0.01) << rate;
            // 0.01 dB on an amplitude of 0.5 is a deviation of about 0.00058.
            EXPECT_LT (residual, 0.5 * (std::pow (10.0, 0.01 / 20.0) - 1.0)) << rate;
        }
    }
}

TEST_F (FilterProcessing, ToneAboveTheCutoffIsAttenuatedAsDesigned)
{
    // The cases run from the cutoff itself, 3 dB down, to 25000 Hz, about 55 dB down. The first
    // lies only 550 Hz below half its sample rate.
    const struct { double rate, f; } cases[] = { { 44100.0, 21500.0 }, { 96000.0, 22000.0 }, { 96000.0, 25000.0 }, { 96000.0, 21000.0 } };

    for (const auto& c : cases)
    {
        auto instance = makeFilter (c.rate);
        const auto input = tone ((int) c.rate, c.f, c.rate, 0.5);
        auto out = input;
        run (*instance, out);

        const size_t from = (size_t) (0.3 * c.rate), to = out[0].size();
        const double measured = amplitudeAt (out[0], from, to, c.f, c.rate) / amplitudeAt (input[0], from, to, c.f, c.rate);
        EXPECT_NEAR (decibels (measured), decibels (designedMagnitude (c.f, 21000.0, 65.0)), 0.5) << c.rate << " " << c.f;
    }
}

TEST_F (FilterProcessing, MixZeroGivesTheInputDelayedByTheLatencyExactly)
{
    for (bool useDouble : { true, false })
    {
        auto instance = makeInstance (48000.0, 512);
        // Set before settle, so the mix has reached zero when the noise begins.
        instance->setParameter (mix, 0.0f);
        settle (*instance);

        const auto input = noise (48000, 0.5, 3);
        auto out = input;
        run (*instance, out, useDouble);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 384; i < out[ch].size(); ++i)
                ASSERT_EQ (out[ch][i], input[ch][i - 384]) << "double " << useDouble << " at " << i;
    }
}

TEST_F (FilterProcessing, HostBypassFadesOutAndBackIn)
{
    const double rate = 44100.0;
    auto instance = makeFilter (rate);
    // Never bypassed but fed the same input, it supplies the filtered signal that the bypassed
    // instance blends with.
    auto reference = makeFilter (rate);

    // 8192 is 16 blocks of 512, so each switch falls on a block boundary and both instances see
    // the same blocks.
    const int segment = 8192;
    const auto input = noise (3 * segment, 0.3, 7);
    auto processed = input;
    run (*reference, processed);

    Signal out;
    for (int k = 0; k < 3; ++k)
    {
        Signal part;
        for (auto& channel : input)
            part.emplace_back (channel.begin() + k * segment, channel.begin() + (k + 1) * segment);
        instance->setParameter (bypass, k == 1 ? 1.0f : 0.0f);
        run (*instance, part);
        if (k == 0)
            out = part;
        else
            for (size_t c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), part[c].begin(), part[c].end());
    }

    // out = w * processed + (1 - w) * dry, with the ramp of the block processing: 50 ms fade out,
    // then bypassed; on return 2B = 512 samples of dry signal, then a 50 ms fade in.
    const double span = 2205.0, rampStart = 512.0;
    for (size_t t = (size_t) segment; t < 3 * (size_t) segment; ++t)
    {
        const double dry = input[0][t - 384], wet = processed[0][t];
        double expected;
        // 441 samples into the fade out the weight is (2205 - 441) / 2205 = 0.8.
        if (t < 2 * (size_t) segment)
            expected = std::max (0.0, span - (double) (t - segment)) / span;
        else
        {
            const double counter = (double) (t - 2 * segment);
            // 953 samples after the return the weight is (953 - 512) / 2205 = 0.2; it reaches 1 at
            // sample 2717.
            expected = counter > rampStart ? std::min (1.0, (counter - rampStart) / span) : 0.0;
        }

        if (expected == 0.0)
        {
            ASSERT_EQ (out[0][t], dry) << t;
        }
        else if (expected == 1.0)
        {
            ASSERT_EQ (out[0][t], wet) << t;
        }
        else if (std::abs (wet - dry) > 1e-3)
        {
            // Solves the blend for its weight. Samples where wet and dry nearly agree are left
            // out, since dividing by their difference would magnify rounding errors.
            ASSERT_NEAR ((out[0][t] - dry) / (wet - dry), expected, 1e-9) << t;
        }
    }
}

TEST_F (FilterProcessing, BypassAllInOneInstanceBypassesAnother)
{
    auto a = makeFilter (44100.0);
    auto b = makeFilter (44100.0);

    a->setParameter (bypassAll, 1.0f);
    settle (*a, 0.05);  // reaches A's processing within one round of its parameters

    const auto input = noise (44100, 0.3, 9);
    auto out = input;
    run (*b, out);
    // The first 3000 samples, 68 ms, are left unchecked while B goes over to bypass.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 3000; i < out[c].size(); ++i)
            ASSERT_EQ (out[c][i], input[c][i - 384]) << "B passes its delayed input";

    // The switch is shared between instances, so it is released through A, which must process to
    // pass it on. B then gets 4410 samples to return to filtering.
    a->setParameter (bypassAll, 0.0f);
    settle (*a, 0.05);
    settle (*b, 0.1);
    out = input;
    run (*b, out);
    EXPECT_NE (out[0][10000], input[0][10000 - 384]) << "B filters again";
}

TEST_F (FilterProcessing, GateOpensForContentAboveTheCutoffAndStaysClosedBelow)
{
    const double rate = 44100.0;

    {
        auto gated = makeFilter (rate);
        gated->setParameter (dynamic, 1.0f);
        settle (*gated, 0.05);

        // The tone's soft start matters here: an abrupt one would spread energy above the cutoff
        // and could open the gate.
        const auto input = tone ((int) rate, 1000.0, rate, 0.5);
        auto out = input;
        run (*gated, out);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 384; i < out[c].size(); ++i)
                ASSERT_EQ (out[c][i], input[c][i - 384]) << "closed: the delayed input exactly";
    }

    {
        auto gated = makeFilter (rate);
        auto plain = makeFilter (rate);
        gated->setParameter (dynamic, 1.0f);
        settle (*gated, 0.05);

        // Noise at this rate reaches up to 22050 Hz, past the cutoff, and so opens the gate. The
        // comparison waits 0.5 s for that.
        const auto input = noise ((int) rate, 0.3, 13);
        auto gatedOut = input, plainOut = input;
        run (*gated, gatedOut);
        run (*plain, plainOut);

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = (size_t) (0.5 * rate); i < input[c].size(); ++i)
                ASSERT_NEAR (gatedOut[c][i], plainOut[c][i], 1e-9) << "open: filtered as without the gate";
    }
}
