#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The plain curve rules the editor's frame tick applies to the display: its frequency span and
    the filter's magnitude in dB per display bin. */
namespace DisplayCurves
{
    /** The display's lowest frequency, in Hz. */
    constexpr float lowerFrequency = 8000.0f;

    /** The display's highest frequency for a sample rate: a little beyond the Nyquist frequency
        (1.45 x up to 22050 Hz, 1.35 x up to 24000 Hz, else 1.15 x, in single precision). Never
        below 1.25 x lowerFrequency, so the axis stays ascending at very low rates; a sample rate
        that is not a positive number counts as 44100 Hz. */
    float upperFrequency (double sampleRate) noexcept;

    /** What the processor reports of the filter for drawing it. */
    struct FilterCurveDescription
    {
        double cutoff = 0.0;
        /** Butterworth order, a real number. */
        double order = 0.0;
        /** Weight of the dry signal, 0..1: the curve levels off there. */
        double dryWeight = 0.0;
        double sampleRate = 0.0;
        /** cot (pi x cutoff / sample rate), used with the Nyquist zero. */
        double nyquistCot = 0.0;
        bool nyquistZero = false;

        /** From the six-element reply; missing or non-numeric elements read as 0 or false. */
        static FilterCurveDescription fromVar (const juce::var& reply);
    };

    /** The filter's magnitude in dB at frequency f: the analog Butterworth magnitude, or with the
        Nyquist zero its bilinear-warped form that reaches 0 at fs/2; mixed with the dry weight and
        floored at -200 dB. */
    double filterMagnitudeDb (const FilterCurveDescription&, double f) noexcept;

    /** filterMagnitudeDb for every frequency; curveDb is resized to match. */
    void computeFilterCurveDb (const FilterCurveDescription&, const std::vector<double>& frequencies,
                               std::vector<double>& curveDb);
}
