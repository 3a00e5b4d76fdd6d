/*
 * Builds a low-pass FIR kernel by sampling a target magnitude on the transform's bins,
 * transforming it to an impulse and shaping that impulse in the time domain. The settings are
 * first frozen into a description, and both the spectrum and any later redraw of the curve read
 * that same description through magnitudeAt. No state is kept between calls, so the caller passes
 * the previous warping factor back in. The buffer version does the work in storage the caller
 * owns; the vector version wraps it with a temporary setup and buffers.
 */
#include "calderwisp/dsp/FilterDesign.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;

    // At x = 1 the result is 1 / sqrt (2), about 0.707, whatever the order, so the slope setting
    // never moves the corner.
    double butterworthMagnitude (double x, double order) noexcept
    {
        const double power = std::pow (x, 2.0 * order);

        // High orders overflow quickly: x = 20 at order 120 asks for 20^240, about 1e312, beyond a
        // double. NaN ends up as 0 here too.
        if (! std::isfinite (power))
            return 0.0;

        return 1.0 / std::sqrt (1.0 + power);
    }
}

namespace FilterDesign
{
    double trimThreshold() noexcept
    {
        // 10^(-120 / 20) = 1e-6, an absolute tap value, not one relative to the centre tap.
        return std::exp (-120.0 * std::log (10.0) / 20.0);
    }

    double orderForSlope (double slopeFraction) noexcept
    {
        // Interpolates the logarithm of the order, so equal slope steps multiply it by equal
        // factors: 0.5 gives 4 * sqrt (30), about 21.9, not the midpoint 62.
        return std::exp (std::log (4.0) + slopeFraction * (std::log (120.0) - std::log (4.0)));
    }

    FilterDescription describe (double rate, double cutoff, double slopeFraction, bool nyquistZero,
                                double previousWarping) noexcept
    {
        FilterDescription description;
        description.cutoff = cutoff;
        description.slopeFraction = slopeFraction;
        description.order = orderForSlope (slopeFraction);
        description.nyquistZero = nyquistZero;
        description.warping = previousWarping;

        if (nyquistZero)
        {
            const double angle = twoPi * cutoff / rate;
            // Makes x = 1 fall on the cutoff: at a quarter of the rate, angle is pi / 2 and the
            // factor 1. A cutoff at or above Nyquist gives 0, which makes the curve 1 at every
            // frequency below Nyquist.
            description.warping = angle < pi ? 1.0 / std::tan (angle / 2.0) : 0.0;
        }

        return description;
    }

    double magnitudeAt (double frequency, double rate, const FilterDescription& description) noexcept
    {
        if (! description.nyquistZero)
            return butterworthMagnitude (frequency / description.cutoff, description.order);

        // The bilinear transform's tangent maps Nyquist to infinity: the response is exactly 0 there.
        const double angle = twoPi * frequency / rate;
        if (angle >= pi)
            return 0.0;

        return butterworthMagnitude (std::tan (angle / 2.0) * description.warping, description.order);
    }

    void fillZeroPhaseSpectrum (double* ordered, int size, double rate, const FilterDescription& description) noexcept
    {
        const int half = size / 2;

        ordered[0] = 1.0;
        // Bin N/2 is purely real, so its value takes the slot where DC's imaginary part would be.
        ordered[1] = magnitudeAt ((double) half / (double) size * rate, rate, description);

        for (int i = 1; i < half; ++i)
        {
            ordered[2 * i] = magnitudeAt ((double) i / (double) size * rate, rate, description);
            ordered[2 * i + 1] = 0.0;
        }
    }

    void centreAndWindow (const double* impulse, double* kernel, int size) noexcept
    {
        const int half = size / 2;

        for (int k = 0; k < size; ++k)
        {
            // Must not run in place, as the rotation would overwrite entries not yet read. With
            // size 8, impulse[0] lands on kernel[4] with window weight 1, and impulse[4] on
            // kernel[0] with weight 0.
            const int j = (k + half) % size;
            kernel[j] = (impulse[k] / (double) size) * 0.5 * (1.0 - std::cos (twoPi * (double) j / (double) size));
        }
    }

    int trimToSignificantTaps (double* kernel, int size) noexcept
    {
        const int half = size / 2;
        const double threshold = trimThreshold();

        // The response is symmetric about the centre: scan the upper half from the outside in.
        int c = 1;
        // With no tap above the threshold outside the centre, c stays 1 and the centre tap's sign
        // steers the extension below.
        int found = half;
        for (int m = half; m >= 2; --m)
        {
            if (std::abs (kernel[half + m - 1]) >= threshold)
            {
                c = m;
                found = half + m - 1;
                break;
            }
        }

        // Keep the lobe the last significant tap belongs to, up to its zero crossing.
        if (c < half)
        {
            // Exact zeros count as part of the lobe for either sign, and c < half keeps the index
            // inside the kernel. With half = 8 and the last significant tap at 11, c starts at 4;
            // if tap 12 has the same sign and 13 the opposite one, c ends at 5 and taps 3 to 12
            // stay.
            if (kernel[found] > 0.0)
                while (c < half && kernel[half + c] >= 0.0)
                    ++c;
            else
                while (c < half && kernel[half + c] <= 0.0)
                    ++c;
        }

        for (int i = 0; i < half - c; ++i)
            kernel[i] = 0.0;

        for (int i = half + c; i < size; ++i)
            kernel[i] = 0.0;

        return c;
    }

    FilterDescription designKernel (double rate, int size, double cutoff, double slopeFraction, bool nyquistZero,
                                    double previousWarping, const FFTSetup<double>& setup,
                                    double* magnitude, double* work, double* kernel) noexcept
    {
        const auto description = describe (rate, cutoff, slopeFraction, nyquistZero, previousWarping);

        fillZeroPhaseSpectrum (magnitude, size, rate, description);
        // The impulse replaces the spectrum in the same buffer, so magnitude no longer holds the
        // curve afterwards.
        fftTransform (&setup, magnitude, magnitude, work, 1, 1);
        centreAndWindow (magnitude, kernel, size);
        trimToSignificantTaps (kernel, size);

        return description;
    }

    std::vector<double> designKernel (double rate, int size, double cutoff, double slopeFraction, bool nyquistZero,
                                      FilterDescription* description)
    {
        // An odd size has no bin at exactly Nyquist and no whole N/2 to centre on. On this and the
        // next early return, description is left untouched.
        if (size < 2 || (size % 2) != 0)
            return {};

        auto* setup = createFFTSetup<double> (size);
        if (setup == nullptr)
            return {};

        std::vector<double> magnitude ((size_t) size), work ((size_t) size), kernel ((size_t) size);
        const auto designed = designKernel (rate, size, cutoff, slopeFraction, nyquistZero, FilterDescription().warping,
                                            *setup, magnitude.data(), work.data(), kernel.data());
        destroyFFTSetup (setup);

        if (description != nullptr)
            *description = designed;

        return kernel;
    }
}
