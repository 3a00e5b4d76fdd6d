/*
 * Keeps one stored percent value while letting it be shown and typed either in percent or in
 * decibels. The overrides consult dbMode when called, so switching it changes the unit without
 * touching the value. On the way out a percent goes through percentToDecibels; on the way in typed
 * text goes through decibelsToPercent before it is normalised.
 */
#include "calderwisp/dsp/SlopeParameter.h"

#include <cmath>

SlopeParameter::SlopeParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& labelArgument,
                                int decimalsArgument, const juce::String& valueTextsArgument,
                                double minimumArgument, double maximumArgument, double defaultArgument, uint32_t flagsArgument)
    : Parameter (idArgument, nameArgument, labelArgument, decimalsArgument, valueTextsArgument,
                 minimumArgument, maximumArgument, defaultArgument, flagsArgument)
{
}

juce::String SlopeParameter::getLabel() const
{
    return dbMode ? juce::String ("dB") : label;
}

double SlopeParameter::roundToDecimals (double x) const
{
    if (dbMode || (flags & noRounding) != 0)
        return x;

    const double scale = std::pow (10.0, (double) decimals);
    return std::floor (x * scale + 0.5) / scale;
}

double SlopeParameter::percentToDecibels (double p) const
{
    // Equal percent steps give equal ratios: from 24 to 600 the ratio is 25, so 50 % gives 24 x 5
    // = 120, where the linear branch would give 312.
    if (dbLogarithmic)
        return dbAtMinimum * std::pow (dbAtMaximum / dbAtMinimum, p / 100.0);

    return dbAtMinimum + (p / 100.0) * (dbAtMaximum - dbAtMinimum);
}

double SlopeParameter::decibelsToPercent (double t) const
{
    // A typed figure outside the range lands on 0 or 100 %. With a positive dbAtMinimum this also
    // keeps zero and negative input out of the logarithm.
    t = juce::jlimit (dbAtMinimum, dbAtMaximum, t);

    if (dbLogarithmic)
        return 100.0 * std::log (t / dbAtMinimum) / std::log (dbAtMaximum / dbAtMinimum);

    return 100.0 * (t - dbAtMinimum) / (dbAtMaximum - dbAtMinimum);
}

juce::String SlopeParameter::getTextWithLabelForNormalisedValue (float normalised) const
{
    const double p = denormalise (normalised);
    if (! dbMode)
        return getTextWithLabel (p);

    const double d = percentToDecibels (p);
    return formatDecimals (d <= 100.0 ? 1 : 0, d) + " " + getLabel();
}

juce::String SlopeParameter::getText (double x) const
{
    // In dB mode the plain text is the percent value itself, with three decimals.
    if (dbMode)
        return formatDecimals (3, x);

    return Parameter::getText (x);
}

bool SlopeParameter::textWithLabelToNormalisedValue (const juce::String& text, float& out) const
{
    double t = 0.0;
    const bool ok = textWithLabelToValue (text, t);
    const double p = dbMode ? decibelsToPercent (t) : t;
    // The output is written even when parsing fails, so only the returned flag tells whether it
    // can be used.
    out = normalise (p);
    return ok;
}
