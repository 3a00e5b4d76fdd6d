/*
 * Checks the low-pass kernel design stage by stage: the order taken from the slope, the target
 * magnitude, the packed spectrum, the windowed and trimmed taps, and the response those taps
 * really have. The helpers build on one another: the reference order feeds the reference
 * magnitude, which feeds a complete reference kernel, and others measure a finished kernel from
 * outside. The tests share nothing but constants, so their order doesn't matter.
 */
#include "calderwisp/dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// The design is checked against the formulas evaluated here on their own, in double precision,
// with a naive inverse DFT in place of the program's FFT.

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Equal steps of the slope multiply the order by equal factors: 0 gives 4, 0.65 about 36.5, 1
    // gives 120.
    double referenceOrder (double slopeFraction)
    {
        return 4.0 * std::pow (30.0, slopeFraction);
    }

    // Butterworth magnitude, 1 / sqrt (1 + x^2n). At the cutoff x is 1, which gives 1 / sqrt (2)
    // whatever the order. With the Nyquist zero, x is a ratio of tangents instead of frequencies:
    // the axis stretches towards infinity at Nyquist while the cutoff stays in place.
    double referenceMagnitude (double f, double rate, double cutoff, double slopeFraction, bool nyquistZero)
    {
        const double n = referenceOrder (slopeFraction);
        double x = f / cutoff;

        if (nyquistZero)
        {
            // Needed as a case of its own: with k = 0 the product below would be 0 at Nyquist too,
            // and the result 1 instead of 0.
            if (f >= rate / 2.0)
                return 0.0;

            // A cutoff past Nyquist has a negative tangent, and a negative x has no real power for
            // a fractional exponent. With k = 0, x is 0 below Nyquist and those frequencies pass
            // at 1.
            const double k = cutoff < rate / 2.0 ? 1.0 / std::tan (pi * cutoff / rate) : 0.0;
            x = std::tan (pi * f / rate) * k;
        }

        // Steep slopes overflow here: at 192 kHz with a 20 kHz cutoff and slope 1, x is about 900
        // in the last bin below Nyquist, and its 240th power exceeds a double's range. Such a bin
        // counts as fully stopped.
        const double p = std::pow (x, 2.0 * n);
        return std::isfinite (p) ? 1.0 / std::sqrt (1.0 + p) : 0.0;
    }

    /** The kernel by the textbook steps: magnitude on N bins, real inverse DFT, shift by N/2,
        Hann window, trim at -120 dB to the next zero crossing. */
    std::vector<double> referenceKernel (double rate, int size, double cutoff, double slopeFraction, bool nyquistZero)
    {
        const int half = size / 2;
        std::vector<double> magnitude ((size_t) half + 1);
        for (int i = 0; i <= half; ++i)
            magnitude[(size_t) i] = i == 0 ? 1.0 : referenceMagnitude ((double) i * rate / size, rate, cutoff, slopeFraction, nyquistZero);

        std::vector<double> impulse ((size_t) size);
        for (int t = 0; t < size; ++t)
        {
            // The DC and Nyquist bins occur once in the full spectrum, the others twice, with
            // their mirror image. At Nyquist the cosine is just +1 or -1 in turn.
            double sum = magnitude[0] + (t % 2 == 0 ? 1.0 : -1.0) * magnitude[(size_t) half];
            for (int k = 1; k < half; ++k)
                sum += 2.0 * magnitude[(size_t) k] * std::cos (2.0 * pi * k * t / size);
            impulse[(size_t) t] = sum / size;
        }

        std::vector<double> kernel ((size_t) size);
        for (int t = 0; t < size; ++t)
        {
            // The centre of the impulse moves from 0 to N/2, where the Hann window is 1 and leaves
            // the peak as it is; at index 0 the window is 0.
            const int j = (t + half) % size;
            kernel[(size_t) j] = impulse[(size_t) t] * 0.5 * (1.0 - std::cos (2.0 * pi * j / size));
        }

        // Searches inwards from the last tap for the outermost one at or above 1e-6 (-120 dB). c
        // is then the offset of the tap just after it; if none is found, c stays 1 and the walk
        // below starts from the centre tap's sign.
        int c = 1, found = half;
        for (int m = half; m >= 2; --m)
            if (std::abs (kernel[(size_t) (half + m - 1)]) >= 1.0e-6)
            {
                c = m;
                found = half + m - 1;
                break;
            }

        // Extends the kept part while the taps hold the sign of the one found, exact zeros
        // included, so the cut falls at a sign change. c < half is tested first, as half + c would
        // otherwise index past the end.
        const bool positive = kernel[(size_t) found] > 0.0;
        while (c < half && (positive ? kernel[(size_t) (half + c)] >= 0.0 : kernel[(size_t) (half + c)] <= 0.0))
            ++c;

        // Keeps 2c taps, one more below the centre than above it. For N = 256 and c = 120 that is
        // 8 to 247.
        for (int i = 0; i < size; ++i)
            if (i < half - c || i >= half + c)
                kernel[(size_t) i] = 0.0;

        return kernel;
    }

    // Evaluates the Fourier sum directly, so f may lie between the bins of the design, where
    // windowing and trimming show. The magnitude drops the phase of the N/2 delay.
    double kernelResponse (const std::vector<double>& kernel, double f, double rate)
    {
        std::complex<double> sum;
        for (size_t t = 0; t < kernel.size(); ++t)
            sum += kernel[t] * std::polar (1.0, -2.0 * pi * f / rate * (double) t);
        return std::abs (sum);
    }

    struct KeptTaps { int first = -1, last = -1; int count() const { return last - first + 1; } };

    KeptTaps keptTaps (const std::vector<double>& kernel)
    {
        KeptTaps taps;
        for (int i = 0; i < (int) kernel.size(); ++i)
            if (kernel[(size_t) i] != 0.0)
            {
                if (taps.first < 0)
                    taps.first = i;
                taps.last = i;
            }
        return taps;
    }

    double decibels (double x) { return 20.0 * std::log10 (x); }

    struct Setting { double rate; int size; double cutoff; double slope; bool nyquistZero; };

    const Setting settings[] = {
        { 44100.0, 256, 21000.0, 0.65, false },
        { 44100.0, 256, 21000.0, 0.65, true },
        { 48000.0, 256, 16000.0, 0.0, false },
        { 48000.0, 256, 22000.0, 1.0, true },
        { 96000.0, 480, 21000.0, 0.65, false },
        { 96000.0, 480, 30000.0, 0.3, true },
        { 192000.0, 960, 20000.0, 1.0, true },
        { 32000.0, 256, 30000.0, 1.0, false },   // cutoff above Nyquist
        { 32000.0, 256, 30000.0, 0.5, true },    // Nyquist zero with K = 0
    };
}

TEST (FilterDesign, OrderGrowsFromFourToOneHundredTwentyWithTheSlope)
{
    for (double d : { 0.0, 0.3, 0.5, 0.65, 1.0 })
        EXPECT_NEAR (FilterDesign::orderForSlope (d), referenceOrder (d), 1e-12 * referenceOrder (d)) << d;

    EXPECT_NEAR (FilterDesign::orderForSlope (0.0), 4.0, 1e-12);
    EXPECT_NEAR (FilterDesign::orderForSlope (1.0), 120.0, 1e-10);
}

TEST (FilterDesign, TargetMagnitudeIsMinusThreeDecibelsAtTheCutoffForEverySlope)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double slope : { 0.0, 0.25, 0.65, 1.0 })
            for (bool zero : { false, true })
            {
                const auto description = FilterDesign::describe (rate, 21000.0, slope, zero, 1.0);
                EXPECT_NEAR (FilterDesign::magnitudeAt (21000.0, rate, description), 1.0 / std::sqrt (2.0), 1e-12)
                    << rate << " " << slope << " " << zero;
            }
}

TEST (FilterDesign, ZeroPhaseSpectrumFollowsTheFormulaBinByBin)
{
    for (const auto& s : settings)
    {
        const auto description = FilterDesign::describe (s.rate, s.cutoff, s.slope, s.nyquistZero, 1.0);
        // Magnitudes lie between 0 and 1, so a slot left at -1 fails one of the checks below.
        std::vector<double> ordered ((size_t) s.size, -1.0);
        FilterDesign::fillZeroPhaseSpectrum (ordered.data(), s.size, s.rate, description);

        const int half = s.size / 2;
        // Packed layout of a real spectrum: slot 0 holds DC, slot 1 Nyquist, then bin i has its
        // real part at 2i and its imaginary part at 2i + 1. Zero phase makes each imaginary part
        // exactly 0.
        EXPECT_EQ (ordered[0], 1.0);
        EXPECT_NEAR (ordered[1], referenceMagnitude (s.rate / 2.0, s.rate, s.cutoff, s.slope, s.nyquistZero), 1e-12);

        for (int i = 1; i < half; ++i)
        {
            const double f = (double) i * s.rate / s.size;
            ASSERT_NEAR (ordered[(size_t) (2 * i)], referenceMagnitude (f, s.rate, s.cutoff, s.slope, s.nyquistZero), 1e-12) << i;
            ASSERT_EQ (ordered[(size_t) (2 * i + 1)], 0.0);
        }

        if (s.nyquistZero)
        {
            EXPECT_EQ (ordered[1], 0.0) << "the Nyquist bin is exactly zero";
        }
    }
}

TEST (FilterDesign, KernelMatchesTheTextbookDesign)
{
    for (const auto& s : settings)
    {
        const auto kernel = FilterDesign::designKernel (s.rate, s.size, s.cutoff, s.slope, s.nyquistZero);
        const auto reference = referenceKernel (s.rate, s.size, s.cutoff, s.slope, s.nyquistZero);
        ASSERT_EQ (kernel.size(), reference.size());

        for (size_t i = 0; i < kernel.size(); ++i)
            ASSERT_NEAR (kernel[i], reference[i], 1e-13) << "rate " << s.rate << " cutoff " << s.cutoff << " tap " << i;

        // The trim keeps exactly the taps the reference keeps (unless the kernel is a bare
        // impulse, whose neighbours' signs are rounding noise).
        double largestOffCentre = 0.0;
        for (size_t i = 0; i < kernel.size(); ++i)
            if ((int) i != s.size / 2)
                largestOffCentre = std::max (largestOffCentre, std::abs (reference[i]));

        // The bare impulse is the 32 kHz setting with slope 1 and no zero: f / cutoff reaches only
        // 0.533, whose 240th power is lost against 1, so the bins are all 1 and just the centre
        // tap remains.
        if (largestOffCentre >= FilterDesign::trimThreshold())
        {
            EXPECT_EQ (keptTaps (kernel).first, keptTaps (reference).first);
            EXPECT_EQ (keptTaps (kernel).last, keptTaps (reference).last);
        }
    }
}

TEST (FilterDesign, KernelIsSymmetricAboutItsCentreAndKeepsAnEvenNumberOfTaps)
{
    for (const auto& s : settings)
    {
        const auto kernel = FilterDesign::designKernel (s.rate, s.size, s.cutoff, s.slope, s.nyquistZero);
        const int half = s.size / 2;
        const double peak = kernel[(size_t) half];

        EXPECT_GT (peak, 0.0);
        EXPECT_EQ (kernel[0], 0.0);

        // Kept: N/2 - c .. N/2 + c - 1, so 2c taps.
        const auto taps = keptTaps (kernel);
        const int c = taps.first >= 0 && taps.first < half ? half - taps.first : 1;
        // A bound, not an equality: a tap inside the kept range may be exactly 0 and so not be
        // counted.
        EXPECT_LE (taps.last, half + c - 1);
        for (int i = half + c; i < s.size; ++i)
            ASSERT_EQ (kernel[(size_t) i], 0.0);
        for (int i = 0; i < half - c; ++i)
            ASSERT_EQ (kernel[(size_t) i], 0.0);

        // Linear phase: every tap pairs with its mirror about N/2. The one tap below the centre
        // without a kept mirror lies past the last zero crossing, under the -120 dB threshold.
        for (int k = 1; k < c; ++k)
            ASSERT_NEAR (kernel[(size_t) (half + k)], kernel[(size_t) (half - k)], 1e-14 * peak) << k;

        EXPECT_LT (std::abs (kernel[(size_t) (half - c)]), FilterDesign::trimThreshold());
    }
}

TEST (FilterDesign, DefaultSettingKeepsTheKnownNumberOfTaps)
{
    const auto at44 = keptTaps (FilterDesign::designKernel (44100.0, 256, 21000.0, 0.65, false));
    EXPECT_EQ (at44.first, 8);
    EXPECT_EQ (at44.last, 247);
    EXPECT_EQ (at44.count(), 240);

    // c is 142 here, so taps 98 to 381 stay.
    const auto at96 = keptTaps (FilterDesign::designKernel (96000.0, 480, 21000.0, 0.65, false));
    EXPECT_EQ (at96.count(), 284);
}

TEST (FilterDesign, KernelResponseFollowsTheTarget)
{
    // The window smooths the steep edge of the target, so the allowed error is tiny in the pass
    // band and grows towards the cutoff and beyond.
    struct Case { double rate; int size; bool zero; double f; double toleranceDb; };
    const Case cases[] = {
        { 44100.0, 256, false, 1000.0, 0.0001 },
        { 44100.0, 256, false, 15000.0, 0.0001 },
        { 44100.0, 256, false, 20000.0, 0.02 },
        { 44100.0, 256, false, 21000.0, 0.1 },
        { 96000.0, 480, false, 1000.0, 0.0001 },
        { 96000.0, 480, false, 21000.0, 0.1 },
        { 96000.0, 480, false, 22000.0, 0.3 },
        { 96000.0, 480, false, 25000.0, 0.3 },
        { 96000.0, 480, true, 21000.0, 0.2 },
        { 96000.0, 480, true, 25000.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        const auto kernel = FilterDesign::designKernel (c.rate, c.size, 21000.0, 0.65, c.zero);
        const double target = referenceMagnitude (c.f, c.rate, 21000.0, 0.65, c.zero);
        EXPECT_NEAR (decibels (kernelResponse (kernel, c.f, c.rate)), decibels (target), c.toleranceDb)
            << c.rate << " " << c.f << " " << c.zero;
    }

    // Far into the stop band the response ends at the trim's -120 dB floor.
    const auto kernel = FilterDesign::designKernel (96000.0, 480, 21000.0, 0.65, false);
    // At 35 kHz the target is already near -162 dB, far under what the trimmed taps can reach, so
    // only an upper limit is checked, with 10 dB of room over the floor.
    for (double f : { 35000.0, 40000.0, 47000.0 })
        EXPECT_LT (decibels (kernelResponse (kernel, f, 96000.0)), -110.0) << f;
}

TEST (FilterDesign, NyquistZeroWarpsTheAxisAndSilencesNyquist)
{
    FilterDescription description;
    const auto kernel = FilterDesign::designKernel (44100.0, 256, 21000.0, 0.65, true, &description);

    EXPECT_TRUE (description.nyquistZero);
    // About 0.075, the factor that brings the warped axis back to 1 at the cutoff.
    EXPECT_NEAR (description.warping, 1.0 / std::tan (pi * 21000.0 / 44100.0), 1e-12);
    EXPECT_EQ (FilterDesign::magnitudeAt (22050.0, 44100.0, description), 0.0);
    EXPECT_LT (decibels (kernelResponse (kernel, 22050.0, 44100.0)), -110.0);

    // Without the zero the same cutoff leaves about -15.6 dB at Nyquist.
    const auto plain = FilterDesign::designKernel (44100.0, 256, 21000.0, 0.65, false);
    EXPECT_GT (decibels (kernelResponse (plain, 22050.0, 44100.0)), -20.0);

    // A cutoff at or above Nyquist with the zero on: K = 0, every bin passes but Nyquist.
    const auto above = FilterDesign::describe (32000.0, 30000.0, 0.5, true, 1.0);
    EXPECT_EQ (above.warping, 0.0);
    EXPECT_EQ (FilterDesign::magnitudeAt (15000.0, 32000.0, above), 1.0);
    EXPECT_EQ (FilterDesign::magnitudeAt (16000.0, 32000.0, above), 0.0);

    // The warping factor is kept from the last design with the zero on.
    EXPECT_EQ (FilterDesign::describe (44100.0, 20000.0, 0.5, false, 0.25).warping, 0.25);
}
