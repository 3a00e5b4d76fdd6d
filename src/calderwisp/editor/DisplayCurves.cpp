/*
 * Supplies the numbers behind the display: where the frequency axis ends, and the filter's level
 * in dB at given frequencies. fromVar turns the processor's reply into a FilterCurveDescription,
 * which computeFilterCurveDb then applies to a list of frequencies through filterMagnitudeDb.
 * Nothing is kept between calls.
 */
#include "calderwisp/editor/DisplayCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double dbPerNeper = 8.685889638065035; // 20 / ln 10
    constexpr double magnitudeFloor = 1e-10;         // -200 dB
}

float DisplayCurves::upperFrequency (double sampleRate) noexcept
{
    // Written as a negated comparison so that NaN is replaced too; isfinite adds infinity.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;

    const float nyquist = (float) sampleRate * 0.5f;
    // At 48000 Hz the Nyquist frequency is 24000, which gives 1.35 x 24000 = 32400 Hz.
    const float factor = nyquist <= 22050.0f ? 1.45f : (nyquist <= 24000.0f ? 1.35f : 1.15f);

    // At 8 kHz and 11.025 kHz the product alone would end at or below the lower frequency.
    return std::max (factor * nyquist, lowerFrequency * 1.25f);
}

DisplayCurves::FilterCurveDescription DisplayCurves::FilterCurveDescription::fromVar (const juce::var& reply)
{
    const auto* array = reply.getArray();

    // A reply that is not an array leaves the pointer null, so every field reads as 0 or false.
    const auto number = [array] (int i)
    {
        if (array == nullptr || i >= array->size())
            return 0.0;

        const auto& v = array->getReference (i);
        return v.isDouble() || v.isInt() || v.isInt64() || v.isBool() ? static_cast<double> (v) : 0.0;
    };

    FilterCurveDescription d;
    d.cutoff = number (0);
    d.order = number (1);
    d.dryWeight = number (2);
    d.sampleRate = number (3);
    d.nyquistCot = number (4);
    d.nyquistZero = number (5) != 0.0;
    return d;
}

double DisplayCurves::filterMagnitudeDb (const FilterCurveDescription& d, double f) noexcept
{
    double h = 0.0;

    if (d.nyquistZero)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * (f / d.sampleRate);

        // From fs/2 upwards h stays 0 and just the dry weight remains; past that point the tangent
        // turns negative, and pow of a negative base with a fractional exponent gives NaN.
        if (w < juce::MathConstants<double>::pi)
            h = 1.0 / std::sqrt (1.0 + std::pow (std::tan (w * 0.5) * d.nyquistCot, 2.0 * d.order));
    }
    else
    {
        h = 1.0 / std::sqrt (1.0 + std::pow (f / d.cutoff, 2.0 * d.order));
    }

    // A weight outside 0..1 (or not a number) is no mix the processor can make.
    const double dry = d.dryWeight >= 0.0 ? std::min (d.dryWeight, 1.0) : 0.0;
    double g = h * (1.0 - dry) + dry;

    if (! (g >= magnitudeFloor)) // also catches NaN
        g = magnitudeFloor;

    return std::log (g) * dbPerNeper;
}

void DisplayCurves::computeFilterCurveDb (const FilterCurveDescription& d, const std::vector<double>& frequencies,
                                          std::vector<double>& curveDb)
{
    curveDb.resize (frequencies.size());

    for (size_t i = 0; i < frequencies.size(); ++i)
        curveDb[i] = filterMagnitudeDb (d, frequencies[i]);
}
