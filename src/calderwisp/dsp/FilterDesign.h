#pragma once

#include "kestrune/dsp/FFT.h"

#include <vector>

/** What the editor needs to redraw the designed magnitude: with x = f / fc (or, with the
    Nyquist zero, x = tan (pi f / fs) * K) the curve is 1 / sqrt (1 + x^(2n)). */
struct FilterDescription
{
    double cutoff = 20000.0;        // fc in Hz, as designed (whole hundreds of Hz)
    double slopeFraction = 0.0;     // d, the slope in percent / 100
    double order = 6.0;             // n = 4 * 30^d
    double warping = 1.0;           // K = cot (pi fc / fs) of the last design with the Nyquist zero
    bool nyquistZero = false;
};

/** The linear-phase low-pass kernel: a Butterworth-type magnitude of fractional order sampled on
    N bins, turned into a zero-phase impulse, centred at N/2, Hann-windowed and trimmed to the taps
    that matter. Nothing here allocates except the convenience overload that returns a vector. */
namespace FilterDesign
{
    /** Taps below this (-120 dB) are cut away. */
    double trimThreshold() noexcept;

    /** n = 4 * 30^d: 4 at 0 %, 120 at 100 %. */
    double orderForSlope (double slopeFraction) noexcept;

    /** The description of a design at a rate; the warping factor is only recomputed when the
        Nyquist zero is on, otherwise previousWarping is kept. */
    FilterDescription describe (double rate, double cutoff, double slopeFraction, bool nyquistZero,
                                double previousWarping) noexcept;

    /** The designed (target) magnitude at a frequency; 0 at and above Nyquist with the Nyquist
        zero, and 0 where the power overflows. */
    double magnitudeAt (double frequency, double rate, const FilterDescription& description) noexcept;

    /** The zero-phase spectrum of N bins in the ordered real-transform layout (DC, Nyquist, then
        re/im pairs with zero imaginary parts). */
    void fillZeroPhaseSpectrum (double* ordered, int size, double rate, const FilterDescription& description) noexcept;

    /** kernel[(k + N/2) mod N] = impulse[k] / N * Hann: centres the impulse at N/2. */
    void centreAndWindow (const double* impulse, double* kernel, int size) noexcept;

    /** Zeroes the taps outside the significant span and returns c: the kept taps are
        N/2 - c .. N/2 + c - 1. */
    int trimToSignificantTaps (double* kernel, int size) noexcept;

    /** The whole design into kernel (N entries). magnitude and work are scratch of N doubles;
        setup is the N-point transform. */
    FilterDescription designKernel (double rate, int size, double cutoff, double slopeFraction, bool nyquistZero,
                                    double previousWarping, const FFTSetup<double>& setup,
                                    double* magnitude, double* work, double* kernel) noexcept;

    /** The same design with buffers of its own, for code off the audio thread. Empty when the size
        cannot be transformed. */
    std::vector<double> designKernel (double rate, int size, double cutoff, double slopeFraction, bool nyquistZero,
                                      FilterDescription* description = nullptr);
}
