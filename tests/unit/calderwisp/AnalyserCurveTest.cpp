// The analyser's display side: bins, weighting curves, resampling onto bins, spectrum intake,
// ballistics, octave smoothing and tilt; the filter curve and the display's frequency span.

#include "calderwisp/editor/AnalyserCurve.h"
#include "calderwisp/editor/DisplayCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();

    /** An analyser reply: raw bins every `step` Hz from 0 to the Nyquist frequency, each with the
        same complex value on channel A and B = A times bScale. */
    juce::var makeReply (double nyquist, double step, double re, double im, double bScale = 0.0)
    {
        juce::Array<juce::var> values;
        const int m = (int) std::lround (nyquist / step) + 1;

        for (int k = 0; k < m; ++k)
            values.add (k * step);

        for (int k = 0; k < m; ++k)
        {
            values.add (re);
            values.add (im);
            values.add (re * bScale);
            values.add (im * bScale);
        }

        return values;
    }

    double amplitudeForDb (double db) { return std::pow (10.0, db / 20.0); }
}

TEST (DisplayCurvesTest, UpperFrequencyRule)
{
    struct Case { double sampleRate; double expected; };
    const Case cases[] = {
        { 44100, 31972.501953125 }, { 48000, 32400 }, { 88200, 50715 }, { 96000, 55200 },
        { 32000, 23200 }, { 16000, 11600 },
        // Too low for the product alone: the span stays ascending.
        { 11025, 10000 }, { 8000, 10000 },
        // Not a rate at all: as at 44.1 kHz.
        { 0, 31972.501953125 }, { -48000, 31972.501953125 }, { notANumber, 31972.501953125 },
    };

    for (const auto& c : cases)
    {
        const float top = DisplayCurves::upperFrequency (c.sampleRate);
        EXPECT_EQ ((double) top, c.expected) << c.sampleRate;
        EXPECT_GT (top, DisplayCurves::lowerFrequency) << c.sampleRate;
    }
}

TEST (DisplayCurvesTest, FilterCurveMagnitudes)
{
    const double pi = juce::MathConstants<double>::pi;
    const auto plain = [] (double order, double dry)
    {
        DisplayCurves::FilterCurveDescription d;
        d.cutoff = 1000.0; d.order = order; d.dryWeight = dry; d.sampleRate = 48000.0;
        return d;
    };
    auto warped = [&] (double order, double dry)
    {
        auto d = plain (order, dry);
        d.nyquistZero = true;
        d.nyquistCot = 1.0 / std::tan (pi * 1000.0 / 48000.0);
        return d;
    };

    struct Case { const char* name; DisplayCurves::FilterCurveDescription d; double f, expectedDb; };
    const Case cases[] = {
        { "cutoff, order 4", plain (4, 0), 1000, -3.0103 },
        { "cutoff, order 2.5", plain (2.5, 0), 1000, -3.0103 },
        { "cutoff, order 120", plain (120, 0), 1000, -3.0103 },
        { "octave above, order 4", plain (4, 0), 2000, -24.0993 },
        { "passband", plain (4, 0), 100, 0.0 },
        { "warped cutoff, order 4", warped (4, 0), 1000, -3.0103 },
        { "warped cutoff, order 37", warped (37, 0), 1000, -3.0103 },
        { "at the Nyquist frequency", warped (4, 0), 24000, -200.0 },
        { "above the Nyquist frequency", warped (4, 0), 30000, -200.0 },
        { "mix 50 % floor", warped (4, 1e-3), 24000, -60.0 },
        { "mix 50 % deep stop band", plain (4, 1e-3), 1e6, -60.0 },
        { "a floor below -200 dB", plain (120, 0), 20000, -200.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DisplayCurves::filterMagnitudeDb (c.d, c.f), c.expectedDb, 1e-4) << c.name;

    // A description that is no filter at all draws the floor, never NaN.
    auto broken = plain (4, notANumber);
    broken.cutoff = notANumber;
    EXPECT_NEAR (DisplayCurves::filterMagnitudeDb (broken, 1000), -200.0, 1e-9);
    EXPECT_NEAR (DisplayCurves::filterMagnitudeDb (plain (4, 5.0), 1e6), 0.0, 1e-9); // dry weight limited to 1

    juce::Array<juce::var> reply { 1000.0, 4.0, 0.0, 48000.0, 0.5, true };
    const auto d = DisplayCurves::FilterCurveDescription::fromVar (reply);
    EXPECT_EQ (d.cutoff, 1000.0);
    EXPECT_EQ (d.order, 4.0);
    EXPECT_EQ (d.sampleRate, 48000.0);
    EXPECT_EQ (d.nyquistCot, 0.5);
    EXPECT_TRUE (d.nyquistZero);
    const auto empty = DisplayCurves::FilterCurveDescription::fromVar (juce::var());
    EXPECT_EQ (empty.cutoff, 0.0);
    EXPECT_FALSE (empty.nyquistZero);

    std::vector<double> curve;
    DisplayCurves::computeFilterCurveDb (plain (4, 0), { 1000.0, 2000.0 }, curve);
    ASSERT_EQ (curve.size(), 2u);
    EXPECT_NEAR (curve[1], -24.0993, 1e-4);
}

TEST (AnalyserCurveTest, WeightingGains)
{
    struct Case { int type; double f; double expected; double tolerance; };
    const Case cases[] = {
        { 3, 1000, 0.0, 1e-9 }, { 4, 1000, 0.0, 1e-9 }, { 7, 1000, 0.0, 1e-9 }, { 8, 1000, 0.0, 1e-9 },
        { 9, 1000, 0.0, 1e-9 },
        { 7, 100, -19.1, 0.05 }, { 8, 100, -5.6, 0.05 }, { 9, 100, -0.3, 0.05 }, // the standards' tables
        { 7, 10000, -2.5, 0.05 }, { 9, 10000, -4.4, 0.05 },
        { 3, 20, -19.3, 0.1 }, { 3, 20000, 19.6, 0.1 },                         // RIAA recording
        { 4, 2000, 2.6 - 6.0206, 0.15 },                                         // with an integrator
        { 11, 1000, -0.04, 0.03 }, { 11, 6300, 12.2, 0.1 },
        { 2, 20, -38.99, 1e-9 }, { 2, 100, -12.48, 1e-9 }, { 2, 1000, -0.01381, 1e-9 }, { 2, 8000, -11.41, 1e-9 },
        { 2, 20000, AnalyserCurve::cWeightingDb (20000), 1e-12 },
        { 5, 4000, 9.0, 1e-9 }, { 5, 63, AnalyserCurve::weightingGainDb (5, 40, 0, 0), 1e-9 },
        { 5, 1000, 0.0, 1e-12 }, { 6, 1000, 0.0, 1e-12 }, { 6, 8000, 9.0 + 11.0, 1e-9 },
        { 12, 1000, 0.0, 0.0 }, { 12, 50, 0.0, 0.0 }, { -1, 50, 0.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (AnalyserCurve::weightingGainDb (c.type, c.f, 0.0, 1000.0), c.expected, c.tolerance)
            << "type " << c.type << " at " << c.f;

    // The equal-loudness curve joins the C curve smoothly at 20 kHz.
    EXPECT_NEAR (AnalyserCurve::weightingGainDb (2, 19999.0, 0, 0), AnalyserCurve::cWeightingDb (20000), 1e-3);

    for (double f = 1e-3; f < 1e7; f *= 3.0)
    {
        EXPECT_GE (AnalyserCurve::weightingGainDb (3, f, 0, 0), -210.0) << f;
        EXPECT_GE (AnalyserCurve::weightingGainDb (4, f, 0, 0), -210.0) << f;
    }

    AnalyserCurve curve;
    curve.binFrequencies = { 500, 1000, 2000 };
    curve.tiltDb = 3.01;
    curve.updateWeighting();
    ASSERT_EQ (curve.weightingDb.size(), 3u);
    EXPECT_NEAR (curve.weightingDb[0], -3.01, 1e-12);
    EXPECT_NEAR (curve.weightingDb[1], 0.0, 1e-12);
    EXPECT_NEAR (curve.weightingDb[2], 3.01, 1e-12);

    curve.weightingType = 12;
    curve.updateWeighting();
    EXPECT_EQ (curve.weightingDb, std::vector<double> (3, 0.0));
}

TEST (AnalyserCurveTest, ResampleAveragesAndMaxima)
{
    AnalyserCurve curve;
    curve.rebuild (44100, 100, 0);
    const auto ramp = [] (double f) { return 2.0 + 0.001 * f; };

    std::vector<double> x, y;
    for (double f = 0; f <= 24000; f += 10.0)
    {
        x.push_back (f);
        y.push_back (ramp (f));
    }

    curve.resampleToBins (x, y, true);
    for (size_t i = 0; i < curve.binFrequencies.size(); i += 37)
    {
        const auto& e = curve.binEdges[i];
        const double expected = e.second <= 24000 ? ramp (0.5 * (e.first + e.second)) : 0.0;
        if (e.first < 24000 && e.second > 24000)
            continue; // straddles the end of the input
        EXPECT_NEAR (curve.resampled[i], expected, 1e-9) << i;
    }

    // Coarse input: most bins hold no point; the maximum mode reads the line at their centre.
    x = { 0, 5000, 10000, 15000, 20000, 25000, 30000, 35000 };
    y.clear();
    for (double f : x)
        y.push_back (ramp (f));
    curve.resampleToBins (x, y, false);
    for (size_t i = 0; i < curve.binFrequencies.size(); i += 41)
        EXPECT_NEAR (curve.resampled[i], ramp (curve.binFrequencies[i]), 1e-9) << i;

    // Input that starts above the lowest bins: those bins get 0.
    x = { 10000, 12000, 40000 };
    y = { 1, 1, 1 };
    curve.resampleToBins (x, y, true);
    EXPECT_EQ (curve.resampled[0], 0.0);
    EXPECT_GT (curve.resampled[600], 0.0);

    // Already on the bin grid: copied, the remaining bins 0.
    x.assign (curve.binFrequencies.begin(), curve.binFrequencies.begin() + 100);
    y.assign (100, 3.0);
    curve.resampleToBins (x, y, true);
    EXPECT_EQ (curve.resampled[99], 3.0);
    EXPECT_EQ (curve.resampled[100], 0.0);

    // Fewer than two points write nothing.
    curve.resampleToBins ({ 1000 }, { 5 }, true);
    EXPECT_EQ (curve.resampled[99], 3.0);
}

TEST (AnalyserCurveTest, BinsFromEightKilohertzToTheUpperFrequency)
{
    AnalyserCurve curve;
    curve.rebuild (44100, 100, 0);

    ASSERT_EQ (curve.binFrequencies.size(), 1024u);
    EXPECT_NEAR (curve.binFrequencies[0], 8000.0, 1e-9);
    EXPECT_NEAR (curve.binFrequencies[1], 8010.8416, 1e-4);
    EXPECT_NEAR (curve.binFrequencies[1023], 31972.501953125, 1e-7);

    for (size_t i = 0; i + 1 < 1024; ++i)
    {
        EXPECT_DOUBLE_EQ (curve.binEdges[i].second, curve.binEdges[i + 1].first);
        EXPECT_NEAR (curve.binLogWidths[i], std::log (curve.binEdges[i].second / curve.binEdges[i].first), 1e-12);
    }

    EXPECT_NEAR (curve.binEdges[0].first, 8000.0 * 8000.0 / std::sqrt (8000.0 * 8010.8416), 1e-3);
    EXPECT_EQ (curve.spectrumDb, std::vector<double> (1024, -210.0));

    for (double rate : { 8000.0, 11025.0 })
    {
        curve.rebuild (rate, 100, 0);
        EXPECT_GT (curve.binFrequencies[1023], curve.binFrequencies[0] * 1.2) << rate;
        for (size_t i = 0; i + 1 < 1024; ++i)
            ASSERT_LT (curve.binFrequencies[i], curve.binFrequencies[i + 1]) << rate;
    }
}

TEST (AnalyserCurveTest, BallisticsRiseAtOnceAndFallWithTheRelease)
{
    AnalyserCurve curve;
    curve.rebuild (44100, 100, 0);
    std::vector<double> out;

    ASSERT_TRUE (curve.takeSpectrum (makeReply (22050, 10, 1.0, 0.0))); // 0 dB
    EXPECT_NEAR (curve.spectrumDb[500], 0.0, 1e-12);
    curve.smoothForDisplay (out);
    EXPECT_NEAR (out[500], 0.0, 1e-12);

    ASSERT_TRUE (curve.takeSpectrum (makeReply (22050, 10, 0.0, 0.0)));
    EXPECT_EQ (curve.spectrumDb[500], -210.0);

    const double expected[] = { -1.60308, -4.78478, -7.91790, -11.00318 };
    for (double e : expected)
    {
        curve.smoothForDisplay (out);
        EXPECT_NEAR (out[500], e, 1e-5);
        EXPECT_NEAR (out[10], e, 1e-5);
    }

    // A new sample rate resets the display to the floor at once.
    curve.rebuild (48000, 100, 0);
    curve.smoothForDisplay (out);
    EXPECT_NEAR (out[500], -210.0, 1e-9);
}

TEST (AnalyserCurveTest, RiseFollowsTheSpectrumRate)
{
    AnalyserCurve curve;
    curve.rebuild (48000, 100, 0);
    std::vector<double> out;
    const auto reply = makeReply (24000, 10, 1.0, 0.0);

    curve.takeSpectrum (reply);
    EXPECT_EQ (curve.attackCoefficients.b0, 1.0); // every tick so far: a pass-through

    for (int arrival = 0; arrival < 10; ++arrival)
    {
        for (int tick = 0; tick < 3; ++tick)
            curve.smoothForDisplay (out);
        curve.takeSpectrum (reply);
    }

    const auto expected = FirstOrderCoefficients::lowPass (0.732936 / 3.0);
    EXPECT_DOUBLE_EQ (curve.attackCoefficients.b0, expected.b0);
    EXPECT_DOUBLE_EQ (curve.attackCoefficients.a, expected.a);

    // A rebuild keeps the estimate.
    curve.rebuild (44100, 100, 0);
    EXPECT_DOUBLE_EQ (curve.attackCoefficients.a, expected.a);

    // One rising step of a bin at rest on the floor with that low-pass.
    curve.takeSpectrum (reply);
    curve.smoothForDisplay (out);
    EXPECT_NEAR (out[100], expected.b0 * 0.0 + expected.b1 * -210.0 + expected.a * -210.0, 1e-9);
}

TEST (AnalyserCurveTest, SpectrumIntakeTakesTheLouderChannelAndSurvivesBadReplies)
{
    AnalyserCurve curve;
    curve.rebuild (48000, 100, 0);

    curve.takeSpectrum (makeReply (24000, 10, amplitudeForDb (-20), 0.0, 10.0)); // B is 20 dB louder
    EXPECT_NEAR (curve.spectrumDb[300], 0.0, 1e-9);

    curve.takeSpectrum (makeReply (24000, 10, 0.0, amplitudeForDb (-40), 0.1));
    EXPECT_NEAR (curve.spectrumDb[300], -40.0, 1e-9);

    // Not an array, or too short: nothing changes.
    EXPECT_FALSE (curve.takeSpectrum (juce::var (3.0)));
    EXPECT_TRUE (curve.takeSpectrum (juce::var (juce::Array<juce::var> { 1.0, 2.0 })));
    EXPECT_NEAR (curve.spectrumDb[300], -40.0, 1e-9);

    // NaN samples show as silence rather than sticking in the smoothers.
    curve.takeSpectrum (makeReply (24000, 10, notANumber, 0.0, 1.0));
    EXPECT_EQ (curve.spectrumDb[300], -210.0);
    std::vector<double> out;
    curve.smoothForDisplay (out);
    for (double v : out)
        ASSERT_FALSE (std::isnan (v));

    // A trailing raw bin at 0 Hz is not part of the spectrum.
    juce::Array<juce::var> values { 8000.0, 40000.0, 0.0 };
    for (int k = 0; k < 3; ++k)
        for (double v : { 1.0, 0.0, 0.0, 0.0 })
            values.add (v);
    curve.takeSpectrum (values);
    EXPECT_NEAR (curve.spectrumDb[500], 0.0, 1e-9);
}

TEST (AnalyserCurveTest, OctaveSmoothingAndTilt)
{
    AnalyserCurve curve;
    std::vector<double> out;

    // A flat spectrum stays flat under smoothing; the tilt adds its line.
    curve.rebuild (44100, 100, 2);
    EXPECT_EQ (curve.smoothingType, 2);
    curve.weightingEnabled = true;
    curve.tiltDb = 3.01;
    curve.updateWeighting();
    curve.takeSpectrum (makeReply (22050, 10, 1.0, 0.0));
    curve.smoothForDisplay (out);
    for (size_t i = 0; i < out.size(); i += 50)
    {
        const double f = curve.binFrequencies[i];
        const double expected = f * 1.3 < 22050 ? 3.01 * std::log2 (f / 1000.0) : out[i]; // clear of the band edge
        EXPECT_NEAR (out[i], expected, 1e-6) << i;
    }

    // A step in power spreads over the window in both directions and no further.
    curve.weightingEnabled = false;
    curve.rebuild (96000, 100, 2);
    const double* data = nullptr;
    std::vector<double> reply;
    const int m = 4801;
    for (int k = 0; k < m; ++k)
        reply.push_back (k * 10.0);
    for (int k = 0; k < m; ++k)
        for (double v : { k * 10.0 < 24000 ? 1.0 : 0.0, 0.0, 0.0, 0.0 })
            reply.push_back (v);
    data = reply.data();
    curve.takeSpectrum (data, reply.size());
    curve.smoothForDisplay (out);

    size_t step = 0;
    while (curve.binFrequencies[step] < 24000)
        ++step;

    const double window = std::log (2.0) / 3.0 / curve.binLogWidths[step]; // bins per window
    EXPECT_NEAR (out[step - (size_t) (2.5 * window)], 0.0, 1e-9);
    EXPECT_LT (out[step + (size_t) (2.5 * window)], -150.0); // only the running sums' rounding is left
    EXPECT_LT (out[step + 5], -1.0);
    EXPECT_GT (out[step + 5], -20.0);
    EXPECT_LT (out[step - 5], 0.0);
    for (size_t i = step - (size_t) (2.5 * window); i < step + (size_t) (2.5 * window); ++i)
        ASSERT_LE (out[i + 1], out[i] + 1e-9) << i; // falls monotonically across the step

    // "Raw" shows the spectrum unchanged.
    curve.rebuild (96000, 100, 0);
    curve.takeSpectrum (data, reply.size());
    curve.smoothForDisplay (out);
    EXPECT_EQ (out[step - 3], curve.spectrumDb[step - 3]);
    EXPECT_EQ (curve.smoothingType, 0);
    EXPECT_EQ (AnalyserCurve::smoothingTypeForChoice (1), 4);
    EXPECT_DOUBLE_EQ (AnalyserCurve::smoothingWidth (4), std::log (2.0) / 12.0);
}
